#include "store/ScheduleStore.h"

#include "protocol/HexText.h"
#include "protocol/Weekdays.h"
#include "store/ScheduleDatabase.h"
#include "store/Statements.h"
#include "store/StoredCode.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {
// The frame pieces every row carries beside its payload: address, length and command byte of a
// day header frame and of a task frame.
constexpr const char* kAddressPiece = "0xfe,";
constexpr const char* kHeaderLengthPiece = "0x07,";
constexpr const char* kHeaderControlPiece = "0x0a,";
constexpr const char* kTaskLengthPiece = "0x0c,";
constexpr const char* kTaskControlPiece = "0x01,";
constexpr const char* kZeroCount = "0x00,";
constexpr std::string_view kOpenFlag = "1,";
constexpr std::string_view kClosedFlag = "0,";

// The key of a day in both schedule tables: its code as an item.
std::string week_of(std::uint8_t day) {
    if (!find_weekday(day))
        throw DatabaseError("day code " + std::to_string(day) + " is not a weekday");
    return format_item(day);
}

// The weekday name stored beside a day key; empty text for a key that names no weekday.
std::string day_name(const std::string& week) {
    for (const Weekday& d : kWeekdays)
        if (format_item(d.code) == week)
            return std::string(d.name);
    return {};
}

StoredText column_text(const ResultSet& r, std::string_view column) {
    return r.is_null(column) ? StoredText() : StoredText(r.get(column));
}

// Where each task column stands in a result, found once for all its rows.
// Where each task column is among the result's fields. A whole row's query must have every one
// (DatabaseError otherwise); a narrower query's missing columns are -1.
std::array<int, kTaskColumns.size()> task_fields(const ResultSet& r, bool whole_row = true) {
    std::array<int, kTaskColumns.size()> fields{};
    for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
        fields[i] = whole_row ? r.field_index(kTaskColumns[i]) : r.find_field(kTaskColumns[i]);
    return fields;
}

// The current row as a task; a column the query did not select reads as NULL.
TaskRecord task_record(const ResultSet& r, const std::array<int, kTaskColumns.size()>& fields) {
    TaskRecord t;
    t.key = r.row_key();
    for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
        if (fields[i] >= 0)
            t.columns[i] = r.value_at(fields[i]);
    return t;
}

std::vector<TaskRecord> read_tasks(ScheduleDatabase& db, std::string_view query, const std::string& week,
                                   bool whole_rows) {
    std::vector<TaskRecord> tasks;
    ResultSet& r = db.query(query, {week});
    ReleaseOnExit release(r);
    tasks.reserve(r.row_count());
    const auto fields = task_fields(r, whole_rows);
    for (; !r.at_end(); r.move_next())
        tasks.push_back(task_record(r, fields));
    return tasks;
}

// Plain sums of each group's eight values, neither masked nor checked: the upload keeps the low
// eight bits. Each zone adds its Open value while open and its Close value while closed; a zone
// whose row or value cannot be read adds nothing.
std::string zone_text(const ZoneBits& open, const ZoneRows& rows) {
    std::string out;
    for (int g = 0; g < kZoneGroups; ++g) {
        std::string text;
        for (int z = 0; z < 8; ++z) {
            const auto i = static_cast<std::size_t>(g * 8 + z);
            text += (open.test(i) ? rows.open[i] : rows.closed[i]).value_or(std::string());
        }
        long long sum = 0;
        for (int k = 0; k < 8; ++k) {
            auto [item, rest] = take_item(text);
            sum += item_value(item).value_or(0);
            text = std::move(rest);
            if (text.empty())
                break;
        }
        out += format_item(sum);
    }
    return out;
}

std::string roombits_text(const ZoneBits& open) {
    std::string text;
    for (int z = 0; z < kZoneCount; ++z)
        text += open.test(static_cast<std::size_t>(z)) ? kOpenFlag : kClosedFlag;
    return text;
}

