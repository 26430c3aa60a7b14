/*
 * Keeps a log of upload sessions as lines of JSON, and reads it back. UploadRecorder gathers one
 * session under its mutex: session_started clears the entry, day_started closes the day before and
 * opens the next, frame_sent collects that day's bytes, and session_ended closes the last day and
 * appends the entry. append_upload_entry writes under a file lock and then passes the entry's
 * position to the index of latest uploads. Reading goes line by line through parse_entry, so one
 * damaged line costs no other entry.
 */
#include "link/UploadRecord.h"

#include "link/LatestUploads.h"
#include "link/RecordFile.h"
#include "protocol/Weekdays.h"
#include "settings/LogCategories.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Whether the file's last byte ends a line: a write that broke off must not glue the next entry
// to its torn line. The descriptor must be open for reading too.
bool ends_with_line_feed(int fd, const struct stat& st) {
    // An empty file has no torn line, and the offset st_size - 1 below would be negative.
    if (st.st_size == 0)
        return true;
    char last = '\n';
    // pread leaves the file position alone. If the byte cannot be read the line counts as ended,
    // and no extra line feed is written.
    return ::pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n';
}

} // namespace

std::string upload_record_path(const std::string& program_dir) {
    return program_dir + "/upload-record.jsonl";
}

// These texts are stored in the file and completed() compares against them, so with a changed
// wording the entries already written would no longer count as completed.
std::string_view outcome_record_text(UploadOutcome outcome) {
    switch (outcome) {
    case UploadOutcome::Completed:
        return "Upload Completed!";
    case UploadOutcome::Failed:
        return "Download failed, please re-download!";
    case UploadOutcome::MachineBusy:
        return "The machine is busy, please try again later!";
    case UploadOutcome::None:
        break;
    }
    return {};
}

bool UploadEntry::completed() const {
    return outcome == outcome_record_text(UploadOutcome::Completed);
}

bool UploadEntry::holds(std::uint8_t code) const {
    const RecordedDay* d = day(code);
    // A completed entry is written without its received flags, so the flag alone would miss its
    // days; completed() vouches for them.
    return d && (completed() || d->received);
}

// The pointer leads into days and holds until that vector changes or the entry goes away.
const RecordedDay* UploadEntry::day(std::uint8_t code) const {
    for (const RecordedDay& d : days)
        if (d.day == code)
            return &d;
    return nullptr;
}

std::optional<std::string> UploadEntry::digest(std::uint8_t code) const {
    if (const RecordedDay* d = day(code))
        return d->sha256;
    return std::nullopt;
}

std::string entry_json(const UploadEntry& e) {
    QJsonArray days;
    for (const RecordedDay& d : e.days) {
        const Weekday* day = find_weekday(d.day);
        QJsonObject o{{"day", day ? QString::fromUtf8(day->name.data(), day->name.size()) : QString()},
                      {"sha256", qs(d.sha256)}};
        // Only days with an origin carry one, so entries without keep their form.
        if (!d.origin.programme.empty())
            o.insert("programme", qs(d.origin.programme));
        if (!d.origin.date.empty())
            o.insert("date", qs(d.origin.date));
        // Left out of completed entries, where holds() does not need it; parse_entry reads a
        // missing flag as false.
        if (d.received && !e.completed())
            o.insert("received", true);
        days.append(o);
    }
    const QJsonObject o{{"started", qs(e.started)}, {"ended", qs(e.ended)}, {"port", qs(e.port)},
                        {"device", qs(e.device)},   {"days", days},         {"outcome", qs(e.outcome)}};
    // The compact form has no line breaks, and JSON escapes those inside strings, so an entry
    // stays on one line as the file's format requires.
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<UploadEntry> parse_entry(std::string_view line) {
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // The five texts must be present as strings but may be empty; a missing key is not a string
    // either and rejects the line.
    for (const char* key : {"started", "ended", "port", "device", "outcome"})
        if (!o.value(key).isString())
            return std::nullopt;
    if (!o.value("days").isArray())
        return std::nullopt;
    UploadEntry e{o.value("started").toString().toStdString(),
                  o.value("ended").toString().toStdString(),
                  o.value("port").toString().toStdString(),
                  o.value("device").toString().toStdString(),
                  {},
                  o.value("outcome").toString().toStdString()};
    for (const QJsonValue& v : o.value("days").toArray()) {
        const QJsonObject d = v.toObject();
        const Weekday* day = find_weekday_named(d.value("day").toString().toStdString());
        const QString digest = d.value("sha256").toString();
        // One day with an unknown name or a digest of the wrong length rejects the whole entry, so
        // a caller does not get an entry with days left out. The digest's length is checked, not
        // its characters.
        if (!day || digest.size() != 64)
            return std::nullopt;
        // programme, date and received are optional: a missing key reads as an empty text or
        // false.
        e.days.push_back({day->code,
                          digest.toStdString(),
                          {d.value("programme").toString().toStdString(), d.value("date").toString().toStdString()},
                          d.value("received").toBool()});
    }
    return e;
}

std::string shown_time(const std::string& recorded) {
    const QDateTime t = QDateTime::fromString(qs(recorded), Qt::ISODate);
    // Converts from the recorded offset to the zone of this computer: 14:02 at +00:00 shows as
    // 15:02 where local time is one hour ahead.
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() : recorded;
}

std::string record_time_now() {
    const QDateTime now = QDateTime::currentDateTime();
    // Qt writes a plain local time in ISO form without its offset. Fixing the offset first puts it
    // into the text, so the entry names the same moment in another time zone or after a clock
    // change.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

std::string sha256_hex(const Bytes& bytes) {
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

// For "a", two line feeds and "b" it calls back with offset 0 and "a", then offset 3 and "b". The
// last line needs no line feed: end becomes the text's size, and at then lies past it and ends the
// loop.
void for_each_line(std::string_view text, const std::function<void(std::size_t, std::string_view)>& line) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            line(at, text.substr(at, end - at));
        at = end + 1;
    }
}

RecordContents read_upload_record(const std::string& path) {
    RecordContents out;
    const RecordFd fd(open_record_file(path, O_RDONLY));
    std::string text;
    if (fd.get() < 0 || !read_all(fd.get(), text)) {
        // A file that does not exist yet leaves error empty, so it reads as a record without
        // entries.
        if (errno != ENOENT)
            out.error = record_errno_text(path, "cannot read");
        return out;
    }
    for_each_line(text, [&out](std::size_t, std::string_view line) {
        if (auto entry = parse_entry(line))
            out.entries.push_back(std::move(*entry));
        else
            ++out.unreadable_lines;
    });
    return out;
}

std::string append_upload_entry(const std::string& path, const UploadEntry& entry) {
    // Private: the record tells which devices the site has and when it works on them.
    const RecordFd fd(open_record_file(path, O_RDWR | O_APPEND | O_CREAT, 0600));
    if (fd.get() < 0)
        return record_errno_text(path, "cannot open");
    // Waits until other holders of the lock are done. It must come before fstat: otherwise another
    // session could append in between, and both the torn-line check and the offset given to the
    // index would be out of date.
    if (::flock(fd.get(), LOCK_EX) != 0)
        return record_errno_text(path, "cannot lock");
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0)
        return record_errno_text(path, "cannot read");
    const bool torn = !ends_with_line_feed(fd.get(), before);
    // After a torn line the entry brings its own line feed in front, which leaves the remnant as a
    // separate line that readers count as unreadable.
    const std::string line = (torn ? "\n" : "") + entry_json(entry) + "\n";
    if (!write_all(fd.get(), line))
        return record_errno_text(path, "cannot write");
    // The offset is where the entry's JSON begins: in a file of 500 bytes that is 500, or 501
    // after a torn line, whose line feed takes byte 500. The entry is already written here, so the
    // function reports success whatever becomes of the index.
    index_appended_entry(path, fd.get(), before, before.st_size + (torn ? 1 : 0), entry);
    return {};
}

