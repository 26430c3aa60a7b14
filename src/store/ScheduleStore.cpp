#include "store/ScheduleStore.h"

#include "protocol/HexText.h"
#include "protocol/Weekdays.h"
#include "store/ScheduleDatabase.h"
#include "store/Statements.h"
#include "store/StoredCode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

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

// Where each task column is among the result's fields, found once for all its rows. A whole row's
// query must have every one (DatabaseError otherwise); a narrower query's missing columns are -1.
std::array<int, kTaskColumns.size()> task_fields(const Statement& r, bool whole_row = true) {
    std::array<int, kTaskColumns.size()> fields{};
    for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
        fields[i] = whole_row ? r.field_index(kTaskColumns[i]) : r.find_field(kTaskColumns[i]);
    return fields;
}

// The current row as a task; a column the query did not select reads as NULL.
TaskRecord task_record(const Statement& r, const std::array<int, kTaskColumns.size()>& fields) {
    TaskRecord t;
    t.key = r.key();
    for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
        if (fields[i] >= 0)
            t.columns[i] = r.value_at(fields[i]);
    return t;
}

std::vector<TaskRecord> read_tasks(ScheduleDatabase& db, std::string_view query, const std::string& week,
                                   bool whole_rows) {
    std::vector<TaskRecord> tasks;
    Statement r = db.select(query, {week});
    const auto fields = task_fields(r, whole_rows);
    while (r.step())
        tasks.push_back(task_record(r, fields));
    return tasks;
}

// The day's first header row, the one every header write changes; nullopt when it has none.
std::optional<HeaderRecord> first_header(ScheduleDatabase& db, const std::string& week) {
    Statement r = db.select(sql::kDayRow, {week});
    if (!r.step())
        return std::nullopt;
    HeaderRecord h;
    h.key = r.key();
    for (std::size_t i = 0; i < kHeaderColumns.size(); ++i)
        h.columns[i] = r.value_at(r.field_index(kHeaderColumns[i]));
    return h;
}

HeaderRecord existing_header(ScheduleDatabase& db, const std::string& week) {
    auto h = first_header(db, week);
    if (!h)
        throw DatabaseError("no day header for " + week);
    return std::move(*h);
}

// A stored row's texts in the order of its columns, or of the columns a statement writes.
template <std::size_t N>
using RowTexts = std::array<std::string, N>;

// Whether the stored columns already hold these texts, one for one: writing back what a row holds
// changes nothing, so such a row is left alone (a renumbering then touches only the rows whose
// numbers really move). NULL differs from every text.
bool holds(std::span<const StoredText> stored, std::span<const std::string> texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!stored[i] || *stored[i] != texts[i])
            return false;
    return true;
}

template <std::size_t N>
std::vector<SqlValue> bound(const RowTexts<N>& texts, RowKey key) {
    std::vector<SqlValue> values(texts.begin(), texts.end());
    values.emplace_back(key);
    return values;
}

