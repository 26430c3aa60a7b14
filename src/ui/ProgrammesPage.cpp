/*
 * Shows the programme library as a table and turns the buttons, Del and a double click into
 * changes of it. Each command copies the names it needs out of the widgets and hands the change to
 * attempt(), which runs it, reports a failure and in either case rebuilds the page through
 * refresh(). Names are the key throughout: selection and commands go by the text in the NAME
 * column, not by row number. A change that ran through is announced with library_changed().
 */
#include "ui/ProgrammesPage.h"

#include "programmes/ProgrammeError.h"
#include "ui/EditedProgramme.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QPushButton* command_button(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    // Enter in the name field must not run whichever command happens to be the default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The InvalidFile text is returned as it stands; other texts are made into a sentence, so "name is
// taken" becomes "Name is taken."
std::string refusal_text(const std::exception& error) {
    if (const auto* p = dynamic_cast<const ProgrammeError*>(&error);
        p && p->kind() == ProgrammeError::Kind::InvalidFile)
        return "can not open the file";
    // The library words its reasons to follow a program's name on a terminal; in a message box
    // they stand alone as sentences.
    std::string text = error.what();
    // Only the ASCII letters a to z are raised, so a text that starts with a quote or a digit
    // keeps its first character.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!text.empty() && std::string_view(".!?").find(text.back()) == std::string_view::npos)
        text += '.';
    return text;
}

ProgrammesPage::ProgrammesPage(EditedProgramme& edited, MessageService& messages, QWidget* parent)
    : QWidget(parent), m_edited(edited), m_messages(messages) {
    m_c.list = new QTableWidget(0, 2, this);
    m_c.list->setHorizontalHeaderLabels({QStringLiteral("NAME"), QStringLiteral("FILE")});
    m_c.list->verticalHeader()->hide();
    m_c.list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_c.list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells must stay read-only: their text is what selected_name() hands to the library, and
    // a double click runs EDIT IN WINDOW.
    m_c.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_c.list->horizontalHeader()->setStretchLastSection(true);
    m_c.list->setColumnWidth(0, 220);

    m_c.edited = new QLabel(this);
    m_c.name = new QLineEdit(this);
    m_c.name->setPlaceholderText(QStringLiteral("a name such as Exam week"));
    m_c.from = new QComboBox(this);
    m_c.create = command_button(QStringLiteral("&NEW"), this);
    m_c.rename = command_button(QStringLiteral("&RENAME"), this);
    m_c.remove = command_button(QStringLiteral("&DELETE"), this);
    m_c.edit = command_button(QStringLiteral("&EDIT IN WINDOW"), this);
    m_c.create->setToolTip(QStringLiteral("A new programme under the name typed: empty, or a copy of FROM"));
    m_c.rename->setToolTip(QStringLiteral("The selected programme takes the name typed"));
    m_c.remove->setToolTip(QStringLiteral("Deletes the selected programme (Del)"));
    m_c.edit->setToolTip(QStringLiteral("The main window edits and uploads the selected programme"));

    auto* name_label = new QLabel(QStringLiteral("N&AME:"), this);
    name_label->setBuddy(m_c.name);
    auto* from_label = new QLabel(QStringLiteral("&FROM:"), this);
    from_label->setBuddy(m_c.from);
    auto* fields = new QGridLayout;
    fields->addWidget(name_label, 0, 0);
    fields->addWidget(m_c.name, 0, 1);
    fields->addWidget(from_label, 1, 0);
    fields->addWidget(m_c.from, 1, 1);
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {m_c.create, m_c.rename, m_c.remove, m_c.edit})
        commands->addWidget(b);
    commands->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addWidget(m_c.list);
    page->addWidget(m_c.edited);
    page->addLayout(fields);
    page->addLayout(commands);

    connect(m_c.create, &QPushButton::clicked, this, &ProgrammesPage::on_create);
    connect(m_c.rename, &QPushButton::clicked, this, &ProgrammesPage::on_rename);
    connect(m_c.remove, &QPushButton::clicked, this, &ProgrammesPage::on_remove);
    connect(m_c.edit, &QPushButton::clicked, this, &ProgrammesPage::on_edit);
    // Picking a row offers its name for RENAME to amend; losing the selection leaves the typed
    // text alone.
    connect(m_c.list, &QTableWidget::itemSelectionChanged, this, [this] {
        if (const std::string name = selected_name(); !name.empty())
            m_c.name->setText(qs(name));
    });
    connect(m_c.list, &QTableWidget::cellDoubleClicked, this, &ProgrammesPage::on_edit);
    // Del in the list deletes the selected programme (after the question), as DELETE does.
    auto* remove_key = new QAction(m_c.list);
    remove_key->setShortcut(QKeySequence::Delete);
    // Works only while the list itself has the focus, so Del in the name field still deletes a
    // character.
    remove_key->setShortcutContext(Qt::WidgetShortcut);
    m_c.list->addAction(remove_key);
    connect(remove_key, &QAction::triggered, this, &ProgrammesPage::on_remove);
    // Called last, with the connections made, so that the first selection also fills the name
    // field.
    refresh();
}

