// export and import: the whole week as a JSON file of names and numbers, named through the choice
// catalogue.
// The writer is our own so that key order and layout never change: the same schedule always
// gives the same bytes, and one task is one line for line-based version control.

#include "CliText.h"
#include "Commands.h"
#include "OfferedChoices.h"
#include "StoredRows.h"
#include "TaskChoices.h"
#include "store/DatabaseFiles.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

// Export writes this name and the version, and import demands exactly the same values, so changing
// either one makes import refuse files exported before.
constexpr const char* kFormatName = "vestomark-schedule";
constexpr int kFormatVersion = 1;

// The first entry whose code is the one stored; an entry whose code cannot be read names nothing.
const Choice* by_code(const ChoiceSet& list, const std::optional<ChoiceCode>& code) {
    for (const Choice& e : list.choices)
        if (code && e.code.stored() == code)
            return &e;
    return nullptr;
}

// A track name that is a plain whole number is written as a number.
bool is_plain_number(const std::string& s) {
    // Nine digits at most keeps the value within the limit Reader::whole accepts, so the number
    // can be imported again. A leading zero is refused because "007" would come back as "7"; "0"
    // itself passes.
    if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == '0'))
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// ---- Export ----

// The entry of a list whose code the task stores; null where the media offers none (whose code
// can be read). Fails on a code that names no entry.
const Choice* named_entry(const std::string& where, const Choice& media, const char* what, const ChoiceSet& list,
                          const TaskRecord& t, TaskColumn column) {
    const bool offers =
        std::any_of(list.choices.begin(), list.choices.end(), [](const Choice& e) { return e.code.stored(); });
    const std::string& text = *t[column];
    if (!offers) {
        if (t.code(column) != ChoiceCode())
            throw CommandFailed(where + ": media " + quote(media.name) + " offers no " + what + ", but the task's " +
                                what + " code is " + quote(text));
        return nullptr;
    }
    const Choice* e = by_code(list, t.code(column));
    if (!e)
        throw CommandFailed(where + ": the " + what + " code " + quote(text) + " is none of the " + what + "s media " +
                            quote(media.name) + " offers");
    return e;
}

std::string export_task(const std::string& where, const TaskRecord& t, const ChoiceCatalogue& catalogue) {
    using C = TaskColumn;
    const auto time = t.time();
    if (!time)
        throw CommandFailed(where + ": the time " + quote(*t[C::PlayTime]) + " is not a time of day");
    const Choice* media = by_code(catalogue.media(), t.code(C::Media));
    if (!media)
        throw CommandFailed(where + ": the media code " + quote(*t[C::Media]) + " belongs to no offered media");
    const Choice* mode = named_entry(where, *media, "mode", catalogue.modes_of(media->name), t, C::Mode);
    const Choice* track = named_entry(where, *media, "track", catalogue.tracks_of(media->name), t, C::Music);
    // What import refuses is not written: an exported file always imports.
    const std::string& remark = *t[C::Remark];
    if (const std::string why = remark_problem(remark); !why.empty())
        throw CommandFailed(where + ": " + why);

    std::string line = "{\"time\": " + json_string(play_time_text(*time)) + ", \"media\": " + json_string(media->name);
    line += ", \"mode\": " + (mode ? json_string(mode->name) : std::string("null"));
    line += ", \"track\": " +
            (track ? (is_plain_number(track->name) ? track->name : json_string(track->name)) : std::string("null"));
    line += ", \"zones\": [";
    bool first = true;
    for (const int z : open_zones(t)) {
        line += (first ? "" : ", ") + std::to_string(z);
        first = false;
    }
    line += "], \"remark\": " + json_string(remark) + "}";
    return line;
}