// Writes one row by its key; a row gone in the meantime fails the write.
void write_row(ScheduleDatabase& db, std::string_view statement, const std::vector<SqlValue>& values) {
    if (db.execute(statement, values) != 1)
        throw DatabaseError("the row no longer exists");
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

// The power times as kWriteDayPower writes them, in kHeaderColumns' order from H_PowerOn.
constexpr std::size_t kFirstPowerColumn = static_cast<std::size_t>(HeaderColumn::PowerOnHour);
RowTexts<4> power_texts(const PowerTimes& power) {
    return {format_item(power.on.hour), format_item(power.on.minute), format_item(power.off.hour),
            format_item(power.off.minute)};
}

// Every column of a task row but its step number's two (step, steptitle), in kWriteTask's order.
constexpr std::size_t kWrittenTaskColumns = kTaskColumns.size() - 2;
RowTexts<kWrittenTaskColumns> put_task(const std::string& week, const TaskValues& task, const ZoneRows& zones) {
    return {kAddressPiece,
            kTaskLengthPiece,
            kTaskControlPiece,
            week,
            day_name(week),
            format_item(task.time.hour),
            format_item(task.time.minute),
            format_item(task.time.second),
            StoredCode::text(task.media),
            StoredCode::text(task.track),
            StoredCode::text(task.mode),
            zone_text(task.zones, zones),
            play_time_text(task.time),
            task.remark,
            roombits_text(task.zones)};
}

// A whole task row for kNewTask: the columns put_task gives, with the step number's two between.
std::vector<SqlValue> new_task_values(const RowTexts<kWrittenTaskColumns>& columns, SqlValue step, SqlValue steptitle) {
    constexpr auto kStep = static_cast<std::ptrdiff_t>(TaskColumn::Step);
    std::vector<SqlValue> values(columns.begin(), columns.begin() + kStep);
    values.push_back(std::move(step));
    values.push_back(std::move(steptitle));
    values.insert(values.end(), columns.begin() + kStep, columns.end());
    return values;
}

// The new row goes in with a provisional step item (the renumbering that follows sets both forms),
// or with its final number in both forms when `numbered`.
RowKey insert_task(ScheduleDatabase& db, const std::string& week, const TaskValues& task, const ZoneRows& zones,
                   long long step, bool numbered = false) {
    db.execute(sql::kNewTask, new_task_values(put_task(week, task, zones), format_item(step),
                                              numbered ? SqlValue(std::to_string(step)) : SqlValue(nullptr)));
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
    struct Numbered {
        RowKey key;
        std::array<StoredText, 2> step; // step, steptitle
    };
    std::vector<Numbered> rows;
    {
        Statement r = db.select(sql::kDayStepsByTime, {week});
        const int step = r.field_index("step");
        const int steptitle = r.field_index("steptitle");
        while (r.step())
            rows.push_back({r.key(), {r.value_at(step), r.value_at(steptitle)}});
    }
    int counter = 1;
    for (const Numbered& row : rows) {
        const RowTexts<2> number{format_item(counter), std::to_string(counter)};
        if (!holds(row.step, number))
            write_row(db, sql::kWriteStep, bound(number, row.key));
        ++counter;
    }
}

void write_power_everywhere(ScheduleDatabase& db, const PowerTimes& power) {
    const RowTexts<4> texts = power_texts(power);
    for (const auto& day : kWeekdays) {
        const HeaderRecord h = existing_header(db, week_of(day.code));
        if (!holds(std::span<const StoredText>(h.columns).subspan(kFirstPowerColumn), texts))
            write_row(db, sql::kWriteDayPower, bound(texts, h.key));
    }
}

// Writes the day's header whole with its step count changed by `change`, and returns the count.
// An unreadable or negative count starts from 0, so that a damaged header is mended by the next
// ADD or DELETE; the count written never goes below 0.
long long write_header(ScheduleDatabase& db, const std::string& week, long long change, const PowerTimes& power) {
    const HeaderRecord h = existing_header(db, week);
    // A count that is not there at all (NULL) is no count to change.
    if (!h[HeaderColumn::AllSteps])
        throw DatabaseError("field AllSteps holds no value");
    const long long stored = std::max(0LL, h.step_count().value_or(0));
    const long long count = std::max(0LL, stored + change);
    const RowTexts<4> power_columns = power_texts(power);
    const RowTexts<8> texts{kAddressPiece,    kHeaderLengthPiece, kHeaderControlPiece, format_item(count),
                            power_columns[0], power_columns[1],   power_columns[2],    power_columns[3]};
    if (!holds(h.columns, texts))
        write_row(db, sql::kWriteDayHeader, bound(texts, h.key));
    return count;
}

// A day without a header row fails here.
void set_step_count(ScheduleDatabase& db, const std::string& week, const std::string& text) {
    const auto h = first_header(db, week);
    if (!h)
        throw DatabaseError("no current row");
    const RowTexts<1> texts{text};
    if (!holds(std::span<const StoredText>(h->columns).subspan(static_cast<std::size_t>(HeaderColumn::AllSteps)),
               texts))
        write_row(db, sql::kWriteStepCount, bound(texts, h->key));
}
} // namespace

ScheduleStore::ScheduleStore(ScheduleDatabase& db) : m_db(db) {}

std::optional<HeaderRecord> ScheduleStore::read_day_header(std::uint8_t day) {
    return first_header(m_db, week_of(day));
}

std::vector<TaskRecord> ScheduleStore::read_day_tasks(std::uint8_t day) {
    return read_tasks(m_db, sql::kDayTasksByStep, week_of(day), true);
}

std::vector<TaskRecord> ScheduleStore::read_day_listing(std::uint8_t day) {
    return read_tasks(m_db, sql::kDayListingByStep, week_of(day), false);
}

std::optional<TaskRecord> ScheduleStore::read_task(std::uint8_t day, RowKey key) {
    Statement r = m_db.select(sql::kTaskByKey, {key, week_of(day)});
    if (!r.step())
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
        const std::optional<TaskRecord> stored = read_task(day, key);
        if (!stored)
            throw DatabaseError("the task is not in the database");
        const RowTexts<kWrittenTaskColumns> texts = put_task(week, task, zones);
        // The stored columns before the step number and those after it.
        constexpr auto kStep = static_cast<std::size_t>(TaskColumn::Step);
        const std::span<const StoredText> columns(stored->columns);
        const std::span<const std::string> written(texts);
        if (!holds(columns.first(kStep), written.first(kStep)) ||
            !holds(columns.subspan(kStep + 2), written.subspan(kStep)))
            write_row(m_db, sql::kWriteTask, bound(texts, key));
    }
    renumber(m_db, week);
    tx.commit();
}

