#pragma once
// Undo and redo of the edits of a schedule. Each edit is recorded as the stored rows of the days
// it touched (with every day header) before and after it, read within the edit's own transaction;
// an undo puts the rows from before back, keys included, and a redo those from after, each in one
// transaction and only while the days still hold exactly what the other side left, so that a
// change made since by another program is never overwritten.
// Threading: as its ScheduleDatabase (the interface thread).

#include "store/StoredDays.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScheduleDatabase;

enum class HistoryOutcome {
    Done,
    Nothing,          // nothing to undo or redo
    ChangedElsewhere, // the schedule changed since; nothing was changed and the step stays
    Failed,           // the database refused; nothing was changed and the step stays
};

class EditHistory {
public:
    // How many edits can be undone: a school week built in a day's work takes a few dozen.
    static constexpr std::size_t kDepth = 200;

    explicit EditHistory(ScheduleDatabase& db);
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // Runs the edit in one transaction between two reads of the days' rows and records it under
    // `label` when it changed them. A DatabaseError of the edit rolls the transaction back and
    // passes on; nothing is recorded then. Nested within another record, the edit belongs to that one.
    // `on` is the connection the edit writes through when it is not the history's own (a dialog's).
    void record(std::string label, const std::vector<std::uint8_t>& days, const std::function<void()>& edit,
                ScheduleDatabase* on = nullptr);

    HistoryOutcome undo();
    HistoryOutcome redo();
    // Forgets every edit (another schedule was opened).
    void clear();

    std::size_t undo_count() const { return m_done; }
    // How many edits have been recorded since the history was made (never lowered).
    std::uint64_t recorded() const { return m_recorded; }
    std::size_t redo_count() const { return m_steps.size() - m_done; }
    // The label of the edit the next undo or redo works on; empty when there is none.
    std::string undo_label() const;
    std::string redo_label() const;

    // Called after every change of the counts or labels.
    void set_change_callback(std::function<void()> callback) { m_changed = std::move(callback); }

private:
    struct Step {
        std::string label;
        StoredDays before;
        StoredDays after;
    };
    HistoryOutcome apply(const StoredDays& expected, const StoredDays& wanted);
    void changed() const;

    ScheduleDatabase& m_db;
    std::deque<Step> m_steps;
    std::size_t m_done = 0; // steps [0, m_done) are applied
    int m_depth = 0;
    std::uint64_t m_recorded = 0;
    std::function<void()> m_changed;
};
