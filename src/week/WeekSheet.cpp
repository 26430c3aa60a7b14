/*
 * Reads a schedule database into a WeekSheet of finished texts, so that a painter needs neither
 * the store nor the code tables. The lookup tables come first, then each day's header and rows,
 * and last the upload marks, which need a source. A database error is caught where it occurs and
 * becomes a line in the day's unreadable list or its upload text, so one bad part does not stop
 * the rest. The small text functions are shared by the reading code and by callers that label a
 * sheet.
 */
#include "week/WeekSheet.h"

#include "link/DayChanges.h"
#include "protocol/Weekdays.h"
#include "store/DatabaseError.h"
#include "store/ScheduleStore.h"

#include <QDateTime>

namespace {

int seconds_of(const TimeValue& t) {
    return t.hour * 3600 + t.minute * 60 + t.second;
}

// Text that holds no number gives an empty track and does not make the whole task unreadable.
std::string decimal_of(const StoredText& item) {
    const auto v = item_number(item);
    return v ? std::to_string(*v) : std::string();
}

// The task as its block shows it; nullopt when a column it shows cannot be read.
std::optional<WeekTask> week_task(const TaskRecord& t, const LookupTables& tables) {
    using C = TaskColumn;
    const auto time = t.time();
    const auto step = t.step();
    // The remark is dereferenced and the other columns are looked up or converted below, so a null
    // in one of them gives up the row before that.
    if (!time || !step || t.first_null({C::Media, C::Mode, C::Music, C::Remark, C::RoomBits}))
        return std::nullopt;
    WeekTask task;
    task.key = t.key;
    task.step = *step;
    task.time = *time;
    task.media = tables.media_name(t[C::Media]);
    if (task.media != "close" && task.media != "AUX") {
        task.mode = tables.mode_name(t[C::Mode]);
        task.track = decimal_of(t[C::Music]);
    }
    ZoneBits zones;
    // Flag i belongs to zone i + 1. A flag other than Open counts as closed.
    const std::vector<ZoneFlag> flags = t.zone_flags();
    for (std::size_t i = 0; i < flags.size(); ++i)
        zones.set(i, flags[i] == ZoneFlag::Open);
    task.zones = zone_ranges(zones);
    task.remark = *t[C::Remark];
    return task;
}

void read_day(ScheduleStore& store, const LookupTables& tables, WeekDay& day) {
    const std::string title = day_title(day.day);
    try {
        if (const auto header = store.read_day_header(day.day)) {
            day.power_on = header->power_on();
            day.power_off = header->power_off();
        }
    } catch (const DatabaseError&) {
    }
    // Reached with a time missing whether the header was absent, could not be read or held a bad
    // value; all three give this one message.
    if (!day.power_on || !day.power_off)
        day.unreadable.push_back("the power times of " + title + " could not be read");
    std::vector<TaskRecord> rows;
    try {
        rows = store.read_day_tasks(day.day);
    } catch (const DatabaseError&) {
        // The power times read above stay in the day, so it can still be shown without its tasks.
        day.unreadable.push_back("the tasks of " + title + " could not be read");
        return;
    }
    // The number reported is the row's place in the list, as its stored step may be the very value
    // that cannot be read.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (auto task = week_task(rows[i], tables))
            day.tasks.push_back(std::move(*task));
        else
            day.unreadable.push_back("task " + std::to_string(i + 1) + " of " + title + " could not be read");
    }
}

// Unchanged and Changed read change.last, so it must be set for those two states.
std::string upload_text(const DayChange& change) {
    switch (change.state) {
    case DayState::Unchanged:
        return "on the controller since " + shown_time(change.last->started);
    case DayState::Changed:
        return "changed since the last upload (" + shown_time(change.last->started) + ")";
    case DayState::NeverUploaded:
        break;
    }
    return "never uploaded to this device";
}

} // namespace

