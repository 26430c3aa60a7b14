#pragma once
// A day's stored rows as the commands read them, checked value by value. A value that does not read
// as the program stores it - NULL, or a step number that is no whole number - fails the command with
// CommandFailed naming the day, the task's step and the column ("THURSDAY step 3: column remark is
// empty (NULL)"), before the command changes anything: a damaged file gives a message, never a
// crash or a task list cut short.
// Threading: the thread that owns the database connection.

#include "store/ScheduleTypes.h"

#include <cstdint>
#include <set>
#include <vector>

class ScheduleStore;

// The day's header row (day code 1..7). Fails when the day has no header or its step count or one
// of its power items is NULL.
HeaderRecord read_day_header(ScheduleStore& store, std::uint8_t day);

// The day's tasks in the task list's order (by step number); every column of each is checked, and
// each has a step number (TaskRecord::step).
std::vector<TaskRecord> read_day_tasks(ScheduleStore& store, std::uint8_t day);

// Both of the above, for a command about to show or change the day.
void check_day(ScheduleStore& store, std::uint8_t day);

// The power times a day's header holds, as the window shows them after the day has been chosen: a
// time that does not read stays what the window showed before (Monday's, or else 00:00).
PowerTimes day_power_times(ScheduleStore& store, std::uint8_t day);

// The zones the task's stored flags open, numbered from 1 in zone order.
std::set<int> open_zones(const TaskRecord& task);
