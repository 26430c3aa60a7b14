#pragma once
// The catalogue of every statement the program issues. Values are always bound (?1, ?2, ...),
// never spliced into the text. Queries without an order of their own keep the stored row order;
// ordered queries break ties by stored order as well.

#include <string>
#include <string_view>

namespace sql {
// Day header of one weekday: ?1 = day code text ("0x03,").
inline constexpr std::string_view kDayRow = "SELECT rowid, * FROM PreSendTable WHERE week = ?1 ORDER BY rowid";
// One task: ?1 = day code text, ?2 = step number.
inline constexpr std::string_view kOneTask =
    "SELECT rowid, * FROM SendMessageTable WHERE week = ?1 AND steptitle = ?2 ORDER BY rowid";
inline constexpr std::string_view kDayTasksByStep =
    "SELECT rowid, * FROM SendMessageTable WHERE week = ?1 ORDER BY steptitle ASC, rowid";
inline constexpr std::string_view kDayListingByStep =
    "SELECT rowid, steptitle, PlayTime, media, mode, Music, remark, roombits FROM SendMessageTable WHERE week = ?1 "
    "ORDER BY steptitle ASC, rowid";
// The step numbers of a day's tasks in time order, all a renumbering reads and writes.
inline constexpr std::string_view kDayStepsByTime =
    "SELECT rowid, step, steptitle FROM SendMessageTable WHERE week = ?1 ORDER BY PlayTime ASC, rowid";
// One task by its row key: ?1 = row key, ?2 = day code text (a key of another day finds nothing).
inline constexpr std::string_view kTaskByKey = "SELECT rowid, * FROM SendMessageTable WHERE rowid = ?1 AND week = ?2";

// Row writes. Each writes one row, so a failed constraint has nothing of its own statement to
// undo: OR FAIL then acts as the default ABORT does, and spares SQLite a statement journal, which
// would copy and encrypt every page the statement touches a second time (the enclosing
// transaction still rolls back whole).
// A new task with every column (kTaskColumns' order): ?1..?17; steptitle may be NULL until the
// day is renumbered.
inline constexpr std::string_view kNewTask =
    "INSERT OR FAIL INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
    "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)";
// Every column of a task but its step number: ?1..?15 in kTaskColumns' order, ?16 = row key.
inline constexpr std::string_view kWriteTask =
    "UPDATE OR FAIL SendMessageTable SET Address = ?1, Len = ?2, Control = ?3, week = ?4, weektitle = ?5, "
    "Hours = ?6, Minutes = ?7, Second = ?8, media = ?9, Music = ?10, mode = ?11, zone = ?12, PlayTime = ?13, "
    "remark = ?14, roombits = ?15 WHERE rowid = ?16";
// A task's step number in both forms: ?1 = step item, ?2 = steptitle, ?3 = row key.
inline constexpr std::string_view kWriteStep =
    "UPDATE OR FAIL SendMessageTable SET step = ?1, steptitle = ?2 WHERE rowid = ?3";
// A whole day header: ?1..?8 in kHeaderColumns' order, ?9 = row key.
inline constexpr std::string_view kWriteDayHeader =
    "UPDATE OR FAIL PreSendTable SET Address = ?1, Len = ?2, Control = ?3, AllSteps = ?4, H_PowerOn = ?5, "
    "M_PowerOn = ?6, H_PowerOff = ?7, M_PowerOff = ?8 WHERE rowid = ?9";
// A day header's power times: ?1..?4 in kHeaderColumns' order, ?5 = row key.
inline constexpr std::string_view kWriteDayPower =
    "UPDATE OR FAIL PreSendTable SET H_PowerOn = ?1, M_PowerOn = ?2, H_PowerOff = ?3, M_PowerOff = ?4 "
    "WHERE rowid = ?5";
// A day header's step count: ?1 = count item, ?2 = row key.
inline constexpr std::string_view kWriteStepCount = "UPDATE OR FAIL PreSendTable SET AllSteps = ?1 WHERE rowid = ?2";

// One task by its row key: ?1 = row key, ?2 = day code text (a key of another day deletes nothing).
inline constexpr std::string_view kDeleteTask = "DELETE FROM SendMessageTable WHERE rowid = ?1 AND week = ?2";
// Every task of a day, whatever its step number: ?1 = day code text.
inline constexpr std::string_view kDeleteDayTasks = "DELETE FROM SendMessageTable WHERE week = ?1";
inline constexpr std::string_view kOneZone = "SELECT rowid, * FROM ZoneStateTable WHERE ZoneName = ?1 ORDER BY rowid";
// Every zone row in stored order: a zone's values are those of the first row with its name.
inline constexpr std::string_view kAllZones = "SELECT rowid, * FROM ZoneStateTable ORDER BY rowid";
inline constexpr std::string_view kOfferedMedia = "SELECT rowid, * FROM MediaTable WHERE IsUse = 'true' ORDER BY rowid";
inline constexpr std::string_view kOneMedia = "SELECT rowid, * FROM MediaTable WHERE Media = ?1 ORDER BY rowid";
inline constexpr std::string_view kModesForMedia = "SELECT rowid, * FROM modeTable WHERE remark = ?1 ORDER BY rowid";
inline constexpr std::string_view kOneMode = "SELECT rowid, * FROM modeTable WHERE mode = ?1 ORDER BY rowid";
// Every media and mode row in stored order: the names by which stored codes are shown.
inline constexpr std::string_view kAllMedia = "SELECT rowid, * FROM MediaTable ORDER BY rowid";
inline constexpr std::string_view kAllModes = "SELECT rowid, * FROM modeTable ORDER BY rowid";
inline constexpr std::string_view kAllTracks = "SELECT rowid, * FROM MusicTable ORDER BY rowid";
// ?1 = "true" or "false".
inline constexpr std::string_view kTracksByFlag =
    "SELECT rowid, * FROM MusicTable WHERE IsUse = ?1 ORDER BY ID ASC, rowid";
inline constexpr std::string_view kOneTrack = "SELECT rowid, * FROM MusicTable WHERE MusicID = ?1 ORDER BY rowid";
// Every day header, Monday first (export, checks).
inline constexpr std::string_view kAllDayRows = "SELECT rowid, * FROM PreSendTable ORDER BY week, rowid";
// Every task of the week (export).
inline constexpr std::string_view kAllTasksOrdered =
    "SELECT rowid, * FROM SendMessageTable ORDER BY week, steptitle, rowid";
inline constexpr std::string_view kDeleteAllTasks = "DELETE FROM SendMessageTable";
// A new schedule database: its tables and default content.
// Text columns compare without regard to letter case; steptitle and MusicTable.ID are whole numbers.
// SendMessageTable has no index: it never holds more than 7 x 99 rows, a scan of them costs less
// than keeping an index on (week, steptitle) current through every renumbering (measured).
inline constexpr std::string_view kCreateTables = R"(
CREATE TABLE SendMessageTable (
    Address   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Len       TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Control   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    week      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    weektitle TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    step      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    steptitle INTEGER,
    Hours     TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Minutes   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Second    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    media     TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Music     TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    mode      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    zone      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    PlayTime  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    remark    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    roombits  TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE PreSendTable (
    week       TEXT NOT NULL COLLATE NOCASE,
    Address    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Len        TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Control    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    AllSteps   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    H_PowerOn  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    M_PowerOn  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    H_PowerOff TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    M_PowerOff TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE ZoneStateTable (
    ZoneName TEXT NOT NULL COLLATE NOCASE,
    Close    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Open     TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE MediaTable (
    Media    TEXT NOT NULL COLLATE NOCASE,
    MediaHex TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    IsUse    TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE modeTable (
    mode    TEXT NOT NULL COLLATE NOCASE,
    modeHex TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    remark  TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE MusicTable (
    ID       INTEGER NOT NULL,
    MusicID  TEXT NOT NULL COLLATE NOCASE,
    MusicHex TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    IsUse    TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
)";

inline constexpr std::string_view kNewDayHeader =
    "INSERT INTO PreSendTable (week, Address, Len, Control, AllSteps, H_PowerOn, M_PowerOn, H_PowerOff, M_PowerOff) "
    "VALUES (?1, '0xfe,', '0x07,', '0x0a,', '0x00,', '0x00,', '0x00,', '0x00,', '0x00,')";
inline constexpr std::string_view kNewZone =
    "INSERT INTO ZoneStateTable (ZoneName, Close, Open) VALUES (?1, '0x00,', ?2)";
inline constexpr std::string_view kNewMedia = "INSERT INTO MediaTable (Media, MediaHex, IsUse) VALUES (?1, ?2, 'true')";
inline constexpr std::string_view kNewMode = "INSERT INTO modeTable (mode, modeHex, remark) VALUES (?1, ?2, ?3)";
inline constexpr std::string_view kNewTrack =
    "INSERT INTO MusicTable (ID, MusicID, MusicHex, IsUse) VALUES (?1, ?2, ?3, 'true')";
// How many header rows a day has: ?1 = day code text.
inline constexpr std::string_view kCountDayHeaders = "SELECT count(*) FROM PreSendTable WHERE week = ?1";

// Rows as they stand with their keys, to be put back exactly (undo and redo): every header, and a
// day's tasks in key order (?1 = day code text).
inline constexpr std::string_view kAllDayRowsByKey = "SELECT rowid, * FROM PreSendTable ORDER BY rowid";
inline constexpr std::string_view kDayTasksByKey =
    "SELECT rowid, * FROM SendMessageTable WHERE week = ?1 ORDER BY rowid";
// A task put back under the key it had: ?1..?17 in kTaskColumns' order, ?18 = row key.
inline constexpr std::string_view kPutTaskWithKey =
    "INSERT OR FAIL INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
    "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits, rowid) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)";
// Every column of a task: ?1..?17 in kTaskColumns' order, ?18 = row key.
inline constexpr std::string_view kWriteWholeTask =
    "UPDATE OR FAIL SendMessageTable SET Address = ?1, Len = ?2, Control = ?3, week = ?4, weektitle = ?5, "
    "step = ?6, steptitle = ?7, Hours = ?8, Minutes = ?9, Second = ?10, media = ?11, Music = ?12, mode = ?13, "
    "zone = ?14, PlayTime = ?15, remark = ?16, roombits = ?17 WHERE rowid = ?18";
// One task by its row key, whatever its day: ?1 = row key.
inline constexpr std::string_view kDeleteTaskByKey = "DELETE FROM SendMessageTable WHERE rowid = ?1";
// The names of tracks and zones (ScheduleNames.h): one table for each, made by the first name.
inline constexpr std::string_view kTrackNamesTable = "TrackNames";
inline constexpr std::string_view kZoneNamesTable = "ZoneNames";
// How many tables have that name: ?1 = table name.
inline constexpr std::string_view kCountTables =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1";
std::string create_names_table(std::string_view table);
std::string all_names(std::string_view table);
// ?1 = number, ?2 = name.
std::string set_name(std::string_view table);
// ?1 = number.
std::string remove_name(std::string_view table);

// Counts no rows but fails unless the table has every one of the columns (a comma-separated list).
std::string columns_probe(std::string_view table, std::string_view columns);
} // namespace sql
