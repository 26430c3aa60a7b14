// export and import: the whole week as a JSON file of names and numbers (format in docs/cli.md).
// The writer is our own so that key order and layout never change: the same schedule always
// gives the same bytes, and one task is one line for line-based version control.

#include "CliText.h"
#include "Commands.h"
#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"
#include "schedule/ScheduleEditor.h"
#include "store/Statements.h"
#include "StoredRows.h"
#include "TaskChoices.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

constexpr const char* kFormatName = "vestomark-schedule";
constexpr int kFormatVersion = 1;

// ---- What the lookup tables offer, as the choice lists show it ----

struct NamedCode {
    std::string name;
    std::string code;
};

struct MediaChoices {
    std::string name;
    std::string code;
    std::vector<NamedCode> modes;
    std::vector<NamedCode> tracks;
};

// Every offered media with the codes of its mode and track choices, looked up through the
// editor's selectors exactly as a choice in the window looks them up. An entry whose code cannot
// be read names no code: the editor's code is then still another entry's.
std::vector<MediaChoices> offered_choices(ScheduleEditor& editor) {
    const EditorState& s = editor.state();
    std::vector<MediaChoices> out;
    for (int i = 0; i < static_cast<int>(s.media_list.entries.size()); ++i) {
        editor.choose_media(i);
        if (s.media_code_unreadable)
            continue;
        MediaChoices m{s.media_list.text(), s.media_code, {}, {}};
        for (int j = 0; j < static_cast<int>(s.mode_list.entries.size()); ++j) {
            editor.choose_mode(j);
            if (!s.mode_code_unreadable)
                m.modes.push_back({s.mode_list.text(), s.mode_code});
        }
        for (int j = 0; j < static_cast<int>(s.track_list.entries.size()); ++j) {
            editor.choose_track(j);
            if (!s.track_code_unreadable)
                m.tracks.push_back({s.track_list.text(), s.track_code});
        }
        out.push_back(std::move(m));
    }
    return out;
}

const NamedCode* by_code(const std::vector<NamedCode>& list, const std::string& code) {
    for (const auto& e : list)
        if (e.code == code)
            return &e;
    return nullptr;
}

std::string day_code_text(std::uint8_t day) {
    return std::string(find_weekday(day)->code_text);
}

// A track name that is a plain whole number is written as a number.
bool is_plain_number(const std::string& s) {
    if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == '0'))
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// ---- Export ----

std::set<int> open_zones(std::string rest) {
    std::set<int> zones;
    for (int zone = 1; zone <= kZoneCount && rest.find(',') != std::string::npos; ++zone) {
        auto [piece, remainder] = take_item(rest);
        if (piece == "1")
            zones.insert(zone);
        rest = std::move(remainder);
    }
    return zones;
}

std::optional<TimeValue> item_time(const std::string& hour_item, const std::string& minute_item) {
    const auto h = first_item_value(hour_item);
    const auto m = first_item_value(minute_item);
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59)
        return std::nullopt;
    return TimeValue{static_cast<int>(*h), static_cast<int>(*m), 0};
}

std::string export_task(const std::string& where, const StoredTask& t, const std::vector<MediaChoices>& offered) {
    const auto time = parse_play_time(t.play_time);
    if (!time)
        throw CommandFailed(where + ": the time " + quote(t.play_time) + " is not a time of day");
    const MediaChoices* media = nullptr;
    for (const auto& m : offered)
        if (m.code == t.media) {
            media = &m;
            break;
        }
    if (!media)
        throw CommandFailed(where + ": the media code " + quote(t.media) + " belongs to no offered media");
    const auto named = [&](const std::vector<NamedCode>& list, const std::string& code,
                           const char* what) -> const NamedCode* {
        if (list.empty()) {
            if (code != kNoCode)
                throw CommandFailed(where + ": media " + quote(media->name) + " offers no " + what +
                                    ", but the task's " + what + " code is " + quote(code));
            return nullptr;
        }
        const NamedCode* e = by_code(list, code);
        if (!e)
            throw CommandFailed(where + ": the " + what + " code " + quote(code) + " is none of the " + what +
                                "s media " + quote(media->name) + " offers");
        return e;
    };
    const NamedCode* mode = named(media->modes, t.mode, "mode");
    const NamedCode* track = named(media->tracks, t.music, "track");
    // What import refuses is not written: an exported file always imports.
    if (const std::string why = remark_problem(t.remark); !why.empty())
        throw CommandFailed(where + ": " + why);

    std::string line = "{\"time\": " + json_string(play_time_text(*time)) + ", \"media\": " + json_string(media->name);
    line += ", \"mode\": " + (mode ? json_string(mode->name) : std::string("null"));
    line += ", \"track\": " +
            (track ? (is_plain_number(track->name) ? track->name : json_string(track->name)) : std::string("null"));
    line += ", \"zones\": [";
    bool first = true;
    for (const int z : open_zones(t.roombits)) {
        line += (first ? "" : ", ") + std::to_string(z);
        first = false;
    }
    line += "], \"remark\": " + json_string(t.remark) + "}";
    return line;
}

