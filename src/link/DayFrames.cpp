#include "link/DayFrames.h"

#include "store/DatabaseError.h"
#include "store/FrameRecords.h"
#include "store/ScheduleStore.h"

#include <algorithm>

std::optional<TaskBytes> DaySchedule::task(int step) const {
    for (const auto& [task_step, bytes] : tasks)
        if (task_step == step)
            return bytes;
    return std::nullopt;
}

std::optional<DaySchedule> read_day_schedule(ScheduleDatabase& db, std::uint8_t day_code) {
    ScheduleStore store(db);
    std::optional<HeaderRecord> header;
    try {
        header = store.read_day_header(day_code);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
    const std::optional<DayHeaderBytes> header_bytes = header ? header_frame_bytes(*header) : std::nullopt;
    if (!header_bytes)
        return std::nullopt;
    DaySchedule schedule{*header_bytes, 0, {}};
    // A count that does not convert sends no task: the header said 0 steps for it as well. The
    // header carries the count in one byte, and no day holds more.
    schedule.step_count = static_cast<int>(std::clamp(header->step_count().value_or(0), 0LL, 255LL));
    try {
        for (const TaskRecord& record : store.read_day_tasks(day_code))
            if (const auto step = record.step()) {
                const std::optional<TaskBytes> bytes = task_frame_bytes(record);
                schedule.tasks.emplace_back(*step, bytes);
            }
    } catch (const DatabaseError&) {
        // The header still goes out; the first step then finds no task and fails the day, as
        // when its row cannot be read.
        schedule.tasks.clear();
    }
    return schedule;
}

DayFrames day_frames(std::uint8_t day_code, const DaySchedule& schedule) {
    DayFrames frames{day_header_frame(day_code, schedule.header), {}, schedule.step_count, end_of_day_frame()};
    for (int step = 1; step <= schedule.step_count; ++step) {
        const std::optional<TaskBytes> task = schedule.task(step);
        if (!task)
            break;
        frames.tasks.push_back(task_frame(day_code, *task));
    }
    return frames;
}

std::optional<DayFrames> read_day_frames(ScheduleDatabase& db, std::uint8_t day_code) {
    const std::optional<DaySchedule> schedule = read_day_schedule(db, day_code);
    if (!schedule)
        return std::nullopt;
    return day_frames(day_code, *schedule);
}

std::vector<Bytes> DayFrames::in_order() const {
    std::vector<Bytes> out{header};
    out.insert(out.end(), tasks.begin(), tasks.end());
    if (complete())
        out.push_back(end_of_day);
    return out;
}