std::string export_schedule(ScheduleStore& store, MessageService& messages) {
    const ChoiceCatalogue catalogue = read_catalogue(store, messages);
    std::string out = "{\n  \"format\": " + json_string(kFormatName) +
                      ",\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"days\": [\n";
    for (std::size_t d = 0; d < kWeekdays.size(); ++d) {
        const Weekday& day = kWeekdays[d];
        const std::string name(day.name);
        const HeaderRecord header = read_day_header(store, day.code);
        const std::optional<TimeValue> on = header.power_on();
        const std::optional<TimeValue> off = header.power_off();
        if (!on || !off)
            throw CommandFailed(name + "'s power times cannot be read");
        const std::vector<TaskRecord> tasks = read_day_tasks(store, day.code);
        out += "    {\n      \"day\": " + json_string(name) +
               ",\n      \"power_on\": " + json_string(power_time_text(*on)) +
               ",\n      \"power_off\": " + json_string(power_time_text(*off)) + ",\n      \"tasks\": [";
        for (std::size_t i = 0; i < tasks.size(); ++i)
            out += (i ? ",\n        " : "\n        ") +
                   export_task(name + " task " + std::to_string(*tasks[i].step()), tasks[i], catalogue);
        out += tasks.empty() ? "]\n" : "\n      ]\n";
        out += d + 1 < kWeekdays.size() ? "    },\n" : "    }\n";
    }
    out += "  ]\n}\n";
    return out;
}

// ---- Import ----

// A task of the file, checked: its choices, the entries they name and its zones.
struct ImportTask {
    TaskChoices choices;
    ChosenEntries chosen;
    ZoneBits zones;
};

// Filled by read_day once the entry has passed its checks. The code is also the key in ImportWeek,
// which is what puts the days in order.
struct ImportDay {
    std::uint8_t code = 0;
    TimeValue power_on, power_off;
    std::vector<ImportTask> tasks;
};

// Reads and checks one JSON value; every failure names the entry.
class Reader {
public:
    explicit Reader(std::string file) : m_file(std::move(file)) {}

    // Always throws, and [[noreturn]] tells the compiler so; the callers rely on it by using a
    // value right after its check. An empty `where` is for faults of the file as a whole;
    // otherwise the text reads like "week.json: Monday task 3: ...".
    [[noreturn]] void fail(const std::string& where, const std::string& why) const {
        throw CommandFailed(m_file + ": " + (where.empty() ? "" : where + ": ") + why);
    }

