/*
 * Lets the operator choose a source day and tick target days, then hands their weekday codes to
 * DayCopy. The constructor only builds the controls; OnInitDialog opens the database connection
 * and fills the lists, and until it has run on_copy returns without copying. The target list
 * leaves out the current source day and is rebuilt when the source changes. Closing takes one of
 * two ways: reject() goes through the question in OnCancel, while OnOK accepts without asking.
 */
#include "ui/CopyMissionDialog.h"

#include "schedule/DayCopy.h"
#include "schedule/DayModel.h"
#include "ui/ControlTable.h"
#include "ui/DialogKeys.h"
#include "ui/DialogUnits.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <vector>

namespace {
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

using K = ControlKind;
constexpr ControlRow kChoiceRows[] = {
    {0, K::Group, "OPTIONS", 19, 19, 241, 190},
    {0, K::Label, "COPY", 45, 52, 26, 12},
};
constexpr ControlRow kTargetCaptionRows[] = {
    {0, K::Label, "DATA TO...", 180, 52, 50, 10},
};
constexpr ControlRow kCommandRows[] = {
    {copy_ctl::kCopy, K::Button, "COPY", 148, 217, 45, 19},
    {copy_ctl::kCancel, K::Button, "CANCEL", 215, 217, 45, 19},
    {copy_ctl::kOk, K::Button, "OK", 218, 244, 50, 14, kDefault | kHidden},
    {copy_ctl::kUnused1002, K::Button, "取消", 162, 243, 45, 15, kHidden},
};
} // namespace

