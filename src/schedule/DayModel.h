#pragma once
// The fixed tables of the schedule editor: the media and mode names by which stored codes
// are shown, step items and task times.
// Pure data and functions; safe from any thread.

#include "protocol/Weekdays.h"
#include "store/ScheduleTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a stored media code is shown, and which choices are filled when a task with it is shown.
struct MediaEntry {
    std::string_view code_text;
    std::string_view name;
    std::string_view mode_filter; // modeTable.remark
    std::string_view track_flag;  // MusicTable.IsUse
};

inline constexpr std::array<MediaEntry, 5> kMediaTable{{
    {"0x01,", "close", "Close", "false"},
    {"0x02,", "CD", "MP3", "true"},
    {"0x03,", "Tune", "Tune", "true"},
    {"0x05,", "MP3", "MP3", "true"},
    {"0x09,", "AUX", "AUX", "false"},
}};

struct ModeName {
    std::string_view code_text;
    std::string_view name;
};

inline constexpr std::array<ModeName, 6> kModeNames{{
    {"0x00,", "ONE"},
    {"0x01,", "REPEAT"},
    {"0x02,", "ALL"},
    {"0x03,", "REPEAT ALL"},
    {"0x05,", "AM"},
    {"0x06,", "FM"},
}};

// The longest remark the REMARK field takes, in characters (Unicode code points): what two lines
// of the field hold, more than the task list's REMARK column shows. Typed, given on the command
// line or imported, a remark is held to it; one stored longer by another program stays as it is.
inline constexpr int kMaxRemarkLength = 100;
inline constexpr std::string_view kNoCode = "0x00,"; // no mode, no track, a closed zone

// Names compared as the database compares them: ASCII letters without regard to case.
bool equal_nocase(std::string_view a, std::string_view b);

const MediaEntry* find_media(std::string_view code_text);
// Name shown for a media code, or the code text itself.
std::string media_name(std::string_view code_text);
// Name shown for a mode code, or the code text itself.
std::string mode_name(std::string_view code_text);

// The two stored forms of a step number: `step` and `steptitle`.
std::string step_item(int step);
std::string step_title(int step);