    // Refusing unknown keys keeps a misspelling from being lost: "remarks" instead of "remark"
    // would otherwise import as a task with no remark.
    void only_keys(const QJsonObject& o, std::initializer_list<const char*> keys, const std::string& where) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* k : keys)
                known = known || it.key() == QLatin1String(k);
            if (!known)
                fail(where, "unknown key \"" + shorten(it.key().toStdString()) + "\"");
        }
    }

    // Tests presence only. A key that is there with the value null passes, and the type check of
    // the caller then refuses it.
    QJsonValue required(const QJsonObject& o, const char* key, const std::string& where) const {
        if (!o.contains(QLatin1String(key)))
            fail(where, std::string("\"") + key + "\" is missing");
        return o.value(QLatin1String(key));
    }

    std::string text(const QJsonValue& v, const char* key, const std::string& where) const {
        if (!v.isString())
            fail(where, std::string("\"") + key + "\" must be a text");
        const QString s = v.toString();
        // An escape of half a surrogate pair ("\ud800" alone) is no character: converted, it
        // would be stored as "?".
        for (qsizetype i = 0; i < s.size(); ++i) {
            // The bound is tested before the next unit is read, so a high half at the very end
            // counts as unpaired. After a true pair the index skips the low half, which would
            // otherwise be reported on the next round.
            const bool paired = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
            if (paired)
                ++i;
            else if (s[i].isSurrogate())
                fail(where, std::string("\"") + key + "\" holds an unpaired surrogate (such as \\ud800 alone), " +
                                "which is no character");
        }
        return s.toStdString();
    }

    // An absent key or null gives nothing.
    std::optional<std::string> optional_text(const QJsonObject& o, const char* key, const std::string& where) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return text(v, key, where);
    }

    // Returns nothing instead of failing, so that each caller can word its own message for a bad
    // track, zone or version.
    std::optional<long long> whole(const QJsonValue& v) const {
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        // JSON numbers arrive as doubles: 3.0 passes as 3, while 3.5, -1 and anything above 1e9
        // are refused. The range test must come before the cast, since converting a double that
        // does not fit is undefined.
        if (d != std::floor(d) || d < 0 || d > 1e9)
            return std::nullopt;
        return static_cast<long long>(d);
    }

    // Checks the form of one task only. Whether the media, mode and track exist is decided
    // afterwards by choose_entries in read_day. On return time, media, zones and remark are set,
    // which later code relies on when it dereferences them.
    TaskChoices task(const QJsonValue& v, const std::string& where) const {
        if (!v.isObject())
            fail(where, "must be an object");
        const QJsonObject o = v.toObject();
        only_keys(o, {"time", "media", "mode", "track", "zones", "remark"}, where);
        TaskChoices c;
        const std::string time = text(required(o, "time", where), "time", where);
        c.time = parse_task_time(time);
        if (!c.time)
            fail(where, "\"time\" " + quote(time) + " is not a time of day HH:MM:SS");
        c.media = text(required(o, "media", where), "media", where);
        c.mode = optional_text(o, "mode", where);
        // A track may be a text or a whole number: 7 and "7" both give the name "7". Absent or
        // null leaves it unset, and any other type is refused.
        const QJsonValue track = o.value(QLatin1String("track"));
        if (track.isString()) {
            c.track = track.toString().toStdString();
        } else if (!track.isUndefined() && !track.isNull()) {
            const auto n = whole(track);
            if (!n)
                fail(where, "\"track\" must be a track number or a name");
            c.track = std::to_string(*n);
        }
        std::set<int> zones;
        const QJsonValue zv = o.value(QLatin1String("zones"));
        // An absent list means no zones. Null is not the same as absent here and is refused like
        // any other value that is not a list.
        if (!zv.isUndefined()) {
            if (!zv.isArray())
                fail(where, "\"zones\" must be a list of zone numbers");
            for (const QJsonValue z : zv.toArray()) {
                const auto n = whole(z);
                // With no number to quote, as for "a" or 1.5, the message says "zone entries"; for
                // 0 it says "zone 0".
                if (!n || *n < 1 || *n > kZonesShown)
                    fail(where, "zone " + (n ? std::to_string(*n) : std::string("entries")) +
                                    " must be a zone number from 1 to " + std::to_string(kZonesShown));
                // insert reports false when the number is already in the set, so [2, 5, 2] fails
                // instead of being quietly merged.
                if (!zones.insert(static_cast<int>(*n)).second)
                    fail(where, "zone " + std::to_string(*n) + " is listed twice");
            }
        }
        // Assigned even when empty, because read_day dereferences it without a test.
        c.zones = zones;
        // A missing or null remark becomes an empty text, so the dereferences here and in
        // week_program have a value.
        c.remark = optional_text(o, "remark", where).value_or(std::string());
        if (const std::string why = remark_problem(*c.remark); !why.empty())
            fail(where, why);
        return c;
    }

    TimeValue power(const QJsonObject& o, const char* key, const std::string& where) const {
        const std::string t = text(required(o, key, where), key, where);
        const auto v = parse_power_time(t);
        if (!v)
            fail(where, std::string("\"") + key + "\" " + quote(t) + " is not a time of day HH:MM");
        return *v;
    }

private:
    std::string m_file;
};

