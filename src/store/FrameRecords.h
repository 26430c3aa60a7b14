#pragma once
// What a stored day header and a stored task send to the controller: their frame bytes.
// Pure functions; safe from any thread.

#include "protocol/DeviceCommands.h"
#include "store/ScheduleTypes.h"

#include <optional>

// The header's step count and power items as frame bytes. nullopt when one of them is NULL or does
// not start with an item: a frame built from it would announce a day that is not there.
std::optional<DayHeaderBytes> header_frame_bytes(const HeaderRecord& header);

// The task's step, time, codes and three zone items as frame bytes; nullopt when one of them is
// NULL or does not hold its items.
std::optional<TaskBytes> task_frame_bytes(const TaskRecord& task);
