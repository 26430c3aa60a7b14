#pragma once
// What the upload record says each device last received: per device, the last session to it that
// got each day through whole (every day of a completed session; of a failed one, the days it got
// through before it failed). A day a failed session did not get through proves nothing about what
// the device holds and is passed over, but the session's device is listed.
// The answer is read through a small index beside the record (upload_index_path) naming the byte
// offset of each of those entries, and the record's size, inode and times it was made for: reading
// it costs the same however long the record has grown. Appends bring the index up to date under
// the record's lock. An index that does not match the record (missing, damaged, or left behind by
// a change to the record made without it, such as an edit by hand) is never used: the record is
// then read whole, and the index made afresh unless a session is appending at that moment.
// Threading: safe from any thread.

#include "link/UploadRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

struct DeviceUploads {
    std::string device;
    std::array<std::optional<UploadEntry>, 7> days; // Monday first; empty: the day never reached the device
    bool operator==(const DeviceUploads&) const = default;
};

struct LatestUploads {
    std::vector<DeviceUploads> devices; // in the order they first appear in the record
    int unreadable_lines = 0;           // lines of the record that are no entry
    std::string error;                  // why the record could not be read; empty when it could
    bool operator==(const LatestUploads&) const = default;
    // The uploads to the device; every day empty for a device the record does not know.
    DeviceUploads of(const std::string& device) const;
};

// "<record path without .jsonl>.index", e.g. "<program dir>/upload-record.index".
std::string upload_index_path(const std::string& record_path);

// A missing record is an empty one.
LatestUploads read_latest_uploads(const std::string& record_path);

// For append_upload_entry, holding the record's lock on fd: the entry has just been written at
// offset, and before is the record as it was found before the write. A failure to update the index
// changes nothing of the append: the next reader finds it stale and reads the record whole.
void index_appended_entry(const std::string& record_path, int fd, const struct stat& before, std::int64_t offset,
                          const UploadEntry& entry);
