/*
 * Builds a day's frames from the database as they would go out now, hashes them, and compares the
 * digest with the one in the device's last recorded upload of that day. record_day_changes reads
 * the record file and hands the device's part to day_changes, which judges the weekdays one by
 * one.
 */
#include "link/DayChanges.h"

#include "link/DayFrames.h"
#include "protocol/Weekdays.h"

std::optional<std::vector<Bytes>> day_frames_now(ScheduleDatabase& db, std::uint8_t day) {
    const std::optional<DayFrames> frames = read_day_frames(db, day);
    if (!frames)
        return std::nullopt;
    return frames->in_order();
}

std::string frames_digest(const DayFrames& frames) {
    Bytes all;
    for (const Bytes& frame : frames.in_order())
        all.insert(all.end(), frame.begin(), frame.end());
    return sha256_hex(all);
}

std::optional<std::string> day_digest_now(ScheduleDatabase& db, std::uint8_t day) {
    const std::optional<DayFrames> frames = read_day_frames(db, day);
    if (!frames)
        return std::nullopt;
    return frames_digest(*frames);
}

std::vector<DayChange> day_changes(ScheduleDatabase& db, const DeviceUploads& uploads) {
    std::vector<DayChange> changes;
    for (const Weekday& day : kWeekdays) {
        // Day codes start at 1 and the array at 0, so Wednesday, code 3, takes days[2]. Without an
        // entry there the state stays NeverUploaded.
        DayChange change{day.code, DayState::NeverUploaded, uploads.days[day.code - 1]};
        // A day that cannot be read now is not known to be what was sent.
        if (change.last)
            change.state =
                day_digest_now(db, day.code) == change.last->digest(day.code) ? DayState::Unchanged : DayState::Changed;
        changes.push_back(std::move(change));
    }
    return changes;
}

std::string change_text(const DayChange& change) {
    switch (change.state) {
    case DayState::Unchanged:
        return "unchanged";
    case DayState::Changed:
        // change.last can be read without a check because day_changes gives Changed only to a day
        // that has an entry.
        return "changed since the upload of " + shown_time(change.last->started) + " to " + change.last->device;
    case DayState::NeverUploaded:
        break;
    }
    return "never uploaded to this device";
}

RecordedChanges record_day_changes(ScheduleDatabase& db, const std::string& record_path, const std::string& device) {
    const LatestUploads latest = read_latest_uploads(record_path);
    return {day_changes(db, latest.of(device)), latest.error};
}