std::optional<RowKey> ScheduleStore::delete_tasks(std::uint8_t day, const std::vector<RowKey>& keys,
                                                  const PowerTimes& power, DatabaseFault* fault) {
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
    } catch (const DatabaseError& e) {
        if (fault)
            *fault = e.fault();
        // The transaction took every deletion back with it. A header or renumbering that fails
        // names no key of its own: the last one deleted stands for them.
        if (!failed)
            failed = keys.front();
    }
    return failed;
}

namespace {
// The source's rows are read whole before any is written, so that no select is read while its
// table changes; the rows to copy are exactly the ones stored, whatever the step count says.
std::vector<std::array<std::string, kTaskColumns.size()>> stored_rows(ScheduleDatabase& db, const std::string& week) {
    std::vector<std::array<std::string, kTaskColumns.size()>> rows;
    Statement r = db.select(sql::kDayTasksByStep, {week});
    while (r.step()) {
        auto& row = rows.emplace_back();
        for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
            row[i] = r.text(kTaskColumns[i]);
    }
    return rows;
}

// Adds copies of the source day's rows to the target day: the target's day code and name, every
// other column as stored. Returns how many were added.
using StoredRow = std::array<std::string, kTaskColumns.size()>;

// Adds copies of the rows to the target day: the target's day code and name, every other column
// as given. Returns the new rows' keys.
std::vector<RowKey> insert_copies(ScheduleDatabase& db, std::vector<StoredRow> rows, const std::string& target) {
    const std::string target_name = day_name(target);
    std::vector<RowKey> keys;
    for (auto& row : rows) {
        row[static_cast<std::size_t>(TaskColumn::Week)] = target;
        row[static_cast<std::size_t>(TaskColumn::WeekTitle)] = target_name;
        db.execute(sql::kNewTask, std::vector<SqlValue>(row.begin(), row.end()));
        keys.push_back(db.last_insert_key());
    }
    return keys;
}

long long copy_rows(ScheduleDatabase& db, const std::string& source, const std::string& target) {
    auto rows = stored_rows(db, source);
    const auto copied = static_cast<long long>(rows.size());
    insert_copies(db, std::move(rows), target);
    return copied;
}

// The days whose stored step count leaves no room for `adding` more tasks; an unreadable count
// counts as 0, as ADD counts it.
std::vector<std::uint8_t> days_without_room(ScheduleDatabase& db, const std::vector<std::uint8_t>& days,
                                            long long adding) {
    std::vector<std::uint8_t> full;
    for (const std::uint8_t day : days) {
        const HeaderRecord h = existing_header(db, week_of(day));
        if (std::max(0LL, h.step_count().value_or(0)) + adding > kMaxSteps)
            full.push_back(day);
    }
    return full;
}

std::vector<std::uint8_t> each_once(std::vector<std::uint8_t> days) {
    std::vector<std::uint8_t> once;
    for (const std::uint8_t day : days)
        if (std::find(once.begin(), once.end(), day) == once.end())
            once.push_back(day);
    return once;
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

DaysAdded ScheduleStore::add_task_to_days(const std::vector<std::uint8_t>& days, const TaskValues& task,
                                          const PowerTimes& power) {
    DaysAdded added;
    const std::vector<std::uint8_t> targets = each_once(days);
    Transaction tx(m_db);
    added.full_days = days_without_room(m_db, targets, 1);
    if (!added.full_days.empty())
        return added;
    for (const std::uint8_t day : targets)
        added.keys.push_back(add_task(day, task, power));
    tx.commit();
    return added;
}

DaysAdded ScheduleStore::merge_tasks(const std::vector<TaskRecord>& tasks, const std::vector<std::uint8_t>& targets) {
    DaysAdded added;
    const std::vector<std::uint8_t> days = each_once(targets);
    std::vector<StoredRow> rows;
    for (const TaskRecord& t : tasks) {
        StoredRow& row = rows.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i) {
            // A step number not given yet is the renumbering's to give.
            if (i == static_cast<std::size_t>(TaskColumn::StepTitle) && !t.columns[i])
                continue;
            if (!t.columns[i])
                throw DatabaseError("field " + std::string(kTaskColumns[i]) + " holds no value");
            row[i] = *t.columns[i];
        }
    }
    Transaction tx(m_db);
    added.full_days = days_without_room(m_db, days, static_cast<long long>(tasks.size()));
    if (!added.full_days.empty())
        return added;
    for (const std::uint8_t day : days) {
        const std::string week = week_of(day);
        const HeaderRecord h = existing_header(m_db, week);
        const long long count = std::max(0LL, h.step_count().value_or(0)) + static_cast<long long>(tasks.size());
        const std::vector<RowKey> keys = insert_copies(m_db, rows, week);
        added.keys.insert(added.keys.end(), keys.begin(), keys.end());
        set_step_count(m_db, week, format_item(count));
        renumber(m_db, week);
    }
    tx.commit();
    return added;
}
