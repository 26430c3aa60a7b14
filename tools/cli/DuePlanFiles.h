#pragma once
// The due computation's plan as the command line reads it from the program directory.
// Threading: the thread that runs the command.

#include "Commands.h"
#include "link/DueSlots.h"

#include <memory>

class ScheduleDatabase;

// The plan of the program directory; `working` is the working schedule's open connection, which
// must outlive the plan.
std::unique_ptr<DuePlan> make_due_plan(const CliContext& ctx, ScheduleDatabase& working);
