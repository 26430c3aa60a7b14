#pragma once
// A day's stored rows as the commands read them, value by value. A value that does not read as
// the program stores it - NULL, or a step number that is no whole number - fails the command with
// CommandFailed naming the day, the task's step and the column ("THURSDAY step 3: column remark is
// empty (NULL)"), before the command changes anything: a damaged file gives a message, never a
// crash or a task list cut short.
// Threading: the thread that owns the database connection.

#include <cstdint>
#include <string>
#include <vector>

class ScheduleDatabase;

struct StoredHeader {
    std::string all_steps;
    std::string power_on_hour, power_on_minute;
    std::string power_off_hour, power_off_minute;
};

struct StoredTask {
    long long key = 0; // the row key, which the renumbering leaves as it is
    int step = 0;      // steptitle
    std::string play_time, media, mode, music, remark, roombits;
};

// The day's header row (day code 1..7): the step count and power items. Fails when the day has
// no header or one of them is NULL.
StoredHeader read_day_header(ScheduleDatabase& db, std::uint8_t day);

// The day's tasks in the task list's order (by step number); every column of each is checked.
std::vector<StoredTask> read_day_tasks(ScheduleDatabase& db, std::uint8_t day);

// Both of the above, for a command about to show or change the day.
void check_day(ScheduleDatabase& db, std::uint8_t day);
