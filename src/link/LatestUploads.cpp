/*
 * Finds the upload each device last received for each weekday in a record file with one entry per
 * line. An index beside the record keeps, per device and weekday, the byte offset of the line that
 * counts, and a stamp of the record it was made for. read_latest_uploads follows the index while
 * the stamp matches and the named lines check out; otherwise it scans the record and tries to save
 * a new index. index_appended_entry carries the index across an append. The index is only a
 * shortcut: losing it costs a scan, not an answer.
 */
#include "link/LatestUploads.h"

#include "link/RecordFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Marks a weekday without an upload. Real offsets start at 0, so 0 cannot serve for it.
constexpr std::int64_t kNone = -1;
// An entry line is under a kilobyte; anything far longer at an indexed offset is no entry of ours.
constexpr std::size_t kLongestLine = 1 << 20;

// The record as the index was made for it. The size alone would miss an edit that keeps it, the
// times alone an edit within their granularity; the inode tells a file put in its place.
std::string stamp_of(const struct stat& st) {
    // The longest text fits: three numbers of up to 20 characters with a space after each, less
    // the last, and the two times' parts come to 103 characters and the final zero.
    char text[128];
    std::snprintf(text, sizeof text, "%" PRIdMAX " %" PRIuMAX " %" PRIdMAX ".%09ld %" PRIdMAX ".%09ld",
                  static_cast<intmax_t>(st.st_size), static_cast<uintmax_t>(st.st_ino),
                  static_cast<intmax_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<intmax_t>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    return text;
}

struct IndexedDevice {
    std::string device;
    std::array<std::int64_t, 7> offsets{kNone, kNone, kNone, kNone, kNone, kNone, kNone}; // Monday first
};

struct RecordIndex {
    std::string stamp;
    int unreadable_lines = 0;
    std::vector<IndexedDevice> devices;

    // Finds the device or adds it at the end. The reference points into the vector, so it must not
    // be kept across another call, which may move the elements.
    IndexedDevice& device(const std::string& name) {
        for (IndexedDevice& d : devices)
            if (d.device == name)
                return d;
        return devices.emplace_back(IndexedDevice{name});
    }
    // Entries must be added in file order, since the last one that holds a day wins. If the line
    // at 0 holds Monday and Tuesday and the line at 300 only Monday, Monday's offset becomes 300
    // and Tuesday's stays 0. The range check comes first because the day is used as an array
    // index.
    void add(const UploadEntry& entry, std::int64_t offset) {
        IndexedDevice& d = device(entry.device);
        for (const RecordedDay& day : entry.days)
            if (day.day >= 1 && day.day <= 7 && entry.holds(day.day))
                d.offsets[day.day - 1] = offset;
    }
};

QByteArray index_json(const RecordIndex& index) {
    QJsonArray devices;
    for (const IndexedDevice& d : index.devices) {
        QJsonArray offsets;
        for (const std::int64_t offset : d.offsets)
            offsets.append(static_cast<qint64>(offset));
        devices.append(QJsonObject{{"device", QString::fromStdString(d.device)}, {"days", offsets}});
    }
    return QJsonDocument(QJsonObject{{"record", QString::fromStdString(index.stamp)},
                                     {"unreadable", index.unreadable_lines},
                                     {"devices", devices}})
        .toJson(QJsonDocument::Compact);
}

// The index when it was made for the record as it is now.
std::optional<RecordIndex> load_index(const std::string& record_path, const std::string& stamp) {
    const RecordFd fd(open_record_file(upload_index_path(record_path), O_RDONLY));
    std::string text;
    if (fd.get() < 0 || !read_all(fd.get(), text))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    // An index for another state of the record is refused whole, since its offsets may miss newer
    // lines or point into the middle of changed ones.
    if (o.value("record").toString().toStdString() != stamp || !o.value("unreadable").isDouble())
        return std::nullopt;
    RecordIndex index{stamp, o.value("unreadable").toInt(), {}};
    for (const QJsonValue& v : o.value("devices").toArray()) {
        const QJsonArray days = v.toObject().value("days").toArray();
        if (!v.toObject().value("device").isString() || days.size() != 7)
            return std::nullopt;
        IndexedDevice& d =
            index.devices.emplace_back(IndexedDevice{v.toObject().value("device").toString().toStdString()});
        // A value that is no integer becomes -2 and not kNone. entry_at refuses it as negative,
        // which leads to a scan; as kNone it would pass for a day never uploaded.
        for (std::size_t i = 0; i < 7; ++i)
            d.offsets[i] = days[static_cast<qsizetype>(i)].toInteger(kNone - 1);
    }
    return index;
}

// The caller holds the record's lock, so one name for the new index serves every writer.
void save_index(const std::string& record_path, const RecordIndex& index) {
    // The index is written under a second name and renamed over the old one, so a reader opens
    // either the old index or the new one in full, not a half-written one.
    const std::string path = upload_index_path(record_path);
    const std::string fresh = path + ".new";
    bool written = false;
    {
        const RecordFd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        written = fd.get() >= 0 && write_all(fd.get(), index_json(index).toStdString());
    }
    // A failure is not reported. The previous index, if there is one, stays in place, and its
    // stamp decides whether it can still be used.
    if (!written || ::rename(fresh.c_str(), path.c_str()) != 0)
        ::unlink(fresh.c_str());
}

// The entry whose line starts at offset, when it is one.
std::optional<UploadEntry> entry_at(int fd, std::int64_t offset, off_t size) {
    if (offset < 0 || offset >= size)
        return std::nullopt;
    // An offset counts only at the start of a line: at 0, or right after a newline. Otherwise the
    // tail of a longer line could be parsed as if it were an entry.
    char before = '\n';
    if (offset > 0 && (::pread(fd, &before, 1, offset - 1) != 1 || before != '\n'))
        return std::nullopt;
    std::string line;
    char buf[4096];
    // pread leaves the descriptor's file position alone, so a full read of the same descriptor can
    // still follow if the index proves wrong.
    while (line.size() < kLongestLine) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, offset + static_cast<off_t>(line.size()));
        if (n <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(n));
        if (const std::size_t end = line.find('\n'); end != std::string::npos)
            return parse_entry(std::string_view(line).substr(0, end));
    }
    // Reached at the end of the file without a newline, on a read error or at the length limit;
    // parse_entry then decides whether what was read is an entry.
    return parse_entry(line);
}

