// The schedule editor's edits of several days, its undo and redo, and what the status line says
// about them.

#include "schedule/ScheduleEditor.h"

#include "services/Services.h"
#include "store/DatabaseError.h"

namespace {
using namespace editor_text;

// Shared by the message box and the status line, so both name the same full days in the same
// words.
std::string no_room_text(const std::vector<std::uint8_t>& full) {
    return std::string(kTooManyTasks) + " No room on " + status_text::days(full) + "; nothing was added.";
}
} // namespace

void ScheduleEditor::record_edit(std::string label, const std::vector<std::uint8_t>& days,
                                 const std::function<void()>& edit, ScheduleDatabase* on) {
    // The label is moved into the history, which hands it back through undo_label and redo_label
    // for the status texts below.
    m_history.record(std::move(label), days, edit, on);
}

void ScheduleEditor::set_status(std::string text) {
    ChangeScope scope(*this);
    m_status = std::move(text);
}

// Judges the task against the rows now listed and the power times now held, so callers reload the
// list after storing. The task's own row is passed over by its key; otherwise every stored task
// would clash with itself. Times are compared as the text shown in the list, so both sides must
// come from the same formatting.
TaskWarnings ScheduleEditor::warnings_for(RowKey key, const TaskValues& task) const {
    TaskWarnings w;
    w.no_zone = task.zones.none();
    const TaskList& list = m_s.task_list;
    const std::string time = play_time_text(task.time);
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        if (list.keys[i] != key && list.rows[i][1] == time) {
            // Only the first clashing row is reported, by its step number. That number is read
            // from the row's text and so fits the numbering after the reload.
            w.same_time_as = step_number(list.rows[i][0]);
            break;
        }
    if (!inside_power_times(task.time, power_times()))
        w.outside = power_times();
    return w;
}

bool ScheduleEditor::add_task_to_days(const std::vector<std::uint8_t>& days) {
    ChangeScope scope(*this);
    if (days.empty())
        return false;
    // Both are filled inside the write callback and read after it: added carries the refused days
    // out, task_added the values that write_task gathered from the choices.
    DaysAdded added;
    TaskValues task_added;
    const bool stored = write_task([&](const TaskValues& task) {
        record_edit("ADD " + play_time_text(task.time) + " TO " + status_text::days(days), days,
                    [&] { added = m_store.add_task_to_days(days, task, power_times()); });
        task_added = task;
    });
    // Reloaded whether or not the write succeeded, as the listed day may be among the days. This
    // also clears the mark and the selection, because list_day_tasks starts from an empty list.
    load_task_list();
    if (!stored)
        return false;
    // A full day is not an exception: write_task returns true for it, so the refusal has to be
    // recognised here, before anything is reported as added.
    if (!added.full_days.empty()) {
        m_messages.show_message(no_room_text(added.full_days));
        m_status = no_room_text(added.full_days);
        return false;
    }
    // Key 0 has no bearing on the result, since the clash it would help find is dropped on the
    // next line. What remains is the missing zone and the power times check.
    TaskWarnings w = warnings_for(0, task_added);
    w.same_time_as.reset(); // a day other than the one listed may hold its own task at that time
    m_status = "Task " + play_time_text(task_added.time) + " added to " + status_text::days(days) + "." +
               status_text::warnings(w);
    return true;
}

bool ScheduleEditor::copy_tasks_to_days(const std::vector<std::uint8_t>& days) {
    ChangeScope scope(*this);
    // A reference into the editor's state, not a copy: load_task_list empties it, so the selection
    // must be used before any reload.
    const TaskList& list = m_s.task_list;
    // The listed day already holds the tasks: copied into it, each would only be there twice.
    std::vector<std::uint8_t> targets = days;
    std::erase(targets, current_day());
    if (list.selected.empty() || targets.empty()) {
        m_status = "Select the tasks to copy and the days to copy them to.";
        return false;
    }
    DaysAdded added;
    std::size_t copied = 0;
    try {
        // The tasks are read inside the recorded edit, so a failed read or a vanished task leaves
        // through the same exception as a failed write, before merge_tasks has run.
        record_edit("COPY TASKS TO " + status_text::days(targets), targets, [&] {
            std::vector<TaskRecord> tasks;
            // The set yields rows in ascending order, so tasks are copied in list order. Each row
            // indexes keys directly and must lie within the list, as set_list_selection ensures.
            for (const int row : list.selected) {
                auto task = m_store.read_task(current_day(), list.keys[static_cast<std::size_t>(row)]);
                if (!task)
                    throw DatabaseError("a selected task is no longer in the database");
                tasks.push_back(std::move(*task));
            }
            copied = tasks.size();
            added = m_store.merge_tasks(tasks, targets);
        });
    } catch (const DatabaseError&) {
        m_messages.show_message(kNotSaved);
        load_task_list();
        return false;
    }
    load_task_list();
    if (!added.full_days.empty()) {
        m_messages.show_message(no_room_text(added.full_days));
        m_status = no_room_text(added.full_days);
        return false;
    }
    // Uses the count kept from the edit, because the reload has already emptied the selection.
    m_status = status_text::tasks(copied) + " copied to " + status_text::days(targets) + ".";
    return true;
}

void ScheduleEditor::say_history_outcome(HistoryOutcome outcome, const char* verb, const std::string& label) {
    switch (outcome) {
    // Left silent because step_history writes the success text itself, once the remaining count is
    // known.
    case HistoryOutcome::Done:
        break;
    case HistoryOutcome::Nothing:
        m_status = std::string("Nothing to ") + verb + ".";
        break;
    case HistoryOutcome::ChangedElsewhere:
        m_status = std::string("Cannot ") + verb + " " + label +
                   ": the schedule was changed by another program since. Nothing was changed.";
        break;
    case HistoryOutcome::Failed:
        m_status = std::string("Cannot ") + verb + " " + label + ": the database refused. Nothing was changed.";
        break;
    }
}

bool ScheduleEditor::undo() {
    return step_history(true);
}

bool ScheduleEditor::redo() {
    return step_history(false);
}

bool ScheduleEditor::step_history(bool back) {
    ChangeScope scope(*this);
    const char* verb = back ? "undo" : "redo";
    // Taken before the step, while the edit is still the next one in that direction; the count
    // further down is taken after it, so it tells what is left.
    const std::string label = back ? m_history.undo_label() : m_history.redo_label();
    const HistoryOutcome outcome = back ? m_history.undo() : m_history.redo();
    say_history_outcome(outcome, verb, label);
    if (outcome != HistoryOutcome::Done)
        return false;
    load_task_list();
    show_day_header();
    const std::size_t more = back ? m_history.undo_count() : m_history.redo_count();
    m_status =
        std::string(back ? "Undone: " : "Redone: ") + label + " (" + std::to_string(more) + " more to " + verb + ").";
    return true;
}
