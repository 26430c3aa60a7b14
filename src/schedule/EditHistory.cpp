/*
 * Keeps edits as before and after snapshots in one deque, split by m_done: steps below it can be
 * undone, those from it on redone. record adds a step and drops the redoable ones; undo and redo
 * hand the two snapshots to apply in opposite order and move m_done only when that succeeds.
 */
#include "schedule/EditHistory.h"

#include "store/ScheduleDatabase.h"

EditHistory::EditHistory(ScheduleDatabase& db) : m_db(db) {}

void EditHistory::record(std::string label, const std::vector<std::uint8_t>& days, const std::function<void()>& edit,
                         ScheduleDatabase* on) {
    ScheduleDatabase& db = on ? *on : m_db;
    // A nested edit runs inside the outer call's transaction and snapshots; its own days are
    // ignored, so the outer call's days must cover them.
    if (m_depth > 0) {
        edit();
        return;
    }
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(m_depth);
    Step step{std::move(label), {}, {}};
    {
        // This scope ends the transaction before the history is touched, so an exception in it
        // leaves m_steps as it was.
        Transaction tx(db);
        step.before = read_stored_days(db, days);
        edit();
        step.after = read_stored_days(db, days);
        tx.commit();
    }
    if (step.before.same_rows(step.after))
        return;
    // With five steps and m_done at 3, the last two go, the new one becomes the fourth and m_done
    // becomes 4.
    m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_done), m_steps.end());
    m_steps.push_back(std::move(step));
    if (m_steps.size() > kDepth)
        m_steps.pop_front();
    m_done = m_steps.size();
    ++m_recorded;
    changed();
}

HistoryOutcome EditHistory::apply(const StoredDays& expected, const StoredDays& wanted) {
    // Works through m_db even for a step that was recorded on another connection.
    try {
        put_back_stored_days(m_db, expected, wanted);
        return HistoryOutcome::Done;
    } catch (const ScheduleChangedError&) {
        return HistoryOutcome::ChangedElsewhere;
    } catch (const DatabaseError&) {
        return HistoryOutcome::Failed;
    }
}

HistoryOutcome EditHistory::undo() {
    if (m_done == 0)
        return HistoryOutcome::Nothing;
    const Step& step = m_steps[m_done - 1];
    const HistoryOutcome outcome = apply(step.after, step.before);
    if (outcome == HistoryOutcome::Done) {
        --m_done;
        changed();
    }
    return outcome;
}

HistoryOutcome EditHistory::redo() {
    if (m_done == m_steps.size())
        return HistoryOutcome::Nothing;
    const Step& step = m_steps[m_done];
    const HistoryOutcome outcome = apply(step.before, step.after);
    if (outcome == HistoryOutcome::Done) {
        ++m_done;
        changed();
    }
    return outcome;
}

void EditHistory::clear() {
    if (m_steps.empty())
        return;
    m_steps.clear();
    m_done = 0;
    changed();
}

std::string EditHistory::undo_label() const {
    return m_done > 0 ? m_steps[m_done - 1].label : std::string();
}

std::string EditHistory::redo_label() const {
    return m_done < m_steps.size() ? m_steps[m_done].label : std::string();
}

void EditHistory::changed() const {
    if (m_changed)
        m_changed();
}