// The "days" list of a schedule file, its frame checked.
QJsonArray day_entries(const QByteArray& bytes, const Reader& reader) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        reader.fail("", "not JSON: " + error.errorString().toStdString() + " at " +
                            text_position(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                          static_cast<std::size_t>(std::max<qsizetype>(error.offset, 0))));
    if (!doc.isObject())
        reader.fail("", "the schedule must be a JSON object");
    const QJsonObject root = doc.object();
    reader.only_keys(root, {"format", "version", "days"}, "");
    if (root.value("format").toString() != QLatin1String(kFormatName))
        reader.fail("", std::string("\"format\" must be \"") + kFormatName + "\"");
    if (reader.whole(root.value("version")) != kFormatVersion)
        reader.fail("", "\"version\" must be " + std::to_string(kFormatVersion));
    const QJsonValue days_value = reader.required(root, "days", "");
    if (!days_value.isArray())
        reader.fail("", "\"days\" must be a list");
    return days_value.toArray();
}

using ImportWeek = std::map<std::uint8_t, ImportDay>;

// One day entry that `week` does not hold yet, each task checked against the lookup tables as the
// window's choice lists offer them. `where` names the entry until its day is known, then the day.
ImportDay read_day(const QJsonValue& dv, std::string where, const Reader& reader, const ImportWeek& week,
                   const ChoiceCatalogue& catalogue) {
    if (!dv.isObject())
        reader.fail(where, "must be an object");
    const QJsonObject o = dv.toObject();
    reader.only_keys(o, {"day", "power_on", "power_off", "tasks"}, where);
    const std::string name = reader.text(reader.required(o, "day", where), "day", where);
    const auto code = parse_day(name);
    if (!code)
        reader.fail(where, quote(name) + " is not a day");
    where = std::string(find_weekday(*code)->name);
    if (week.count(*code))
        reader.fail(where, "the day is listed twice");
    ImportDay day;
    day.code = *code;
    day.power_on = reader.power(o, "power_on", where);
    day.power_off = reader.power(o, "power_off", where);
    const QJsonValue tv = reader.required(o, "tasks", where);
    if (!tv.isArray())
        reader.fail(where, "\"tasks\" must be a list");
    const QJsonArray tasks = tv.toArray();
    if (tasks.size() > kMaxSteps)
        reader.fail(where, "more than " + std::to_string(kMaxSteps) + " tasks");
    int t = 0;
    for (const QJsonValue task : tasks) {
        const std::string task_where = where + " task " + std::to_string(++t);
        ImportTask checked{reader.task(task, task_where), {}, {}};
        if (const std::string why = choose_entries(catalogue, checked.choices, checked.chosen); !why.empty())
            reader.fail(task_where, why);
        checked.zones = open_zone_bits(catalogue, *checked.choices.zones);
        day.tasks.push_back(std::move(checked));
    }
    return day;
}

// Parses the file and checks every entry in file order; every day must be there, once.
std::vector<ImportDay> read_schedule(const QByteArray& bytes, const std::string& file,
                                     const ChoiceCatalogue& catalogue) {
    const Reader reader(file);
    ImportWeek days;
    int index = 0;
    for (const QJsonValue dv : day_entries(bytes, reader)) {
        ImportDay day = read_day(dv, "day entry " + std::to_string(++index), reader, days, catalogue);
        days.emplace(day.code, std::move(day));
    }
    for (const auto& d : kWeekdays)
        if (!days.count(d.code))
            reader.fail("", std::string(d.name) + " is missing");
    std::vector<ImportDay> out;
    for (auto& [code, day] : days)
        out.push_back(std::move(day));
    return out;
}

// The week as the store replaces it, Monday first, each day's tasks in file order. A chosen entry
// whose code cannot be read fails the import, named by its day.
std::vector<DayProgram> week_program(const std::vector<ImportDay>& days, const std::string& file) {
    std::vector<DayProgram> week;
    for (const ImportDay& day : days) {
        DayProgram& program = week.emplace_back();
        program.day = day.code;
        program.power = {day.power_on, day.power_off};
        for (const ImportTask& task : day.tasks) {
            TaskValues& values = program.tasks.emplace_back();
            if (const auto unreadable = put_codes(task.chosen, values))
                throw CommandFailed(file + ": " + std::string(find_weekday(day.code)->name) + ": " +
                                    unreadable_code_text(*unreadable) + "; nothing was imported");
            values.time = *task.choices.time;
            values.zones = task.zones;
            values.remark = *task.choices.remark;
        }
    }
    return week;
}

