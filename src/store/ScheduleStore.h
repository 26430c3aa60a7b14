#pragma once
// The schedule as whole operations on one connection: a day's header and tasks read as records,
// tasks added, updated and deleted, a day copied, the week replaced, the lookup tables read. Each
// writing operation is one transaction: it changes everything it names or, when it throws
// DatabaseError, nothing. The stored text forms of values are written and read only here.
// Days are day codes 1 (Monday) to 7 (Sunday); another code throws DatabaseError.
// Threading: as its ScheduleDatabase (one thread at a time).

#include "store/DatabaseError.h"
#include "store/ScheduleTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ScheduleDatabase;

class ScheduleStore {
public:
    explicit ScheduleStore(ScheduleDatabase& db);

    // ---- reading a day ----

    // The day's header row; nullopt when the day has none. Throws DatabaseError when the query fails.
    std::optional<HeaderRecord> read_day_header(std::uint8_t day);
    // The day's tasks in step order (ties in stored order). Throws DatabaseError when the query fails.
    std::vector<TaskRecord> read_day_tasks(std::uint8_t day);
    // The same tasks with only the columns the task list shows (step title, time, media, mode,
    // track, remark, zone flags); the others read as NULL. A third of the reading, redone after
    // every edit.
    std::vector<TaskRecord> read_day_listing(std::uint8_t day);
    // One task of the day by its row key; nullopt when the day has no such row.
    std::optional<TaskRecord> read_task(std::uint8_t day, RowKey key);

    // ---- writing ----

    // A task's zone bytes are the sums of its zones' ZoneStateTable values (Open for an open zone,
    // Close for a closed one, nothing for a zone that cannot be read) as the table holds them when
    // the task is written; its zone flags say which zones are open.

    // Adds the task to the day: raises the day's step count (an unreadable or negative count counts
    // as 0) and writes its frame pieces and the power times, writes the power times into all seven
    // day headers, adds the row and renumbers the day 1..N in time order. Returns the new row's key.
    RowKey add_task(std::uint8_t day, const TaskValues& task, const PowerTimes& power);
    // Writes the power times into all seven day headers, overwrites the task's row with the values
    // (its step number stays until the renumbering) and renumbers the day.
    void update_task(std::uint8_t day, RowKey key, const TaskValues& task, const PowerTimes& power);
    // Deletes the tasks in one transaction, together with the lowered step count, the power times of
    // the day's header and the day's renumbering: all of them go, or none. Returns the first key
    // that could not be deleted (a key no task of the day has, or a row the database refused), in
    // which case nothing changed, and fault (when given) says why; nothing when all went.
    std::optional<RowKey> delete_tasks(std::uint8_t day, const std::vector<RowKey>& keys, const PowerTimes& power,
                                       DatabaseFault* fault = nullptr);
    // The task added to each of the days (each once) as add_task adds it, all in one transaction.
    // When a day has no room for one more task, nothing is added and the full days are named.
    DaysAdded add_task_to_days(const std::vector<std::uint8_t>& days, const TaskValues& task, const PowerTimes& power);
    // Copies of the tasks (every column as stored, but for the day's code and name) added to each
    // target day beside its own tasks, each day's step count raised and the day renumbered, all in
    // one transaction. When a day has no room for them all, nothing is added and the full days
    // are named.
    DaysAdded merge_tasks(const std::vector<TaskRecord>& tasks, const std::vector<std::uint8_t>& targets);
    // Replaces the target day's tasks with copies of the source day's (every column as stored, but
    // for the day's code and name) and sets its step count to the number copied. A failure leaves
    // the target as it was and names the step that failed.
    CopyFailure copy_day(std::uint8_t source, std::uint8_t target);
    // Every task of the week replaced: each given day gets its tasks (numbered 1..N in time order),
    // its power times, frame pieces and step count; every other day is left without tasks, with a
    // step count of 0 and its power times as they were.
    void replace_week(const std::vector<DayProgram>& days);

    // ---- lookups ----

    // The MEDIA choices (rows flagged in use), the modes whose remark is filter, all tracks, and
    // the tracks whose IsUse is flag (by ID).
    NameList offered_media();
    NameList modes_for(std::string_view filter);
    NameList all_tracks();
    NameList tracks_flagged(std::string_view flag);
    // The code of a named entry (the first row that has the name).
    CodeLookup media_code(std::string_view name);
    CodeLookup mode_code(std::string_view name);
    CodeLookup track_code(std::string_view name);
    // The zone's value when closed or open (its ZoneStateTable row). Throws DatabaseError when the
    // zone has no row or the value is NULL.
    std::string zone_value(int zone, bool open);
    // Every zone's Close and Open value: none for a NULL value, neither for a zone whose row is
    // missing or cannot be read.
    ZoneRows zone_rows();
    // MediaTable's and modeTable's codes and names, to show stored codes by name.
    LookupTables lookup_tables();

private:
    ScheduleDatabase& m_db;
};
