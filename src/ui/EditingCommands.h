#pragma once
// The main window's editing commands beside the classic buttons: undo and redo, ADD to several
// days (a day picker), the selected tasks copied into other days, the status line that says what
// each operation did, and the marks on the weekday buttons of the days that differ from what the
// controller on the current port last received. Each command is a button or an entry of the
// window's context menu with a shortcut its tooltip names.
// Threading: interface thread only.

#include "link/DayChanges.h"
#include "ui/ControlMap.h"
#include "ui/DayChangeMarks.h"
#include "ui/MainWindowControls.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QDialog;
class QLabel;
class QPushButton;
class ScheduleEditor;

// The ids of the controls these commands add to the main window.
namespace edit_ctl {
inline constexpr int kAddToDays = 1211;
inline constexpr int kCopyTasks = 1212;
inline constexpr int kStatusLine = 1213;
} // namespace edit_ctl

// Asks for days: the title, the day listed (checked at first, or left out when `others_only`).
// Returns the days chosen, Monday first; nothing when cancelled.
using DayChooser =
    std::function<std::optional<std::vector<std::uint8_t>>(const QString& title, std::uint8_t day, bool others_only)>;

class EditingCommands : public QObject {
    Q_OBJECT
public:
    // Adds the controls and actions to `window`; `read_changes` reads what the device of the
    // current port last received.
    EditingCommands(QDialog& window, const MainWindowControls& controls, ControlMap& ids, ScheduleEditor& editor,
                    std::function<RecordedChanges()> read_changes);

    // Adds the commands to the window's context menu (after the entries already there).
    void add_to_context_menu();
    // Tests answer the day picker through this; the real one is a small dialog.
    void set_day_chooser(DayChooser chooser) { m_choose = std::move(chooser); }

    void add_to_days();
    void copy_tasks();
    // Shows the editor's status and what can be undone; called after every editor operation.
    void show_state();
    // Reads the day changes again and marks the weekday buttons (the tooltips keep the detail).
    void show_day_marks();

    QAction* undo_action() const { return m_undo; }
    QAction* redo_action() const { return m_redo; }
    QAction* add_to_days_action() const { return m_add_to_days; }
    QAction* copy_tasks_action() const { return m_copy_tasks; }
    QLabel* status_line() const { return m_status; }
    const DayMarkers& day_marks() const { return m_marks; }

private:
    QAction* add_action(const QString& text, const QList<QKeySequence>& keys, void (EditingCommands::*run)());
    void undo();
    void redo();

    QDialog& m_window;
    const MainWindowControls& m_controls;
    ScheduleEditor& m_editor;
    std::function<RecordedChanges()> m_read_changes;
    DayChooser m_choose;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_add_to_days = nullptr;
    QAction* m_copy_tasks = nullptr;
    QPushButton* m_add_to_days_button = nullptr;
    QPushButton* m_copy_tasks_button = nullptr;
    QLabel* m_status = nullptr;
    DayMarkers m_marks{};
    // The history as the marks were last read: an edit, undo or redo changes what a day sends.
    std::pair<std::uint64_t, std::size_t> m_marked_history{};
};

// The real day picker: a small modal dialog of seven tick boxes, OK and Cancel.
std::optional<std::vector<std::uint8_t>> pick_days(QWidget* parent, const QString& title, std::uint8_t day,
                                                   bool others_only);
