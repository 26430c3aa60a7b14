/*
 * Takes a snapshot of the day headers and of the tasks of chosen days, row keys included, and
 * later puts such a snapshot back. read_stored_days() builds the snapshot; put_back_stored_days()
 * reads a fresh one, compares it with the expected rows and then writes only the differences from
 * the wanted rows. Rows are matched by key throughout, so a restored task has the key it had
 * before.
 */
#include "store/StoredDays.h"

#include "protocol/HexText.h"
#include "protocol/Weekdays.h"
#include "store/ScheduleDatabase.h"
#include "store/Statements.h"

#include <algorithm>
#include <map>

namespace {

// Order counts as well as content; both sides come from queries ordered by row key. Lists of
// different length are unequal.
template <class Record>
bool same_records(const std::vector<Record>& a, const std::vector<Record>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Record& x, const Record& y) { return x.key == y.key && x.columns == y.columns; });
}

// The key goes last, matching the statements' final parameter: 8 header columns make it ?9, 17
// task columns make it ?18. A column without a value is bound as NULL.
template <std::size_t N>
std::vector<SqlValue> column_values(const std::array<StoredText, N>& columns, RowKey key) {
    std::vector<SqlValue> values;
    values.reserve(N + 1);
    for (const StoredText& c : columns)
        values.push_back(c ? SqlValue(*c) : SqlValue(nullptr));
    values.emplace_back(key);
    return values;
}

// Expects exactly one changed row, so a key that matches nothing is an error and not a silent
// no-op.
void write_one(ScheduleDatabase& db, std::string_view statement, const std::vector<SqlValue>& values) {
    if (db.execute(statement, values) != 1)
        throw DatabaseError("the row no longer exists");
}

// Every row the statement selects, with its key and the named columns.
template <class Record, std::size_t N>
void read_records(Statement r, const std::array<std::string_view, N>& names, std::vector<Record>& out) {
    // Positions are looked up once, before the first step, so a missing column throws even if the
    // table is empty.
    std::array<int, N> fields{};
    for (std::size_t i = 0; i < N; ++i)
        fields[i] = r.field_index(names[i]);
    while (r.step()) {
        Record& record = out.emplace_back();
        record.key = r.key();
        for (std::size_t i = 0; i < N; ++i)
            record.columns[i] = r.value_at(fields[i]);
    }
}

} // namespace

bool StoredDays::same_rows(const StoredDays& other) const {
    return days == other.days && same_records(headers, other.headers) && same_records(tasks, other.tasks);
}

StoredDays read_stored_days(ScheduleDatabase& db, std::vector<std::uint8_t> days) {
    // Sorted and without repeats, {3, 1, 3} becomes {1, 3}. A repeated day would have its tasks
    // read twice, and same_rows() compares the day lists element by element.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    StoredDays stored;
    for (const std::uint8_t day : days)
        if (!find_weekday(day))
            throw DatabaseError("day code " + std::to_string(day) + " is not a weekday");
    stored.days = std::move(days);
    // Headers are read for the whole table, whichever days were asked for; tasks are limited to
    // the chosen days.
    read_records(db.select(sql::kAllDayRowsByKey), kHeaderColumns, stored.headers);
    for (const std::uint8_t day : stored.days)
        read_records(db.select(sql::kDayTasksByKey, {format_item(day)}), kTaskColumns, stored.tasks);
    return stored;
}

// Expected is the state the days should be in now, wanted the state to return to. Both must cover
// the same days, or the comparison by key would delete or insert tasks of a day that only one of
// them holds.
void put_back_stored_days(ScheduleDatabase& db, const StoredDays& expected, const StoredDays& wanted) {
    if (expected.days != wanted.days)
        throw DatabaseError("the rows to put back are of other days");
    Transaction tx(db);
    // Read inside the transaction that also writes, so the rows compared are the rows changed.
    const StoredDays now = read_stored_days(db, expected.days);
    if (!now.same_rows(expected))
        throw ScheduleChangedError("the days no longer hold the rows they held after the edit");
    // The maps point into now and wanted, which outlive them.
    std::map<RowKey, const HeaderRecord*> headers_now;
    for (const HeaderRecord& h : now.headers)
        headers_now[h.key] = &h;
    for (const HeaderRecord& h : wanted.headers) {
        const auto it = headers_now.find(h.key);
        // Header rows are only ever updated: one that is gone is a change of another program's.
        if (it == headers_now.end())
            throw ScheduleChangedError("a day header is gone");
        // Unchanged rows are not written. A header found now but absent from wanted is left as it
        // is.
        if (it->second->columns != h.columns)
            write_one(db, sql::kWriteDayHeader, column_values(h.columns, h.key));
    }
    std::map<RowKey, const TaskRecord*> tasks_now;
    for (const TaskRecord& t : now.tasks)
        tasks_now[t.key] = &t;
    std::map<RowKey, const TaskRecord*> tasks_wanted;
    for (const TaskRecord& t : wanted.tasks)
        tasks_wanted[t.key] = &t;
    // Deleted first, so that a key can go and come back within the same put-back.
    for (const auto& [key, task] : tasks_now)
        if (!tasks_wanted.count(key))
            write_one(db, sql::kDeleteTaskByKey, {key});
    // With tasks now under keys 1, 2 and 3, and 2 and 4 wanted, 1 and 3 are already deleted here,
    // 4 is inserted, and 2 is updated only if its columns differ.
    for (const auto& [key, task] : tasks_wanted) {
        const auto it = tasks_now.find(key);
        if (it == tasks_now.end())
            db.execute(sql::kPutTaskWithKey, column_values(task->columns, key));
        else if (it->second->columns != task->columns)
            write_one(db, sql::kWriteWholeTask, column_values(task->columns, key));
    }
    // Reached only when every write succeeded; an exception above leaves the function before the
    // commit.
    tx.commit();
}