void put_power_times(ResultSet& r, const PowerTimes& power) {
    r.put("H_PowerOn", format_item(power.on.hour));
    r.put("H_PowerOff", format_item(power.off.hour));
    r.put("M_PowerOn", format_item(power.on.minute));
    r.put("M_PowerOff", format_item(power.off.minute));
}

// Every column of a task row but its step number.
void put_task(ResultSet& r, const std::string& week, const TaskValues& task, const ZoneRows& zones) {
    r.put("Address", kAddressPiece);
    r.put("Len", kTaskLengthPiece);
    r.put("Control", kTaskControlPiece);
    r.put("week", week);
    r.put("weektitle", day_name(week));
    r.put("Hours", format_item(task.time.hour));
    r.put("Minutes", format_item(task.time.minute));
    r.put("Second", format_item(task.time.second));
    r.put("media", StoredCode::text(task.media));
    r.put("Music", StoredCode::text(task.track));
    r.put("mode", StoredCode::text(task.mode));
    r.put("zone", zone_text(task.zones, zones));
    r.put("PlayTime", play_time_text(task.time));
    r.put("remark", task.remark);
    r.put("roombits", roombits_text(task.zones));
}

// The new row goes in with a provisional step item (the renumbering that follows sets both forms),
// or with its final number in both forms when `numbered`.
RowKey insert_task(ScheduleDatabase& db, const std::string& week, const TaskValues& task, const ZoneRows& zones,
                   long long step, bool numbered = false) {
    ResultSet& r = db.query(sql::kAllTasks);
    ReleaseOnExit release(r);
    r.add_row();
    r.put("step", format_item(step));
    if (numbered)
        r.put("steptitle", std::to_string(step));
    put_task(r, week, task, zones);
    r.save_row();
    return db.last_insert_key();
}

// A day's tasks added in the given order, each with the number the renumbering after adding them
// one by one would give it: its place in time order, ties in the order given (the order of their
// row keys). One pass, no renumbering.
void insert_day_tasks(ScheduleDatabase& db, const std::string& week, const std::vector<TaskValues>& tasks,
                      const ZoneRows& zones) {
    std::vector<std::string> times;
    times.reserve(tasks.size());
    for (const TaskValues& task : tasks)
        times.push_back(play_time_text(task.time));
    std::vector<std::size_t> order(tasks.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The stored times are digits and colons: byte order is the column's (case-blind) order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    std::vector<long long> step(tasks.size());
    for (std::size_t place = 0; place < order.size(); ++place)
        step[order[place]] = static_cast<long long>(place) + 1;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        insert_task(db, week, tasks[i], zones, step[i], true);
}

// The day's tasks numbered 1..N in time order. Only the rows whose numbers move are written.
void renumber(ScheduleDatabase& db, const std::string& week) {
    ResultSet& r = db.query(sql::kDayStepsByTime, {week});
    ReleaseOnExit release(r);
    for (int counter = 1; !r.at_end(); r.move_next(), ++counter) {
        r.put("step", format_item(counter));
        r.put("steptitle", std::to_string(counter));
        r.save_row();
    }
}

void write_power_everywhere(ScheduleDatabase& db, const PowerTimes& power) {
    for (const auto& day : kWeekdays) {
        const std::string week = week_of(day.code);
        ResultSet& r = db.query(sql::kDayRow, {week});
        ReleaseOnExit release(r);
        if (r.at_end())
            throw DatabaseError("no day header for " + week);
        put_power_times(r, power);
        r.save_row();
    }
}

// Writes the day's header whole with its step count changed by `change`, and returns the count.
// An unreadable or negative count starts from 0, so that a damaged header is mended by the next
// ADD or DELETE; the count written never goes below 0.
long long write_header(ScheduleDatabase& db, const std::string& week, long long change, const PowerTimes& power) {
    ResultSet& r = db.query(sql::kDayRow, {week});
    ReleaseOnExit release(r);
    if (r.at_end())
        throw DatabaseError("no day header for " + week);
    const long long stored = std::max(0LL, item_number(StoredText(r.get("AllSteps"))).value_or(0));
    const long long count = std::max(0LL, stored + change);
    r.put("Address", kAddressPiece);
    r.put("Len", kHeaderLengthPiece);
    r.put("Control", kHeaderControlPiece);
    r.put("Allsteps", format_item(count));
    put_power_times(r, power);
    r.save_row();
    return count;
}

// No test for the end first: a day without a header row fails here.
void set_step_count(ScheduleDatabase& db, const std::string& week, const std::string& text) {
    ResultSet& r = db.query(sql::kDayRow, {week});
    ReleaseOnExit release(r);
    r.put("Allsteps", text);
    r.save_row();
}
} // namespace