// ---- the recorder ----

UploadRecorder::UploadRecorder(std::string record_path, std::string port, std::string device, MessageService& messages)
    : m_path(std::move(record_path)), m_port(std::move(port)), m_device(std::move(device)), m_messages(messages) {}

void UploadRecorder::session_started() {
    std::lock_guard lock(m_mutex);
    // The end time and the outcome stay empty until session_ended. The day origins are not reset
    // and carry over to the next session.
    m_entry = UploadEntry{record_time_now(), {}, m_port, m_device, {}, {}};
    m_day.reset();
    m_day_bytes.clear();
}

// The caller must hold m_mutex; locking it again here would deadlock. The origin is looked up now,
// when the day closes, not when it started. With no day open it just clears the day's state.
void UploadRecorder::close_day() {
    if (m_day) {
        const auto origin = m_origins.find(*m_day);
        m_entry.days.push_back({*m_day, sha256_hex(m_day_bytes),
                                origin == m_origins.end() ? m_origin_otherwise : origin->second, m_day_received});
    }
    m_day.reset();
    m_day_received = false;
    m_day_bytes.clear();
}

void UploadRecorder::set_day_origins(std::map<std::uint8_t, DayOrigin> origins, DayOrigin otherwise) {
    std::lock_guard lock(m_mutex);
    m_origins = std::move(origins);
    m_origin_otherwise = std::move(otherwise);
}

void UploadRecorder::day_started(std::uint8_t day) {
    std::lock_guard lock(m_mutex);
    // The previous day has no end call of its own, so its digest is made here, before m_day
    // changes.
    close_day();
    m_day = day;
}

void UploadRecorder::day_received() {
    std::lock_guard lock(m_mutex);
    // Without an open day the flag stays false and cannot pass to a day that starts later.
    m_day_received = m_day.has_value();
}

void UploadRecorder::frame_sent(const Bytes& frame) {
    std::lock_guard lock(m_mutex);
    // Frames sent while no day is open, such as before a session's first day_started, go into no
    // digest.
    if (m_day)
        m_day_bytes.insert(m_day_bytes.end(), frame.begin(), frame.end());
}

std::string UploadRecorder::not_written_text(const std::string& problem) {
    return "The upload record could not be written (" + problem + "). The upload itself is not affected by this.";
}

bool UploadRecorder::session_ended(UploadOutcome outcome) {
    std::string report;
    {
        std::lock_guard lock(m_mutex);
        // Closes the last day before the entry is written, or that day would be missing from it.
        close_day();
        m_entry.ended = record_time_now();
        m_entry.outcome = outcome_record_text(outcome);
        m_problem = append_upload_entry(m_path, m_entry);
        if (m_problem.empty())
            qCDebug(log_upload).noquote()
                << "recorded the session on" << m_entry.port.c_str() << "in" << m_path.c_str();
        else
            qCWarning(log_upload).noquote() << "the upload record was not written:" << m_problem.c_str();
        // m_reported is never cleared, so a later failure is logged and returned but not shown
        // again.
        if (!m_problem.empty() && !m_reported) {
            m_reported = true;
            report = not_written_text(m_problem);
        }
    }
    // Without the lock: the message waits for the operator.
    if (!report.empty())
        m_messages.show_message(report, {}, MessageService::Icon::Warning);
    else if (m_after_append && problem().empty())
        m_after_append();
    return problem().empty();
}

std::string UploadRecorder::problem() const {
    // The text is copied under the lock, as another thread may be replacing it in session_ended.
    std::lock_guard lock(m_mutex);
    return m_problem;
}