bool WeekDay::outside_power(const TimeValue& t) const {
    if (!power_on || !power_off)
        return false;
    const int on = seconds_of(*power_on);
    const int off = seconds_of(*power_off);
    const int at = seconds_of(t);
    // Both ends count as inside: with 06:30 to 22:00, a task at 22:00:00 plays and one at 22:00:01
    // is outside. With 22:00 to 02:00 the day runs over midnight, and just the gap between the two
    // is outside, such as 03:00.
    return on <= off ? at < on || at > off : at < on && at > off;
}

std::string zone_ranges(const ZoneBits& zones) {
    std::string out;
    // Each pass takes one run of open zones, from z to end, both counted from 0. Zones 1 to 4 and
    // 7 give z = 0 and end = 3, then z = 6 and end = 6, hence "1–4, 7". A run of two is written as
    // "1, 2".
    for (int z = 0; z < kZoneCount;) {
        if (!zones.test(static_cast<std::size_t>(z))) {
            ++z;
            continue;
        }
        int end = z;
        while (end + 1 < kZoneCount && zones.test(static_cast<std::size_t>(end + 1)))
            ++end;
        if (!out.empty())
            out += ", ";
        out += std::to_string(z + 1);
        if (end - z >= 2)
            out += "\u2013" + std::to_string(end + 1);
        else if (end > z)
            out += ", " + std::to_string(end + 1);
        z = end + 1;
    }
    return out;
}

std::string programme_title(const std::string& programme) {
    return "Weekly programme \u2013 " + programme;
}

void label_week(WeekSheet& sheet, const QDate& monday) {
    const auto text = [](const QDate& d, const char* format) {
        return d.toString(QString::fromLatin1(format)).toStdString();
    };
    sheet.subtitle = "Week of " + text(monday, "d MMMM yyyy") + " to " + text(monday.addDays(6), "d MMMM yyyy");
    for (std::size_t d = 0; d < sheet.days.size(); ++d)
        sheet.days[d].label = text(monday.addDays(static_cast<qint64>(d)), "yyyy-MM-dd");
}

std::string day_title(std::uint8_t day) {
    const Weekday* d = find_weekday(day);
    if (!d)
        return "day " + std::to_string(day);
    std::string title(d->name);
    // The stored names are capitals A to Z, which this shift relies on: "MONDAY" keeps its M and
    // becomes "Monday".
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(title[i] - 'A' + 'a');
    return title;
}

WeekSheet read_week_sheet(ScheduleDatabase& db, const std::string& file, const std::string& programme,
                          const std::optional<UploadSource>& uploads) {
    WeekSheet sheet;
    sheet.file = file;
    sheet.programme = programme;
    if (sheet.programme.empty()) {
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // taken. A dot at the start is kept: ".week" stays, while "normal.week.db" becomes
        // "normal.week".
        sheet.programme = file.substr(file.find_last_of('/') + 1);
        if (const auto dot = sheet.programme.find_last_of('.'); dot != std::string::npos && dot > 0)
            sheet.programme.erase(dot);
    }
    sheet.title = programme_title(sheet.programme);
    sheet.printed = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    ScheduleStore store(db);
    LookupTables tables;
    try {
        tables = store.lookup_tables();
    } catch (const DatabaseError&) {
        // Codes then show as they are stored.
    }
    for (std::size_t i = 0; i < sheet.days.size(); ++i) {
        WeekDay& day = sheet.days[i];
        day.day = kWeekdays[i].code;
        day.name = std::string(kWeekdays[i].name);
        read_day(store, tables, day);
    }
    // Without a source the device and the upload texts stay empty.
    if (!uploads)
        return sheet;
    sheet.device = uploads->device;
    RecordedChanges changes;
    try {
        changes = record_day_changes(db, uploads->record_path, uploads->device);
    } catch (const DatabaseError&) {
        changes.record_problem = "the schedule could not be read to compare it";
    }
    // A problem with the record applies to the week as a whole, so it replaces the text of each
    // day.
    for (std::size_t i = 0; i < sheet.days.size() && i < changes.days.size(); ++i)
        sheet.days[i].upload = changes.record_problem.empty()
                                   ? upload_text(changes.days[i])
                                   : "the upload record cannot be read: " + changes.record_problem;
    return sheet;
}
