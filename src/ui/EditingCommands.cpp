/*
 * Builds the commands for undo, redo and work on several days, and shows their state in the
 * window. Each command is an action, and two of them also have a button that runs the same method.
 * The methods ask for days through m_choose where needed and pass the work to the editor.
 * show_state brings the status line and the action texts up to date from the editor and its
 * history, and renews the day marks when the history has moved.
 */
#include "ui/EditingCommands.h"

#include "protocol/Weekdays.h"
#include "schedule/ScheduleEditor.h"
#include "ui/ControlTable.h"
#include "ui/DialogUnits.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

using K = ControlKind;

// The row under ADD and DELETE, and the status line under it across the window.
constexpr ControlRow kRows[] = {
    {edit_ctl::kAddToDays, K::Button, "ADD TO DAYS…", 339, 314, 62, 16, kNoAutoDefault},
    {edit_ctl::kCopyTasks, K::Button, "COPY TASKS…", 431, 314, 62, 16, kNoAutoDefault},
    {edit_ctl::kStatusLine, K::Label, "", 38, 336, 697, 11},
};

// Lists all shortcuts behind the text, as in "Redo (Ctrl+Shift+Z, Ctrl+Y)".
QString with_keys(const QString& text, const QList<QKeySequence>& keys) {
    QStringList names;
    for (const QKeySequence& k : keys)
        names << k.toString(QKeySequence::NativeText);
    return text + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(")");
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Tells a cancelled dialog from an empty choice: Cancel gives nullopt, OK without a tick an empty
// list. The codes come back in the order of kWeekdays, whatever the order of ticking.
std::optional<std::vector<std::uint8_t>> pick_days(QWidget* parent, const QString& title, std::uint8_t day,
                                                   bool others_only) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    std::vector<std::pair<std::uint8_t, QCheckBox*>> boxes;
    for (const Weekday& d : kWeekdays) {
        // With others_only the given day has no box at all, so it cannot be chosen and nothing
        // starts ticked; otherwise its box starts ticked.
        if (others_only && d.code == day)
            continue;
        auto* box = new QCheckBox(QString::fromUtf8(d.name.data(), static_cast<qsizetype>(d.name.size())), &dialog);
        box->setChecked(d.code == day);
        layout->addWidget(box);
        boxes.emplace_back(d.code, box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::uint8_t> days;
    // The boxes belong to the dialog, which lives until the function returns, so they can still be
    // read after it has closed.
    for (const auto& [code, box] : boxes)
        if (box->isChecked())
            days.push_back(code);
    return days;
}

EditingCommands::EditingCommands(QDialog& window, const MainWindowControls& controls, ControlMap& ids,
                                 ScheduleEditor& editor, std::function<RecordedChanges()> read_changes)
    : QObject(&window), m_window(window), m_controls(controls), m_editor(editor),
      m_read_changes(std::move(read_changes)) {
    // add_to_days and copy_tasks reach the dialog through this member and not by a direct call.
    m_choose = [this](const QString& title, std::uint8_t day, bool others_only) {
        return pick_days(&m_window, title, day, others_only);
    };
    const DialogUnits du(window.font());
    // Must come before the control_of calls, which look the new controls up in ids.
    make_controls({window, du, ids}, kRows);
    m_add_to_days_button = control_of<QPushButton>(ids, edit_ctl::kAddToDays);
    m_copy_tasks_button = control_of<QPushButton>(ids, edit_ctl::kCopyTasks);
    m_status = control_of<QLabel>(ids, edit_ctl::kStatusLine);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The row below the commands is made by several parts; Tab reads it left to right all the same.
    QWidget* before = m_controls.disconnect;
    const std::initializer_list<QWidget*> row{m_add_to_days_button, m_copy_tasks_button, m_controls.calendar,
                                              m_controls.week};
    // Each step sets one pair, so the chain runs from disconnect through the four controls in the
    // order listed.
    for (QWidget* next : row) {
        QWidget::setTabOrder(before, next);
        before = next;
    }

    m_undo = add_action(QStringLiteral("Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, &EditingCommands::undo);
    m_redo = add_action(QStringLiteral("Redo"),
                        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                        &EditingCommands::redo);
    m_add_to_days = add_action(QStringLiteral("Add the task to several days…"),
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)}, &EditingCommands::add_to_days);
    m_copy_tasks = add_action(QStringLiteral("Copy the selected tasks to days…"),
                              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, &EditingCommands::copy_tasks);
    // Copied once, since show_state rewrites the texts of undo and redo but not of these two
    // actions.
    m_add_to_days_button->setToolTip(m_add_to_days->toolTip());
    m_copy_tasks_button->setToolTip(m_copy_tasks->toolTip());
    connect(m_add_to_days_button, &QPushButton::clicked, this, &EditingCommands::add_to_days);
    connect(m_copy_tasks_button, &QPushButton::clicked, this, &EditingCommands::copy_tasks);

    const QString spread =
        QStringLiteral("The chosen day's %1 time. ADD and MODIFY write the power times shown here into all seven days; "
                       "DELETE into the chosen day only.");
    m_controls.power_on->setToolTip(spread.arg(QStringLiteral("power-on")));
    m_controls.power_off->setToolTip(spread.arg(QStringLiteral("power-off")));

    m_marks = make_day_markers(as_day_buttons(m_controls.days), &window);
    // Starting from the present history makes the show_state call below find no change, so the
    // constructor neither reads the recorded changes nor fills the markers. That waits for the
    // first move of the history or a call of show_day_marks.
    m_marked_history = {m_editor.history().recorded(), m_editor.history().undo_count()};
    show_state();
}

// The action belongs to the window but is not yet added to it; its shortcuts take effect once
// add_to_context_menu has done that.
QAction* EditingCommands::add_action(const QString& text, const QList<QKeySequence>& keys,
                                     void (EditingCommands::*run)()) {
    auto* action = new QAction(text, &m_window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(with_keys(text, keys));
    connect(action, &QAction::triggered, this, run);
    return action;
}

void EditingCommands::add_to_context_menu() {
    // The four actions are added together, so finding undo among the window's actions is enough to
    // know that all are there.
    if (m_window.actions().contains(m_undo))
        return;
    m_window.addActions({m_undo, m_redo, m_add_to_days, m_copy_tasks});
}

void EditingCommands::undo() {
    m_editor.undo();
}

void EditingCommands::redo() {
    m_editor.redo();
}

void EditingCommands::add_to_days() {
    const std::uint8_t day = m_editor.state().current_day;
    // The current day is ticked at the start but can be unticked, so the task may go to other days
    // alone.
    const auto days = m_choose(QStringLiteral("ADD TO DAYS"), day, false);
    // Cancel and OK without a tick both end here with nothing changed.
    if (days && !days->empty())
        m_editor.add_task_to_days(*days);
}

void EditingCommands::copy_tasks() {
    // Tested before the dialog opens, so nobody picks days for an empty selection; the status line
    // says what is missing.
    if (m_editor.state().task_list.selected.empty()) {
        m_editor.set_status("Select the tasks to copy first.");
        return;
    }
    const std::uint8_t day = m_editor.state().current_day;
    // The current day is left out of the choice, as the selected tasks are already on it.
    const auto days = m_choose(QStringLiteral("COPY TASKS TO DAYS"), day, true);
    if (days && !days->empty())
        m_editor.copy_tasks_to_days(*days);
}

void EditingCommands::show_state() {
    m_status->setText(qs(m_editor.status()));
    const EditHistory& history = m_editor.history();
    const auto describe = [](QAction* action, const char* verb, const std::string& label, std::size_t count) {
        // With no step left the action is disabled, which also stops its shortcut.
        action->setEnabled(count > 0);
        // A label of "ADD" with 3 steps gives the text "Undo ADD" and a tooltip beginning "Undo
        // ADD (Ctrl+Z): 3 step(s)"; without a label the verb stands alone.
        const QString text =
            label.empty() ? QString::fromUtf8(verb) : QStringLiteral("%1 %2").arg(QString::fromUtf8(verb), qs(label));
        action->setText(text);
        action->setToolTip(with_keys(text, action->shortcuts()) +
                           QStringLiteral(": %1 step(s) of at most %2").arg(count).arg(EditHistory::kDepth));
    };
    describe(m_undo, "Undo", history.undo_label(), history.undo_count());
    describe(m_redo, "Redo", history.redo_label(), history.redo_count());
    // A move of either number counts as a change. When both are as before, the marks stay and
    // m_read_changes is not called, so frequent calls of show_state remain cheap.
    if (const std::pair now{history.recorded(), history.undo_count()}; now != m_marked_history) {
        m_marked_history = now;
        show_day_marks();
    }
}

void EditingCommands::show_day_marks() {
    // Without a reader the marks and tooltips stay as they are. With one, both are set from a
    // single reading, so dot and text agree.
    if (m_read_changes)
        show_day_changes(as_day_buttons(m_controls.days), m_read_changes(), &m_marks);
}
