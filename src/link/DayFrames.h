#pragma once
// What an upload sends for one day, read from the stored rows once: the day header, one task frame
// per step the header announces, and the end of day. The upload session sends exactly these
// frames, and "changed since the last upload" hashes exactly these, so the two cannot drift.
// Threading: as the database given (one thread at a time).

#include "protocol/DeviceCommands.h"
#include "store/ScheduleDatabase.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The day's header and tasks as frame bytes: the number of task frames the header announces, and
// each stored task's step with its frame bytes (nullopt for a row that cannot be read).
struct DaySchedule {
    DayHeaderBytes header;
    int step_count = 0;
    std::vector<std::pair<int, std::optional<TaskBytes>>> tasks;

    // The first stored task of that step (in stored order); nullopt when there is none or it
    // cannot be read.
    std::optional<TaskBytes> task(int step) const;
};

// The day's header and tasks as frame bytes; nullopt when the header cannot be read (the query
// fails, finds no row, or a value is NULL or holds no item).
std::optional<DaySchedule> read_day_schedule(ScheduleDatabase& db, std::uint8_t day_code);

// The frames of a day while the controller answers throughout. A step without a task that can be
// sent ends the tasks there: the day is then incomplete, and a session fails it at that step.
struct DayFrames {
    Bytes header;
    std::vector<Bytes> tasks;
    int announced_steps = 0;
    Bytes end_of_day;

    bool complete() const { return static_cast<int>(tasks.size()) == announced_steps; }
    // Header, tasks, and the end of day when the day is complete: what goes out, in order.
    std::vector<Bytes> in_order() const;
};

DayFrames day_frames(std::uint8_t day_code, const DaySchedule& schedule);
// nullopt when the day header cannot be read.
std::optional<DayFrames> read_day_frames(ScheduleDatabase& db, std::uint8_t day_code);