// The answer from the index, each named entry read once by entry_at; nullopt when a line the index
// names is not the entry it should be.
template <class EntryAt>
std::optional<LatestUploads> latest_of(const RecordIndex& index, EntryAt entry_at) {
    LatestUploads out{{}, index.unreadable_lines, {}};
    // One session can fill several weekdays and is then named by the same offset several times. A
    // session that sent all seven days is parsed once and copied into seven slots.
    std::map<std::int64_t, UploadEntry> read;
    for (const IndexedDevice& d : index.devices) {
        DeviceUploads& uploads = out.devices.emplace_back(DeviceUploads{d.device, {}});
        for (std::uint8_t day = 1; day <= 7; ++day) {
            const std::int64_t offset = d.offsets[day - 1];
            if (offset == kNone)
                continue;
            auto it = read.find(offset);
            if (it == read.end()) {
                std::optional<UploadEntry> entry = entry_at(offset);
                if (!entry)
                    return std::nullopt;
                it = read.emplace(offset, std::move(*entry)).first;
            }
            const UploadEntry& e = it->second;
            // A line may parse well and still be the wrong one, so it must name this device and
            // hold this day. One mismatch rejects the whole index, not just the slot.
            if (e.device != d.device || !e.holds(day))
                return std::nullopt;
            uploads.days[day - 1] = e;
        }
    }
    return out;
}

struct Scanned {
    RecordIndex index;
    LatestUploads latest;
};

