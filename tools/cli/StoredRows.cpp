/*
 * Reads a day's header and task rows through ScheduleStore and turns a missing or unusable value
 * into a CommandFailed that says where it is. The strict readers check the day code, read, and
 * check the rows before returning, so a caller gets complete rows or an exception. The power times
 * go the other way: they skip what cannot be read and keep a fallback.
 */
#include "StoredRows.h"

#include "CliArgs.h"
#include "CliText.h"
#include "protocol/Weekdays.h"
#include "store/ScheduleStore.h"

#include <optional>
#include <string>

namespace {

std::string day_label(std::uint8_t day) {
    const Weekday* d = find_weekday(day);
    return d ? std::string(d->name) : "day " + std::to_string(day);
}

void check_weekday(std::uint8_t day) {
    if (!find_weekday(day))
        throw CommandFailed("day " + std::to_string(day) + " is not a weekday");
}

[[noreturn]] void fail_null(const std::string& where, std::string_view column) {
    throw CommandFailed(where + ": column " + std::string(column) + " is empty (NULL)");
}

// How a task is named in a message: by its step number, or when that cannot be read by the step
// item the upload sends, or else by its place in the list.
std::string task_label(const TaskRecord& t, const std::string& day, std::size_t index) {
    if (const auto step = t.step())
        return day + " step " + std::to_string(*step);
    // Reached when steptitle gives no number. The step item is a separate column, so it can still
    // name the row, but only within 1 to kMaxSteps.
    if (const auto item = item_number(t[TaskColumn::Step]); item && *item >= 1 && *item <= kMaxSteps)
        return day + " step " + std::to_string(*item);
    // index counts from 0, so the first row reads "task 1".
    return day + " task " + std::to_string(index + 1) + " in step order";
}

void check_task(const TaskRecord& t, const std::string& where) {
    using C = TaskColumn;
    // Tested before the other columns, so that a steptitle that holds text but no number is quoted
    // in the message and not reported as NULL.
    if (!t.step()) {
        const StoredText& title = t[C::StepTitle];
        throw CommandFailed(where + ": column steptitle " +
                            (title ? quote(*title) + " is not a step number" : std::string("is empty (NULL)")));
    }
    if (const auto column = t.first_null({C::Address, C::Len, C::Control, C::Week, C::WeekTitle, C::Step, C::StepTitle,
                                          C::Hours, C::Minutes, C::Second, C::Media, C::Music, C::Mode, C::Zone,
                                          C::PlayTime, C::Remark, C::RoomBits}))
        fail_null(where, column_name(*column));
}

} // namespace

HeaderRecord read_day_header(ScheduleStore& store, std::uint8_t day) {
    check_weekday(day);
    const std::optional<HeaderRecord> header = store.read_day_header(day);
    if (!header)
        throw CommandFailed(day_label(day) + " has no day header");
    using C = HeaderColumn;
    // Only NULL is refused here. A step count that is no number passes, and run_days shows it as
    // stored.
    if (const auto column =
            header->first_null({C::AllSteps, C::PowerOnHour, C::PowerOnMinute, C::PowerOffHour, C::PowerOffMinute}))
        fail_null(day_label(day) + " day header", column_name(*column));
    return *header;
}

std::vector<TaskRecord> read_day_tasks(ScheduleStore& store, std::uint8_t day) {
    check_weekday(day);
    const std::string day_name = day_label(day);
    std::vector<TaskRecord> tasks = store.read_day_tasks(day);
    // The first bad row throws, so the rows after it are not examined.
    for (std::size_t index = 0; index < tasks.size(); ++index)
        check_task(tasks[index], task_label(tasks[index], day_name, index));
    return tasks;
}

// Called for the exceptions alone; the rows read are dropped. The header goes first, so its fault
// is the one reported when both are damaged.
void check_day(ScheduleStore& store, std::uint8_t day) {
    read_day_header(store, day);
    read_day_tasks(store, day);
}

PowerTimes day_power_times(ScheduleStore& store, std::uint8_t day) {
    PowerTimes power;
    // Monday is read first and the chosen day laid over it, each time on its own. With Monday
    // 07:30 to 22:00 and a day whose on time is unreadable and off time is 21:00, the result is
    // 07:30 to 21:00. A missing header changes nothing.
    for (const std::uint8_t shown : {kWeekdays[0].code, day})
        if (const auto header = store.read_day_header(shown)) {
            power.on = header->power_on().value_or(power.on);
            power.off = header->power_off().value_or(power.off);
        }
    return power;
}

std::set<int> open_zones(const TaskRecord& task) {
    std::set<int> zones;
    const std::vector<ZoneFlag> flags = task.zone_flags();
    // Flag 0 belongs to zone 1, so flags open, closed, open give {1, 3}.
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == ZoneFlag::Open)
            zones.insert(static_cast<int>(i) + 1);
    return zones;
}