std::string export_schedule(ScheduleDatabase& db, ScheduleEditor& editor) {
    const std::vector<MediaChoices> offered = offered_choices(editor);
    std::string out = "{\n  \"format\": " + json_string(kFormatName) +
                      ",\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"days\": [\n";
    for (std::size_t d = 0; d < kWeekdays.size(); ++d) {
        const Weekday& day = kWeekdays[d];
        const std::string name(day.name);
        const StoredHeader header = read_day_header(db, day.code);
        const std::optional<TimeValue> on = item_time(header.power_on_hour, header.power_on_minute);
        const std::optional<TimeValue> off = item_time(header.power_off_hour, header.power_off_minute);
        if (!on || !off)
            throw CommandFailed(name + "'s power times cannot be read");
        const std::vector<StoredTask> tasks = read_day_tasks(db, day.code);
        out += "    {\n      \"day\": " + json_string(name) +
               ",\n      \"power_on\": " + json_string(power_time_text(*on)) +
               ",\n      \"power_off\": " + json_string(power_time_text(*off)) + ",\n      \"tasks\": [";
        for (std::size_t i = 0; i < tasks.size(); ++i)
            out += (i ? ",\n        " : "\n        ") +
                   export_task(name + " task " + std::to_string(tasks[i].step), tasks[i], offered);
        out += tasks.empty() ? "]\n" : "\n      ]\n";
        out += d + 1 < kWeekdays.size() ? "    },\n" : "    }\n";
    }
    out += "  ]\n}\n";
    return out;
}

// ---- Import ----

struct ImportDay {
    std::uint8_t code = 0;
    TimeValue power_on, power_off;
    std::vector<TaskChoices> tasks;
};

// Reads and checks one JSON value; every failure names the entry.
class Reader {
public:
    explicit Reader(std::string file) : m_file(std::move(file)) {}

    [[noreturn]] void fail(const std::string& where, const std::string& why) const {
        throw CommandFailed(m_file + ": " + (where.empty() ? "" : where + ": ") + why);
    }

    void only_keys(const QJsonObject& o, std::initializer_list<const char*> keys, const std::string& where) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* k : keys)
                known = known || it.key() == QLatin1String(k);
            if (!known)
                fail(where, "unknown key \"" + shorten(it.key().toStdString()) + "\"");
        }
    }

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

    std::optional<long long> whole(const QJsonValue& v) const {
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        if (d != std::floor(d) || d < 0 || d > 1e9)
            return std::nullopt;
        return static_cast<long long>(d);
    }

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
        if (!zv.isUndefined()) {
            if (!zv.isArray())
                fail(where, "\"zones\" must be a list of zone numbers");
            for (const QJsonValue z : zv.toArray()) {
                const auto n = whole(z);
                if (!n || *n < 1 || *n > kZonesShown)
                    fail(where, "zone " + (n ? std::to_string(*n) : std::string("entries")) +
                                    " must be a zone number from 1 to " + std::to_string(kZonesShown));
                if (!zones.insert(static_cast<int>(*n)).second)
                    fail(where, "zone " + std::to_string(*n) + " is listed twice");
            }
        }
        c.zones = zones;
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

// Parses the file and checks every entry, in file order, against the lookup tables through the
// editor's choice lists (which reads, never writes).
std::vector<ImportDay> read_schedule(const QByteArray& bytes, const std::string& file, ScheduleEditor& editor) {
    const Reader reader(file);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        reader.fail("", "not JSON (" + error.errorString().toStdString() + " at byte " + std::to_string(error.offset) +
                            ")");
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

    std::map<std::uint8_t, ImportDay> days;
    int index = 0;
    for (const QJsonValue dv : days_value.toArray()) {
        ++index;
        std::string where = "day entry " + std::to_string(index);
        if (!dv.isObject())
            reader.fail(where, "must be an object");
        const QJsonObject o = dv.toObject();
        reader.only_keys(o, {"day", "power_on", "power_off", "tasks"}, where);
        const std::string name = reader.text(reader.required(o, "day", where), "day", where);
        const auto code = parse_day(name);
        if (!code)
            reader.fail(where, quote(name) + " is not a day");
        where = std::string(find_weekday(*code)->name);
        if (days.count(*code))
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
            TaskChoices c = reader.task(task, task_where);
            if (const std::string why = apply_task_choices(editor, c, MissingChoice::Refuse); !why.empty())
                reader.fail(task_where, why);
            day.tasks.push_back(std::move(c));
        }
        days.emplace(*code, std::move(day));
    }
    for (const auto& d : kWeekdays)
        if (!days.count(d.code))
            reader.fail("", std::string(d.name) + " is missing");
    std::vector<ImportDay> out;
    for (auto& [code, day] : days)
        out.push_back(std::move(day));
    return out;
}

