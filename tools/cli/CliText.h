#pragma once
// The command line's own text forms: day names, times, zone lists, choice lists for messages,
// tab-separated cells and JSON strings.
// Pure functions; safe from any thread.

#include "schedule/DayModel.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// MONDAY..SUNDAY (any letter case), MON..SUN (any letter case) or 1..7; the day code 1..7.
std::optional<std::uint8_t> parse_day(std::string_view text);

// "HH:MM:SS" (hour with one or two digits, minute and second with two); a valid time of day.
std::optional<TimeValue> parse_task_time(std::string_view text);
// "HH:MM" (hour with one or two digits); seconds are 0.
std::optional<TimeValue> parse_power_time(std::string_view text);
// "HH:MM", the form the days command and the schedule file show power times in.
std::string power_time_text(const TimeValue& t);

// "1,3,9-12": zone numbers and ranges separated by commas; an empty text is no zone. Every
// number must lie within 1..max_zone. On failure error (when given) says why.
std::optional<std::set<int>> parse_zone_list(std::string_view text, int max_zone, std::string* error = nullptr);
// The shortest list in the same form: consecutive zones become ranges ("1,3,9-12").
std::string format_zone_list(const std::set<int>& zones);

// The names of a choice list for a message: quoted names separated by commas, with runs of
// consecutive whole numbers shown as ranges ("1-255") so a long track list stays readable.
std::string describe_choices(const std::vector<std::string>& names);

// A cell of tab-separated output: backslash, tab, line feed, carriage return and NUL as
// \\ \t \n \r \0, so that one task stays one whole line whatever its remark holds.
std::string tsv_cell(std::string_view text);

// A JSON string literal. Control characters are escaped; other bytes pass as they are, so the
// text must be UTF-8 (see is_valid_utf8).
std::string json_string(std::string_view text);
bool is_valid_utf8(std::string_view text);

// A value for a message: at most its first 40 characters, followed by "…" when there are more,
// so that a long value (a file pasted into an option) cannot bury the message. quote() puts it
// in single quotes.
std::string shorten(std::string_view text);
std::string quote(std::string_view text);

// Characters (Unicode code points) of a UTF-8 text; a byte that starts none counts as one.
std::size_t character_count(std::string_view text);

// Where byte `offset` of a text stands, as an editor shows it: "line 3, column 14", both from 1,
// the column counted in characters. An offset past the end is the end.
std::string text_position(std::string_view text, std::size_t offset);

// Why a remark given to the program cannot be stored: longer than kMaxRemarkLength characters,
// holding a NUL (which would cut it short wherever it is shown) or not UTF-8 text. Empty text when
// it can be stored.
std::string remark_problem(std::string_view remark);
