#pragma once
// Whether each day differs from what a device last received: the digest of the frames the day
// would send now against the digest recorded for it by the last completed upload session to that
// device that sent it. A failed session proves nothing about what the device holds and is passed
// over. The digests are the upload record's: SHA-256 of the day's frame bytes from its day header
// to its end of day.
// Threading: as the database given (one thread at a time).

#include "link/DayFrames.h"
#include "link/LatestUploads.h"
#include "link/UploadRecord.h"
#include "store/ScheduleDatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The frames an upload session sends for the day when the controller answers throughout: day
// header, one task frame per announced step, end of day. A step without a task that can be sent
// ends the list there, as it ends the session's day. nullopt when the day header cannot be read.
std::optional<std::vector<Bytes>> day_frames_now(ScheduleDatabase& db, std::uint8_t day);
// SHA-256 of the day's frames in the order they go out, as the upload record keeps it.
std::string frames_digest(const DayFrames& frames);
// SHA-256 of those frames' bytes in order; nullopt when the header cannot be read.
std::optional<std::string> day_digest_now(ScheduleDatabase& db, std::uint8_t day);

enum class DayState { Unchanged, Changed, NeverUploaded };

struct DayChange {
    std::uint8_t day = 0;
    DayState state = DayState::NeverUploaded;
    std::optional<UploadEntry> last; // the last completed upload of the day to the device
};

// The seven days, Monday first, against what the record says the device last received.
std::vector<DayChange> day_changes(ScheduleDatabase& db, const DeviceUploads& uploads);

// "changed since the upload of 2026-12-16 14:02 to /dev/ttyUSB0", "never uploaded to this device"
// or "unchanged".
std::string change_text(const DayChange& change);

// The day changes for the device from the record file. record_problem says why the record could
// not be read (every day then counts as never uploaded); lines that are no entry are passed over.
struct RecordedChanges {
    std::vector<DayChange> days;
    std::string record_problem;
};
RecordedChanges record_day_changes(ScheduleDatabase& db, const std::string& record_path, const std::string& device);
