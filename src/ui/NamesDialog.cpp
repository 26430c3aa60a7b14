/*
 * Lets the user edit track and zone names in two tables and works out which of them changed. The
 * dialog keeps its own copy of the names it was given, fills the tables from it and later compares
 * the cells with it, so nothing is written back here: the caller reads changes() after the dialog
 * was accepted. OK checks those same changes first and returns to the first one that has a
 * problem. The message service is held by reference and must outlive the dialog.
 */
#include "ui/NamesDialog.h"

#include "services/Services.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

NamesDialog::NamesDialog(const ScheduleNames& names, int zones, MessageService& messages, QWidget* parent)
    : QDialog(parent), m_given(names), m_messages(messages) {
    setWindowTitle(QStringLiteral("Track and zone names"));
    m_tabs = new QTabWidget(this);
    m_tracks = make_table(NamedKind::Track, kTrackNumbers);
    m_zones = make_table(NamedKind::Zone, zones);
    m_tabs->addTab(m_tracks, QStringLiteral("&Tracks"));
    m_tabs->addTab(m_zones, QStringLiteral("&Zones"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NamesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NamesDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    resize(360, 420);
}

// Reads m_given, which the constructor has to fill before it calls this. Row 0 stands for number
// 1, and every row gets an item in both columns, which changes() relies on when it reads column 1
// without a null check.
QTableWidget* NamesDialog::make_table(NamedKind kind, int count) {
    auto* table = new QTableWidget(count, 2, this);
    table->setHorizontalHeaderLabels(
        {kind == NamedKind::Track ? QStringLiteral("TRACK") : QStringLiteral("ZONE"), QStringLiteral("NAME")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A name is typed as soon as the row is reached: no double-click first.
    table->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    for (int row = 0; row < count; ++row) {
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        // Enabled only, so the number can be neither selected nor edited.
        number->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, 0, number);
        table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(m_given.name(kind, row + 1))));
    }
    table->setColumnWidth(0, 60);
    table->setCurrentCell(0, 1);
    return table;
}

QTableWidget* NamesDialog::table(NamedKind kind) const {
    return kind == NamedKind::Track ? m_tracks : m_zones;
}

// Number 1 is row 0. A number outside the table still brings up the tab and the focus but leaves
// the current row as it was.
void NamesDialog::edit_name(NamedKind kind, int number) {
    QTableWidget* t = table(kind);
    m_tabs->setCurrentWidget(t);
    if (number >= 1 && number <= t->rowCount()) {
        t->setCurrentCell(number - 1, 1);
        t->scrollToItem(t->item(number - 1, 1));
    }
    t->setFocus();
}

NameMap NamesDialog::changes(NamedKind kind) const {
    NameMap out;
    const QTableWidget* t = table(kind);
    for (int row = 0; row < t->rowCount(); ++row) {
        const std::string name = trimmed_name(t->item(row, 1)->text().toStdString());
        // Compared after trimming. A cell cleared of a name it had differs from the given one and
        // is returned as an empty string under its number.
        if (name != m_given.name(kind, row + 1))
            out[row + 1] = name;
    }
    return out;
}

void NamesDialog::accept() {
    // Only changed names are checked, so a given name left alone cannot block OK. Tracks come
    // before zones, and the first problem ends the search.
    for (NamedKind kind : {NamedKind::Track, NamedKind::Zone})
        for (const auto& [number, name] : changes(kind))
            if (const std::string why = name_problem(name); !why.empty()) {
                const char* what = kind == NamedKind::Track ? "Track " : "Zone ";
                m_messages.show_message(what + std::to_string(number) + ": " + why + ".", "Names",
                                        MessageService::Icon::Warning);
                // Runs once the message has been dealt with, and the return skips
                // QDialog::accept(), which is what keeps the dialog open.
                edit_name(kind, number);
                return;
            }
    QDialog::accept();
}