void write_day_header_fields(ScheduleDatabase& db, std::uint8_t day,
                             const std::vector<std::pair<const char*, std::string>>& fields) {
    ResultSet& r = db.query(sql::kDayRow, {day_code_text(day)});
    if (r.at_end()) {
        r.release();
        throw CommandFailed(std::string(find_weekday(day)->name) + " has no day header");
    }
    for (const auto& [field, value] : fields)
        r.put(field, value);
    r.save_row();
    r.release();
}

// A week of 99 tasks a day with the longest remarks is far below 1 MiB however it is laid out; a
// larger input is no schedule file, and is refused before it is read whole.
constexpr qint64 kMaxImportBytes = 4 * 1024 * 1024;

QByteArray read_input(const std::string& file) {
    QFile f;
    const bool opened = file == "-" ? f.open(stdin, QIODevice::ReadOnly)
                                    : (f.setFileName(QString::fromStdString(file)), f.open(QIODevice::ReadOnly));
    if (!opened)
        throw CommandFailed("cannot read " + file + ": " + f.errorString().toStdString());
    QByteArray bytes;
    while (bytes.size() <= kMaxImportBytes) {
        const QByteArray chunk = f.read(kMaxImportBytes + 1 - bytes.size());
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

} // namespace

int run_export(const CliContext& ctx, const ParsedArgs& args) {
    if (args.positional.size() != 1)
        throw UsageError("export takes one FILE");
    const std::string file = args.positional[0];
    auto db = open_schedule(ctx);
    ScheduleEditor editor(*db, ctx.messages);
    editor.load_at_start();
    const std::string text = export_schedule(*db, editor);
    if (file == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return kExitDone;
    }
    // Written beside the target and renamed over it: a failed export leaves the old file whole.
    QSaveFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !out.commit())
        throw CommandFailed("cannot write " + file + ": " + out.errorString().toStdString());
    return kExitDone;
}

int run_import(const CliContext& ctx, const ParsedArgs& args) {
    if (args.positional.size() != 1)
        throw UsageError("import takes one FILE");
    const std::string file = args.positional[0];
    const QByteArray bytes = read_input(file);
    auto db = open_schedule(ctx);
    ScheduleEditor editor(*db, ctx.messages);
    editor.load_at_start();
    const std::vector<ImportDay> days = read_schedule(bytes, file, editor);

    // Everything checked: now the whole replacement, or nothing.
    Transaction tx(*db);
    db->execute(sql::kDeleteAllTasks);
    for (const auto& d : kWeekdays)
        write_day_header_fields(*db, d.code, {{"Allsteps", std::string(kNoCode)}});
    for (const ImportDay& day : days) {
        editor.select_day(day.code);
        for (TaskChoices c : day.tasks) {
            c.power_on = day.power_on;
            c.power_off = day.power_off;
            if (const std::string why = apply_task_choices(editor, c, MissingChoice::Refuse); !why.empty())
                throw CommandFailed(file + ": " + why);
            if (!editor.add_task()) {
                if (const std::string why = unreadable_code_text(editor); !why.empty())
                    throw CommandFailed(file + ": " + std::string(find_weekday(day.code)->name) + ": " + why +
                                        "; nothing was imported");
                ctx.messages.show_message("Nothing was imported.");
                return kExitFailed;
            }
        }
    }
    // ADD gives every day the power times of the day it added to; each day keeps its own here.
    for (const ImportDay& day : days)
        write_day_header_fields(*db, day.code,
                                {{"H_PowerOn", format_item(day.power_on.hour)},
                                 {"M_PowerOn", format_item(day.power_on.minute)},
                                 {"H_PowerOff", format_item(day.power_off.hour)},
                                 {"M_PowerOff", format_item(day.power_off.minute)}});
    tx.commit();
    return kExitDone;
}