ScheduleStore::ScheduleStore(ScheduleDatabase& db) : m_db(db) {}

std::optional<HeaderRecord> ScheduleStore::read_day_header(std::uint8_t day) {
    ResultSet& r = m_db.query(sql::kDayRow, {week_of(day)});
    ReleaseOnExit release(r);
    if (r.at_end())
        return std::nullopt;
    HeaderRecord h;
    h.key = r.row_key();
    for (std::size_t i = 0; i < kHeaderColumns.size(); ++i)
        h.columns[i] = column_text(r, kHeaderColumns[i]);
    return h;
}

std::vector<TaskRecord> ScheduleStore::read_day_tasks(std::uint8_t day) {
    return read_tasks(m_db, sql::kDayTasksByStep, week_of(day), true);
}

std::vector<TaskRecord> ScheduleStore::read_day_listing(std::uint8_t day) {
    return read_tasks(m_db, sql::kDayListingByStep, week_of(day), false);
}

std::optional<TaskRecord> ScheduleStore::read_task(std::uint8_t day, RowKey key) {
    ResultSet& r = m_db.query(sql::kTaskByKey, {key, week_of(day)});
    ReleaseOnExit release(r);
    if (r.at_end())
        return std::nullopt;
    return task_record(r, task_fields(r));
}

RowKey ScheduleStore::add_task(std::uint8_t day, const TaskValues& task, const PowerTimes& power) {
    const std::string week = week_of(day);
    const ZoneRows zones = zone_rows();
    // One transaction: a raised step count never stays without its row.
    Transaction tx(m_db);
    const long long count = write_header(m_db, week, +1, power);
    write_power_everywhere(m_db, power);
    const RowKey key = insert_task(m_db, week, task, zones, count + 1);
    renumber(m_db, week);
    tx.commit();
    return key;
}

void ScheduleStore::update_task(std::uint8_t day, RowKey key, const TaskValues& task, const PowerTimes& power) {
    const std::string week = week_of(day);
    const ZoneRows zones = zone_rows();
    Transaction tx(m_db);
    write_power_everywhere(m_db, power);
    {
        ResultSet& r = m_db.query(sql::kTaskByKey, {key, week});
        ReleaseOnExit release(r);
        if (r.at_end())
            throw DatabaseError("the task is not in the database");
        put_task(r, week, task, zones);
        r.save_row();
    }
    renumber(m_db, week);
    tx.commit();
}

std::optional<RowKey> ScheduleStore::delete_tasks(std::uint8_t day, const std::vector<RowKey>& keys,
                                                  const PowerTimes& power) {
    if (keys.empty())
        return std::nullopt;
    const std::string week = week_of(day);
    std::optional<RowKey> failed;
    try {
        Transaction tx(m_db);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            failed = *it;
            // Lowering the count for a task that was not there would leave the header wrong.
            if (m_db.execute(sql::kDeleteTask, {*it, week}) == 0)
                throw DatabaseError("the task is no longer in the database");
        }
        failed.reset();
        write_header(m_db, week, -static_cast<long long>(keys.size()), power);
        renumber(m_db, week);
        tx.commit();
    } catch (const DatabaseError&) {
        // The transaction took every deletion back with it. A header or renumbering that fails
        // names no key of its own: the last one deleted stands for them.
        if (!failed)
            failed = keys.front();
    }
    return failed;
}

