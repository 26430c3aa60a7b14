#pragma once
// The texts of the window's status line: what an edit did, and what is odd about a task just
// added or modified (no zone open, another task at the same time, a time the power times leave
// the controller switched off). The command line says the same.
// Pure functions; safe from any thread.

#include "store/ScheduleTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether the controller is on at that time: from power-on to power-off, across midnight when
// power-off comes first. Equal times leave it off all day.
bool inside_power_times(const TimeValue& t, const PowerTimes& power);

struct TaskWarnings {
    bool no_zone = false;
    std::optional<int> same_time_as;   // the step number of another task of the day at that time
    std::optional<PowerTimes> outside; // the power times the task lies outside
};

namespace status_text {
// "1 task", "15 tasks".
std::string tasks(std::size_t count);
// "MONDAY, TUESDAY, FRIDAY".
std::string days(const std::vector<std::uint8_t>& days);
// "" when there is nothing to warn of, else " Warning: no zone is open; ...".
std::string warnings(const TaskWarnings& w);
// "MONDAY: task 08:45:00 added, 15 tasks", with the warnings after it.
std::string task_done(std::uint8_t day, const TimeValue& t, const char* done, std::size_t day_tasks,
                      const TaskWarnings& w = {});
} // namespace status_text