// A week of 99 tasks a day with the longest remarks is far below 1 MiB however it is laid out; a
// larger input is no schedule file, and is refused before it is read whole.
constexpr qint64 kMaxImportBytes = 4 * 1024 * 1024;

// Reads a file, or standard input for "-", into memory. The size is limited while reading because
// a pipe has no length that could be asked beforehand.
QByteArray read_input(const std::string& file) {
    QFile f;
    // The comma expression sets the name first and then yields the result of open.
    const bool opened = file == "-" ? f.open(stdin, QIODevice::ReadOnly)
                                    : (f.setFileName(QString::fromStdString(file)), f.open(QIODevice::ReadOnly));
    if (!opened)
        throw CommandFailed("cannot read " + file + ": " + f.errorString().toStdString());
    QByteArray bytes;
    // One read may return less than asked, as from a pipe, so the loop goes on until nothing
    // comes. It asks for at most one byte beyond the limit in total: that extra byte proves the
    // input too large without reading the rest.
    while (bytes.size() <= kMaxImportBytes) {
        const QByteArray chunk = f.read(kMaxImportBytes + 1 - bytes.size());
        // An empty chunk means either the end or a read error; f.error() below tells them apart.
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > kMaxImportBytes)
        throw CommandFailed(file + ": larger than 4 MiB, which no schedule file is; nothing was imported");
    if (f.error() != QFileDevice::NoError)
        throw CommandFailed("cannot read " + file + ": " + f.errorString().toStdString());
    return bytes;
}

class ExportCommand : public ScheduleCommand {
public:
    ExportCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        if (args.positional.size() != 1)
            throw UsageError("export takes one FILE");
        m_file = args.positional[0];
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::string m_file;
};

int ExportCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    const std::string& file = m_file;
    ScheduleStore store(*db);
    const std::string text = export_schedule(store, ctx.messages);
    if (file == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return kExitDone;
    }
    // By identity, as SAVE compares: a link or another spelling of the path is the file too.
    if (is_same_file(file, ctx.db_path))
        throw CommandFailed("cannot write " + file + ": it is the schedule database itself; nothing was written");
    // Written beside the target and renamed over it: a failed export leaves the old file whole.
    QSaveFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !out.commit())
        throw CommandFailed("cannot write " + file + ": " + out.errorString().toStdString());
    return kExitDone;
}

// The file is read before the schedule is opened: one that cannot be read is told first.
class ImportCommand : public ScheduleCommand {
public:
    ImportCommand() : ScheduleCommand(Access::StoreTasks) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        if (args.positional.size() != 1)
            throw UsageError("import takes one FILE");
        m_file = args.positional[0];
        m_bytes = read_input(m_file);
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::string m_file;
    QByteArray m_bytes;
};

int ImportCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    const std::string& file = m_file;
    const QByteArray& bytes = m_bytes;
    ScheduleStore store(*db);
    const ChoiceCatalogue catalogue = read_catalogue_for_tasks(store, ctx.messages);
    const std::vector<DayProgram> week = week_program(read_schedule(bytes, file, catalogue), file);
    // Everything checked: now the whole replacement in one transaction, or nothing.
    try {
        store.replace_week(week);
    } catch (const DatabaseError& e) {
        return change_failed(ctx, "Nothing was imported.", e);
    }
    std::size_t tasks = 0;
    for (const DayProgram& day : week)
        tasks += day.tasks.size();
    // Standard output stays empty, as it is for every edit that succeeds.
    std::fprintf(stderr, "Imported %zu days, %zu tasks\n", week.size(), tasks);
    return kExitDone;
}

} // namespace

std::unique_ptr<Command> export_command() {
    return std::make_unique<ExportCommand>();
}

std::unique_ptr<Command> import_command() {
    return std::make_unique<ImportCommand>();
}
