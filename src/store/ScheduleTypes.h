#pragma once
// The values the schedule store reads and writes: times of day, zone sets, tasks and day headers
// as stored rows, and the lookup content. The stored text forms stay inside the store; these
// types carry values, and for stored rows the column texts together with what they denote.
// Pure data and functions; safe from any thread.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Names a stored row for as long as it exists, whatever is written into it.
using RowKey = long long;

inline constexpr int kZoneCount = 24;
inline constexpr int kZoneGroups = 3;
inline constexpr int kMaxSteps = 99;

// A time of day as the pickers hold it (their date part is never used).
struct TimeValue {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const TimeValue&) const = default;
};

// "HH:MM:SS", the form of a task's time in the task list; sorts in time order.
std::string play_time_text(const TimeValue& t);
// Reads "H:M:S" (decimal fields); nullopt unless there are three fields forming a valid time.
std::optional<TimeValue> parse_play_time(std::string_view text);

// The power-on and power-off times every day header carries (hour and minute).
struct PowerTimes {
    TimeValue on;
    TimeValue off;
};

// A lookup table's code as a task stores it: exactly the text its lookup row holds, or the code
// of no entry. What the text is only the store reads or writes; elsewhere a code is compared, and
// asked for the byte a frame sends for it.
class ChoiceCode {
public:
    // No mode or no track: the controller's "none".
    ChoiceCode();
    // A chosen entry that no lookup row names: a task stores it as an empty code, which sends no
    // frame.
    static ChoiceCode unnamed();
    // The byte a frame sends for the code; nullopt when it holds no number (an unnamed entry).
    std::optional<std::uint8_t> byte() const;
    // Whether the code is exactly one item of a byte, as every code the lookup tables give a task
    // is: any other is sent as some other byte than it seems to name.
    bool is_one_item() const;
    bool operator==(const ChoiceCode&) const = default;

private:
    friend struct StoredCode;
    explicit ChoiceCode(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

// The zones a task plays into, zone 1 first.
using ZoneBits = std::bitset<kZoneCount>;

// A task as the editor, the command line and import write it. The store turns the codes into
// their stored text and the open zones into the task's zone bytes (from ZoneStateTable) and its
// zone flags.
struct TaskValues {
    TimeValue time;
    ChoiceCode media = ChoiceCode::unnamed();
    ChoiceCode mode;
    ChoiceCode track;
    ZoneBits zones;
    std::string remark;
};

// One column of a stored row as read: its text, or nullopt where the column is NULL.
using StoredText = std::optional<std::string>;

// The number an item column stands for: the value of its first item, or of the whole text when it
// has no comma. nullopt when NULL or when no digit converts.
std::optional<long long> item_number(const StoredText& column);

enum class TaskColumn : std::size_t {
    Address,
    Len,
    Control,
    Week,
    WeekTitle,
    Step,
    StepTitle,
    Hours,
    Minutes,
    Second,
    Media,
    Music,
    Mode,
    Zone,
    PlayTime,
    Remark,
    RoomBits,
};
// Every column of a stored task by its stored name, in TaskColumn order.
inline constexpr std::array<std::string_view, 17> kTaskColumns{
    "Address", "Len",   "Control", "week", "weektitle", "step",     "steptitle", "Hours",    "Minutes",
    "Second",  "media", "Music",   "mode", "zone",      "PlayTime", "remark",    "roombits",
};

// The number a stored `steptitle` holds: decimal digits only, at most nine of them; nullopt for
// any other text (empty, signed, blanks, letters, fractions, numbers beyond nine digits). The one
// reading of a step number, stored or shown in a list cell or typed: a guess at one would name
// another task.
std::optional<int> step_number(std::string_view steptitle);

// What a stored zone flag piece asks of its zone.
enum class ZoneFlag { Open, Closed, Other };
// The flags of a roombits text in zone order (at most 24), up to the last piece that ends with
// its comma: "1" opens, "0" closes, any other piece leaves its zone alone.
std::vector<ZoneFlag> zone_flags_of(std::string_view roombits);

// A stored task row.
struct TaskRecord {
    RowKey key = 0;
    std::array<StoredText, kTaskColumns.size()> columns;

    const StoredText& operator[](TaskColumn c) const { return columns[static_cast<std::size_t>(c)]; }
    // The first of the given columns that is NULL; nullopt when every one of them reads.
    std::optional<TaskColumn> first_null(std::initializer_list<TaskColumn> among) const;
    // The whole step number steptitle holds (see step_number); nullopt when NULL or not one.
    std::optional<int> step() const;
    // The task's time from PlayTime; nullopt unless it reads as a time of day.
    std::optional<TimeValue> time() const;
    // The zone flags of roombits in zone order, up to the last piece that ends with its comma.
    std::vector<ZoneFlag> zone_flags() const;
    // The code a code column (Media, Mode or Music) holds, to compare with a catalogue's codes;
    // nullopt when NULL.
    std::optional<ChoiceCode> code(TaskColumn c) const;
};

enum class HeaderColumn : std::size_t {
    Address,
    Len,
    Control,
    AllSteps,
    PowerOnHour,
    PowerOnMinute,
    PowerOffHour,
    PowerOffMinute
};
inline constexpr std::array<std::string_view, 8> kHeaderColumns{
    "Address", "Len", "Control", "AllSteps", "H_PowerOn", "M_PowerOn", "H_PowerOff", "M_PowerOff",
};

// A stored day header row.
struct HeaderRecord {
    RowKey key = 0;
    std::array<StoredText, kHeaderColumns.size()> columns;

    const StoredText& operator[](HeaderColumn c) const { return columns[static_cast<std::size_t>(c)]; }
    std::optional<HeaderColumn> first_null(std::initializer_list<HeaderColumn> among) const;
    // The stored step count; nullopt when NULL or unreadable.
    std::optional<long long> step_count() const { return item_number((*this)[HeaderColumn::AllSteps]); }
    // The power times, each when both its items read as an hour and a minute.
    std::optional<TimeValue> power_on() const;
    std::optional<TimeValue> power_off() const;
};

// The stored name of a column.
std::string_view column_name(TaskColumn c);
std::string_view column_name(HeaderColumn c);

// Names read from a lookup table in their order. complete is false when a row could not be read:
// the names before it stay.
struct NameList {
    std::vector<std::string> names;
    bool complete = true;
};

// Every zone's ZoneStateTable values as the editor reads them (the first row of the zone, zone 1
// first); nullopt where the zone has no row or the value cannot be read.
struct ZoneRows {
    std::array<std::optional<std::string>, kZoneCount> closed;
    std::array<std::optional<std::string>, kZoneCount> open;
};

// Why the zone values that read break what the editor's zones rely on, or empty text: a zone
// counts as closed only while its value is "0x00,", and a zone byte is the plain sum of its group's
// values, so every Close value must be "0x00," and every Open value one bit, as one item, that no
// other zone of its group has. A zone that does not read is left to the loading, which says so.
std::string zone_values_problem(const ZoneRows& rows);

// Per zone group (zones 1-8, 9-16, 17-24), the bits of the zones that keep those rules. Any other
// bit of a zone byte opens no zone the operator can see.
std::array<std::uint8_t, kZoneGroups> zone_group_bits(const ZoneRows& rows);

// The code a lookup table gives a chosen name. A code that is not exactly one item of a byte
// cannot be read as one, just as a NULL code cannot: stored into a task it would send some other
// byte than its row seems to give (0x00 for "zz," or "", 0x01 for "0x01,0x02,").
struct CodeLookup {
    enum class Status { Found, NoRow, Unreadable };
    Status status = Status::NoRow;
    ChoiceCode code = ChoiceCode::unnamed(); // the row's code when Found
    // When Unreadable: the text the row holds where it is not one item; nullopt when the code
    // could not be read at all (NULL, or the query failed).
    std::optional<std::string> malformed;
    // The code a task stores for the entry: the row's, or unnamed when no row names it; nullopt
    // when it cannot be read.
    std::optional<ChoiceCode> stored() const;
};

// The code items of MediaTable and modeTable with their names, in stored order, read once to show
// a list of tasks.
struct LookupTables {
    std::vector<std::pair<std::string, std::string>> media; // code item, name
    std::vector<std::pair<std::string, std::string>> modes; // code item, name
    // False when a table could not be read whole; its codes read so far still name.
    bool complete = true;

    // The name of the first row whose code is exactly the stored text; nullopt when none is.
    std::optional<std::string> media_named(const StoredText& code) const;
    // The name of the first media row whose code is one item of that byte, as a frame sends it.
    std::optional<std::string> media_sending(std::uint8_t byte) const;
    // The name shown for a stored code: its row's name, or else the stored text itself.
    std::string media_name(const StoredText& code) const;
    std::string mode_name(const StoredText& code) const;
};

// Why a day could not be copied: the step that failed. None when the target holds the copy.
enum class CopyFailure { None, Clear, ZeroCount, Tasks, StepCount };

// A whole day program for replacing the week: the day's power times and its tasks (any order).
struct DayProgram {
    std::uint8_t day = 0; // 1..7
    PowerTimes power;
    std::vector<TaskValues> tasks;
};

// What adding to several days did: the new rows' keys (day by day), or the days without room for
// what was to be added, in which case nothing was added.
struct DaysAdded {
    std::vector<RowKey> keys;
    std::vector<std::uint8_t> full_days;
};
