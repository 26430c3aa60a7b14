#pragma once
// The due computation's plan from the programme library beside the working schedule: the
// calendar names each date's programme (the working schedule where it names none), and each
// programme's days are read from its own file, each opened once. A calendar or programme that
// cannot be read is a problem of the slots that need it, never a silent fall back to another.
// Threading: one thread at a time.

#include "due/DueSlots.h"

#include <map>
#include <memory>
#include <string>

class ScheduleDatabase;

// working_path: the working schedule, whose directory holds the library. `open` is an open
// connection to the file at open_path (the schedule the caller edits), used for that programme's
// days instead of a connection of the plan's own; it must outlive the plan.
std::unique_ptr<DuePlan> make_calendar_due_plan(const std::string& working_path, const std::string& password,
                                                ScheduleDatabase& open, const std::string& open_path);