void ProgrammesPage::refresh() {
    // Read before the rows are rebuilt: the selection stays on a row number, which may afterwards
    // hold another programme.
    const std::string kept = selected_name();
    const std::vector<Programme> programmes = m_edited.library().list();
    {
        // Keeps the selection handler from running on a half-filled table; the block ends before
        // select_name(), whose selection is to fill the name field.
        const QSignalBlocker block(m_c.list);
        m_c.list->setRowCount(static_cast<int>(programmes.size()));
        for (int r = 0; r < static_cast<int>(programmes.size()); ++r) {
            const Programme& p = programmes[static_cast<std::size_t>(r)];
            auto* name = new QTableWidgetItem(qs(p.name));
            auto* file = new QTableWidgetItem(QFileInfo(qs(p.path)).fileName());
            file->setToolTip(qs(p.path));
            if (m_edited.is_edited(p)) {
                QFont bold = name->font();
                bold.setBold(true);
                name->setFont(bold);
                name->setToolTip(QStringLiteral("The main window edits this programme"));
            }
            m_c.list->setItem(r, 0, name);
            m_c.list->setItem(r, 1, file);
        }
    }
    const QString chosen = m_c.from->currentText();
    m_c.from->clear();
    m_c.from->addItem(QStringLiteral("(empty)"));
    for (const Programme& p : programmes)
        m_c.from->addItem(qs(p.name));
    // findText() gives -1 for a programme that is gone or renamed, and max() turns that into 0,
    // the "(empty)" entry.
    m_c.from->setCurrentIndex(std::max(0, m_c.from->findText(chosen)));
    m_c.edited->setText(QStringLiteral("The window edits: ") + qs(m_edited.name()));
    select_name(kept.empty() ? m_edited.name() : kept);
}

std::string ProgrammesPage::selected_name() const {
    const auto rows = m_c.list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    return m_c.list->item(rows.first().row(), 0)->text().toStdString();
}

// Ignores case, so "exam week" finds "Exam week". Without a match the first row is selected, if
// there is one.
void ProgrammesPage::select_name(const std::string& name) {
    for (int r = 0; r < m_c.list->rowCount(); ++r)
        if (m_c.list->item(r, 0)->text().compare(qs(name), Qt::CaseInsensitive) == 0) {
            m_c.list->selectRow(r);
            return;
        }
    if (m_c.list->rowCount() > 0)
        m_c.list->selectRow(0);
}

// The list is read again after a failure too; the signal goes out only after a success, once this
// page is up to date.
bool ProgrammesPage::attempt(const std::function<void()>& change) {
    try {
        change();
    } catch (const std::exception& e) {
        // The library's errors and the store's alike: nothing has changed, and the operator is told.
        m_messages.show_message(refusal_text(e));
        refresh();
        return false;
    }
    refresh();
    Q_EMIT library_changed();
    return true;
}

// Both values are taken before attempt(), whose refresh() may rewrite the name field and refills
// FROM. The index decides about the source: 0 gives none, 2 the second programme's name.
void ProgrammesPage::on_create() {
    const std::string name = m_c.name->text().toStdString();
    const std::optional<std::string> from =
        m_c.from->currentIndex() > 0 ? std::optional(m_c.from->currentText().toStdString()) : std::nullopt;
    if (attempt([&] { m_edited.create(name, from); }))
        select_name(name);
}

// The comparison is exact, so a change of case alone still goes to the library. refresh() looks
// for the old name, so the new one has to be selected afterwards.
void ProgrammesPage::on_rename() {
    const std::string old_name = selected_name();
    const std::string new_name = m_c.name->text().toStdString();
    if (old_name.empty() || new_name == old_name)
        return;
    if (attempt([&] { m_edited.rename(old_name, new_name); }))
        select_name(new_name);
}

void ProgrammesPage::on_remove() {
    const std::string name = selected_name();
    if (name.empty())
        return;
    if (!m_messages.ask("Are you sure you want to delete the programme \"" + name + "\"?", kConfirmCaption,
                        MessageService::Icon::Question))
        return;
    // refresh() no longer finds the deleted name and falls back to the first row.
    attempt([&] { m_edited.remove(name); });
}

void ProgrammesPage::on_edit() {
    const std::string name = selected_name();
    if (!name.empty())
        attempt([&] { m_edited.switch_to(name); });
}
