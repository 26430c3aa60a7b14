/*
 * Builds the status line's sentences and decides whether a time of day falls in the power-on
 * window. The pieces nest: task_done joins the day's name, the task's time, the day's task count
 * and whatever warnings returns. The warnings code only words what its caller has put into
 * TaskWarnings and checks no times against the schedule itself.
 */
#include "schedule/EditStatus.h"

#include "protocol/Weekdays.h"

namespace {
int seconds_of(const TimeValue& t) {
    return (t.hour * 60 + t.minute) * 60 + t.second;
}

std::string hour_minute(const TimeValue& t) {
    return play_time_text(t).substr(0, 5);
}
} // namespace

bool inside_power_times(const TimeValue& t, const PowerTimes& power) {
    const int at = seconds_of(t);
    const int on = seconds_of(power.on);
    const int off = seconds_of(power.off);
    // Both ends count as on. With on 22:00 and off 06:00 the second test applies: 23:00 passes its
    // first half, 05:00 its second, and 12:00 neither.
    if (on < off)
        return at >= on && at <= off;
    if (on > off)
        return at >= on || at <= off;
    return false;
}

namespace status_text {

std::string tasks(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " task" : " tasks");
}

std::string days(const std::vector<std::uint8_t>& days) {
    std::string out;
    // A code find_weekday does not know is skipped and leaves no stray comma.
    for (const std::uint8_t code : days)
        if (const Weekday* day = find_weekday(code))
            out += (out.empty() ? "" : ", ") + std::string(day->name);
    return out;
}

std::string warnings(const TaskWarnings& w) {
    std::vector<std::string> parts;
    if (w.no_zone)
        parts.emplace_back("no zone is open");
    if (w.same_time_as)
        parts.push_back("task " + std::to_string(*w.same_time_as) + " has the same time");
    // Equal times must be tested first, or the next branch would print an empty span such as
    // "08:00-08:00".
    if (w.outside && w.outside->on == w.outside->off)
        parts.push_back("the day's power-on time equals its power-off time " + hour_minute(w.outside->on));
    else if (w.outside)
        parts.push_back("the controller is off then (power " + hour_minute(w.outside->on) + "-" +
                        hour_minute(w.outside->off) + ")");
    if (parts.empty())
        return {};
    std::string out = " Warning: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? "; " : "") + parts[i];
    return out + ".";
}

std::string task_done(std::uint8_t day, const TimeValue& t, const char* done, std::size_t day_tasks,
                      const TaskWarnings& w) {
    return days({day}) + ": task " + play_time_text(t) + " " + done + ", " + tasks(day_tasks) + warnings(w);
}

} // namespace status_text