// The workspace is held by reference, and so is the message service inside services, so both must
// outlive the dialog.
CCopyMissionDialog::CCopyMissionDialog(const ScheduleWorkspace& schedule, CopyDialogServices services, QWidget* parent)
    : StartUpDialog(services.messages, parent), m_schedule(schedule), m_services(services) {
    setWindowTitle(QStringLiteral("COPY THE TASK LIST"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    create_controls();
}

CCopyMissionDialog::~CCopyMissionDialog() = default;

// The two lists are made between the tables so that creation order, and with it the tab order,
// runs from source to targets to buttons. The font is set first because the dialog units are
// derived from it.
void CCopyMissionDialog::create_controls() {
    // The dialog's font, Berlin Sans FB 9 pt, where it exists; else a plain sans-serif face of
    // similar width, so that the layout's measures still hold the texts.
    setFont(dialog_font({QStringLiteral("Berlin Sans FB"), QStringLiteral("DejaVu Sans")}, 9, logicalDpiY()));
    const DialogUnits du(font());
    const int line = QFontMetrics(font()).height();
    setFixedSize(du.x(276), du.y(265));

    const ControlPlace place{*this, du, m_controls};

    make_controls(place, kChoiceRows);
    // A drop-down list's layout height is the height of its open list; closed, it is one line.
    m_source = new QComboBox(this);
    // Polishing applies the style and font before sizeHint() is read for the closed height.
    m_source->ensurePolished();
    const QRect source = du.rect(77, 50, 86, 86);
    const int closed = m_source->sizeHint().height();
    m_source->setGeometry(source.x(), source.y(), source.width(), closed);
    m_source->setMaxVisibleItems(std::max(1, (source.height() - closed) / std::max(1, line)));
    register_control(m_controls, copy_ctl::kSourceList, m_source);

    make_controls(place, kTargetCaptionRows);
    m_targets = new QListWidget(this);
    m_targets->setGeometry(du.rect(35, 78, 205, 102));
    m_targets->setSortingEnabled(false);
    m_targets->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_targets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    register_control(m_controls, copy_ctl::kTargetList, m_targets);

    make_controls(place, kCommandRows);
    auto* copy = control_of<QPushButton>(m_controls, copy_ctl::kCopy);
    auto* cancel = control_of<QPushButton>(m_controls, copy_ctl::kCancel);
    auto* ok = control_of<QPushButton>(m_controls, copy_ctl::kOk);

    connect(copy, &QPushButton::clicked, this, &CCopyMissionDialog::on_copy);
    connect(cancel, &QPushButton::clicked, this, &CCopyMissionDialog::OnCancel);
    connect(ok, &QPushButton::clicked, this, &CCopyMissionDialog::OnOK);
}

int CCopyMissionDialog::exec() {
    if (!m_initialised && !OnInitDialog())
        return *exit_code();
    return QDialog::exec();
}

bool CCopyMissionDialog::OnInitDialog() {
    m_initialised = true;
    if (!start_up([this] { m_db = own_connection(m_schedule, kNoSchedule); }))
        return false;
    fill_day_lists();
    // The source must be selected before drop_source_from_targets reads its text.
    m_source->setCurrentIndex(0);
    drop_source_from_targets();
    // Connected only now, so that filling the list is not taken for the operator's choice.
    connect(m_source, &QComboBox::currentIndexChanged, this, &CCopyMissionDialog::on_source_changed);
    return true;
}

void CCopyMissionDialog::add_target_days() {
    for (const Weekday& day : kWeekdays) {
        // Constructed with the list as its parent, the item appends itself and belongs to the
        // list.
        auto* item = new QListWidgetItem(qs(day.name), m_targets);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void CCopyMissionDialog::fill_day_lists() {
    add_target_days();
    for (const Weekday& day : kWeekdays)
        m_source->addItem(qs(day.name));
}

void CCopyMissionDialog::drop_source_from_targets() {
    const QString source = m_source->currentText();
    for (int i = 0; i < m_targets->count(); ++i) {
        if (m_targets->item(i)->text().compare(source, Qt::CaseInsensitive) == 0) {
            // takeItem gives up the list's ownership, hence the delete. A day is listed once, so
            // the search ends here, before the shifted indexes matter.
            delete m_targets->takeItem(i);
            return;
        }
    }
}

// Rebuilding puts the former source back at its place in the week: when the choice moves from
// MONDAY to another day, MONDAY returns as the first row. Updates are off meanwhile, so the
// emptied list is not painted.
void CCopyMissionDialog::on_source_changed() {
    m_targets->setUpdatesEnabled(false);
    m_targets->clear();
    add_target_days();
    drop_source_from_targets();
    m_targets->setUpdatesEnabled(true);
}

void CCopyMissionDialog::on_copy() {
    const Weekday* source = find_weekday_named(m_source->currentText().toStdString());
    // Without a source day there is nothing to copy, and clearing the targets would only lose them.
    if (!source || !m_db)
        return;
    std::vector<std::uint8_t> targets;
    // Days are found by name, not by row, because the missing source shifts the rows: with the
    // first day as source, row 0 holds the second day.
    for (int i = 0; i < m_targets->count(); ++i) {
        const QListWidgetItem* item = m_targets->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        if (const Weekday* day = find_weekday_named(item->text().toStdString()))
            targets.push_back(day->code);
    }
    DayCopy copy(*m_db, m_services.messages);
    // The recorder has to be in place before copy_days runs, or the copies would not reach it.
    copy.set_recorder(m_recorder);
    copy.copy_days(source->code, targets);
}

void CCopyMissionDialog::OnCancel() {
    if (m_services.messages.ask("Are you sure you want to close the current window?", kConfirmCaption,
                                MessageService::Icon::Question))
        QDialog::reject();
}

void CCopyMissionDialog::OnOK() {
    accept();
}

// Qt calls this for Escape and the close box; the dialog stays open unless OnCancel goes on to
// QDialog::reject().
void CCopyMissionDialog::reject() {
    OnCancel();
}

void CCopyMissionDialog::keyPressEvent(QKeyEvent* event) {
    if (is_plain_enter(event)) {
        // The hidden default button: the dialog ends at once, without the close question.
        OnOK();
        return;
    }
    // Escape is handled in QDialog, which calls reject() and so brings up the close question.
    QDialog::keyPressEvent(event);
}
