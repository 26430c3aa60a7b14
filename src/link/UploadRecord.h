#pragma once
// The upload record: one entry per upload session, window or command line, appended as one line
// of JSON to a file of its own in the program directory. An entry holds when the session started
// and ended, its port and device, the days whose header went out with the SHA-256 of exactly the
// frame bytes sent for each (day header, tasks, end of day, in order), and the outcome text.
// Appends take an exclusive lock on the file and write each line whole, so sessions appending at
// once, in one process or several, neither interleave nor lose entries.
// Threading: the file functions are safe from any thread; an UploadRecorder belongs to one session
// at a time.

#include "link/UploadOutcome.h"
#include "protocol/DeviceCommands.h"
#include "services/Services.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "<program dir>/upload-record.jsonl".
std::string upload_record_path(const std::string& program_dir);

// Where a day that went out came from: the programme it was read from and the date it was sent
// for (a due upload sends each weekday slot the day of the date it plays next). Both empty when
// not known; entries written before programmes existed have neither.
struct DayOrigin {
    std::string programme;
    std::string date; // "2027-02-17"
    bool operator==(const DayOrigin&) const = default;
};

struct RecordedDay {
    std::uint8_t day = 0; // 1 (Monday) .. 7
    std::string sha256;   // 64 lower-case hex digits
    DayOrigin origin = {};
    // The controller answered the day's busy query and every frame of the day went out, end of
    // day included: the controller holds the day even when the session failed on a later one.
    // Kept in an entry only for a session that did not complete, so completed entries keep their form.
    bool received = false;
    bool operator==(const RecordedDay&) const = default;
};

struct UploadEntry {
    std::string started; // ISO 8601 with the UTC offset, e.g. "2026-12-16T14:02:05+00:00"
    std::string ended;
    std::string port;   // "COM1"
    std::string device; // "/dev/ttyUSB0"
    std::vector<RecordedDay> days;
    std::string outcome; // the outcome's text (outcome_record_text), kept as it was read
    bool operator==(const UploadEntry&) const = default;

    // Whether the session ended with "Upload Completed!": then the controller holds all its days.
    bool completed() const;
    // Whether the controller holds the day from this session: every day of a completed session, and
    // each day a failed session got through whole.
    bool holds(std::uint8_t day) const;
    // The digest recorded for the day; nullopt when the day was not sent.
    std::optional<std::string> digest(std::uint8_t day) const;
    // The recorded day; nullptr when the day was not sent.
    const RecordedDay* day(std::uint8_t day) const;
};

// The `outcome` text an entry keeps for a session's outcome: the words the operator was told, as
// every entry has stored them ("Upload Completed!" and so on); empty for None.
std::string_view outcome_record_text(UploadOutcome outcome);

// One line of JSON without its line feed, and back; nullopt for a line that is not an entry.
std::string entry_json(const UploadEntry& entry);
std::optional<UploadEntry> parse_entry(std::string_view line);

// "2026-12-16 14:02" in local time for a recorded time; the text itself when it does not read.
std::string shown_time(const std::string& recorded);
// The time now as entries record it.
std::string record_time_now();
// SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256_hex(const Bytes& bytes);

// What reading the record found. A missing file is an empty record.
struct RecordContents {
    std::vector<UploadEntry> entries; // in the order they were appended
    int unreadable_lines = 0;         // lines that are no entry (a torn write, an edit by hand)
    std::string error;                // why the file could not be read at all; empty when it could
};
RecordContents read_upload_record(const std::string& path);
// Calls back with each line of the record's text that is not empty, and its byte offset, in order.
void for_each_line(std::string_view text, const std::function<void(std::size_t, std::string_view)>& line);

// Appends the entry as one line, and brings the index of the latest uploads (LatestUploads.h) up
// to date. A new record is readable by its owner alone. Returns an empty text when it was written, else why not.
std::string append_upload_entry(const std::string& path, const UploadEntry& entry);

// Records the sessions of one port: the session tells it when it starts, which day's frames go out,
// and how it ends; the entry is appended at the end. A record that cannot be written changes
// nothing of the upload: the problem is shown once in the recorder's life, through messages.
class UploadRecorder {
public:
    // What the operator is told, once, when an entry could not be written.
    static std::string not_written_text(const std::string& problem);

    UploadRecorder(std::string record_path, std::string port, std::string device, MessageService& messages);

    void session_started();
    // Where each day of the sessions from now on comes from; a day not named has `otherwise`.
    void set_day_origins(std::map<std::uint8_t, DayOrigin> origins, DayOrigin otherwise = {});
    // The frames from now on until the next day belong to this day.
    void day_started(std::uint8_t day);
    // The day that was started went out whole and the controller answered it.
    void day_received();
    void frame_sent(const Bytes& frame);
    // Appends the entry of the session; false when it could not be written.
    bool session_ended(UploadOutcome outcome);

    // Runs after each entry has been appended (on the session's thread), e.g. to show it.
    void set_after_append(std::function<void()> after) { m_after_append = std::move(after); }

    const std::string& record_path() const { return m_path; }
    // Why the last entry could not be written; empty when it was.
    std::string problem() const;

private:
    void close_day();

    const std::string m_path;
    const std::string m_port;
    const std::string m_device;
    MessageService& m_messages;
    std::function<void()> m_after_append;
    mutable std::mutex m_mutex;
    UploadEntry m_entry;
    std::optional<std::uint8_t> m_day;
    bool m_day_received = false;
    Bytes m_day_bytes;
    std::map<std::uint8_t, DayOrigin> m_origins;
    DayOrigin m_origin_otherwise;
    std::string m_problem;
    bool m_reported = false;
};
