#pragma once
// What every part of the schedule editor holds a task's fields to: the remark's length and how
// names compare.
// Pure data and functions; safe from any thread.

#include "protocol/Weekdays.h"
#include "store/ScheduleTypes.h"

#include <string_view>

// The longest remark the REMARK field takes, in characters (Unicode code points): what two lines
// of the field hold, more than the task list's REMARK column shows. Typed, given on the command
// line or imported, a remark is held to it; one stored longer by another program stays as it is.
inline constexpr int kMaxRemarkLength = 100;

// Names compared as the database compares them: ASCII letters without regard to case.
bool equal_nocase(std::string_view a, std::string_view b);