// Every line is parsed to find the entries; the few the index names are parsed again rather than
// all kept.
Scanned scan(std::string_view text) {
    RecordIndex index;
    for_each_line(text, [&index](std::size_t offset, std::string_view line) {
        if (const std::optional<UploadEntry> entry = parse_entry(line))
            index.add(*entry, static_cast<std::int64_t>(offset));
        else
            ++index.unreadable_lines;
    });
    // The result is dereferenced below without a check. That relies on this function cutting out
    // the same line for_each_line gave for the offset, so that it parses to the same entry again.
    std::optional<LatestUploads> latest = latest_of(index, [text](std::int64_t offset) {
        const std::string_view rest = text.substr(static_cast<std::size_t>(offset));
        return parse_entry(rest.substr(0, rest.find('\n')));
    });
    return {std::move(index), std::move(*latest)};
}

} // namespace

DeviceUploads LatestUploads::of(const std::string& device) const {
    for (const DeviceUploads& d : devices)
        if (d.device == device)
            return d;
    // A device the record does not know gets seven empty slots, so callers need no separate case
    // for it.
    return {device, {}};
}

std::string upload_index_path(const std::string& record_path) {
    const std::string kSuffix = ".jsonl";
    // "uploads.jsonl" gives "uploads.index", and a name without the suffix just gets ".index"
    // added. A path that is nothing but the suffix is kept whole.
    const bool suffixed = record_path.size() > kSuffix.size() &&
                          record_path.compare(record_path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
    return (suffixed ? record_path.substr(0, record_path.size() - kSuffix.size()) : record_path) + ".index";
}

LatestUploads read_latest_uploads(const std::string& record_path) {
    LatestUploads out;
    const RecordFd fd(open_record_file(record_path, O_RDONLY));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        // A record that does not exist is no error: the empty result means that nothing has been
        // uploaded.
        if (errno != ENOENT)
            out.error = record_errno_text(record_path, "cannot read");
        return out;
    }
    const std::string stamp = stamp_of(st);
    // The lines are read through the descriptor the stamp was taken from, so a file put in the
    // record's place meanwhile cannot mix with these offsets. If latest_of refuses the index, the
    // scan below takes over.
    if (const std::optional<RecordIndex> index = load_index(record_path, stamp))
        if (std::optional<LatestUploads> latest =
                latest_of(*index, [&](std::int64_t offset) { return entry_at(fd.get(), offset, st.st_size); }))
            return std::move(*latest);

    std::string text;
    if (!read_all(fd.get(), text)) {
        out.error = record_errno_text(record_path, "cannot read");
        return out;
    }
    Scanned scanned = scan(text);
    // Saved only for exactly the record that was read, and never waiting: a session appending
    // now brings the index up to date itself.
    struct stat now {};
    // The stamp is compared again only once the lock is held, because an append could slip in
    // between an earlier check and the save. If the record had 900 bytes at the first fstat and
    // 1200 were read, nothing is saved, but the scanned answer is still returned.
    if (static_cast<off_t>(text.size()) == st.st_size && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstat(fd.get(), &now) == 0 && stamp_of(now) == stamp) {
        scanned.index.stamp = stamp;
        save_index(record_path, scanned.index);
    }
    return std::move(scanned.latest);
}

void index_appended_entry(const std::string& record_path, int fd, const struct stat& before, std::int64_t offset,
                          const UploadEntry& entry) {
    struct stat after {};
    if (::fstat(fd, &after) != 0)
        return;
    // The old index can be extended only if it describes the record just before this append.
    // Otherwise the whole record is scanned, which finds the appended entry too, so a missing or
    // outdated index is rebuilt here.
    std::optional<RecordIndex> index = load_index(record_path, stamp_of(before));
    if (index) {
        index->add(entry, offset);
    } else {
        std::string text;
        if (!read_all(fd, text))
            return;
        index = scan(text).index;
    }
    // The append changed the record's size and times, so the index needs the new stamp; with the
    // old one the next load would refuse it.
    index->stamp = stamp_of(after);
    save_index(record_path, *index);
}