namespace {
// The source's rows are read whole before any is written: the connection has one result set, and
// the rows to copy are exactly the ones stored, whatever the step count says.
std::vector<std::array<std::string, kTaskColumns.size()>> stored_rows(ScheduleDatabase& db, const std::string& week) {
    std::vector<std::array<std::string, kTaskColumns.size()>> rows;
    ResultSet& r = db.query(sql::kDayTasksByStep, {week});
    ReleaseOnExit release(r);
    for (; !r.at_end(); r.move_next()) {
        auto& row = rows.emplace_back();
        for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
            row[i] = r.get(kTaskColumns[i]);
    }
    return rows;
}

// Adds copies of the source day's rows to the target day: the target's day code and name, every
// other column as stored. Returns how many were added.
long long copy_rows(ScheduleDatabase& db, const std::string& source, const std::string& target) {
    auto rows = stored_rows(db, source);
    const std::string target_name = day_name(target);
    for (auto& row : rows) {
        row[static_cast<std::size_t>(TaskColumn::Week)] = target;
        row[static_cast<std::size_t>(TaskColumn::WeekTitle)] = target_name;
        ResultSet& r = db.query(sql::kAllTasks);
        ReleaseOnExit release(r);
        r.add_row();
        for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
            r.put(kTaskColumns[i], row[i]);
        r.save_row();
    }
    return static_cast<long long>(rows.size());
}

// Runs one step of a copy; a DatabaseError becomes the step's failure.
template <typename Step>
CopyFailure attempt(CopyFailure failure, Step&& step) {
    try {
        step();
        return CopyFailure::None;
    } catch (const DatabaseError&) {
        return failure;
    }
}
} // namespace

CopyFailure ScheduleStore::copy_day(std::uint8_t source, std::uint8_t target) {
    std::string source_week, target_week;
    std::optional<Transaction> tx;
    // Nothing can be changed on this connection (or for these days): the clearing is the step that fails.
    CopyFailure failure = attempt(CopyFailure::Clear, [&] {
        source_week = week_of(source);
        target_week = week_of(target);
        tx.emplace(m_db);
        // All of the day's tasks, not only those its stored count names, so that no stale task stays
        // beside the copied ones. One statement: it removes all of them or none.
        m_db.execute(sql::kDeleteDayTasks, {target_week});
    });
    if (failure == CopyFailure::None)
        failure = attempt(CopyFailure::ZeroCount, [&] { set_step_count(m_db, target_week, kZeroCount); });
    long long copied = 0;
    if (failure == CopyFailure::None)
        failure = attempt(CopyFailure::Tasks, [&] { copied = copy_rows(m_db, source_week, target_week); });
    if (failure == CopyFailure::None)
        failure = attempt(CopyFailure::StepCount, [&] {
            set_step_count(m_db, target_week, format_item(copied));
            tx->commit();
        });
    // An uncommitted transaction rolls the target back as it goes.
    return failure;
}

void ScheduleStore::replace_week(const std::vector<DayProgram>& days) {
    std::vector<std::string> weeks;
    for (const DayProgram& d : days)
        weeks.push_back(week_of(d.day));
    const ZoneRows zones = zone_rows();
    Transaction tx(m_db);
    m_db.execute(sql::kDeleteAllTasks);
    for (const auto& day : kWeekdays)
        set_step_count(m_db, week_of(day.code), kZeroCount);
    for (std::size_t i = 0; i < days.size(); ++i) {
        insert_day_tasks(m_db, weeks[i], days[i].tasks, zones);
        write_header(m_db, weeks[i], static_cast<long long>(days[i].tasks.size()), days[i].power);
    }
    tx.commit();
}
