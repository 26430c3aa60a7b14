#pragma once
// The names a person gives the controller's tracks and the zones ("Lesson bell", "Hall"). They live
// in two tables of this program's own in the schedule database, TrackNames and ZoneNames, beside
// the lookup tables: a name travels with its schedule through SAVE, OPEN and --db, and no code,
// frame or lookup row changes meaning because of it. A track's name belongs to the number a frame
// sends for it (the number the task list shows), a zone's to its zone number. A schedule written
// before names existed has neither table: it reads as one without names, and its first name makes
// the table.
// Threading: as its ScheduleDatabase (one thread at a time).

#include <map>
#include <string>
#include <string_view>

class ScheduleDatabase;

enum class NamedKind { Track, Zone };

inline constexpr int kMaxNameLength = 40; // characters
inline constexpr int kTrackNumbers = 255; // tracks 1..255, as one frame byte names them

// Names by number; a number without a name has no entry.
using NameMap = std::map<int, std::string>;

struct ScheduleNames {
    NameMap tracks;
    NameMap zones;

    NameMap& of(NamedKind kind) { return kind == NamedKind::Track ? tracks : zones; }
    const NameMap& of(NamedKind kind) const { return kind == NamedKind::Track ? tracks : zones; }
    // The name of that track or zone; empty text when it has none.
    std::string name(NamedKind kind, int number) const;
};

// A name as it is kept: the blanks at either end dropped. An empty result removes the name.
std::string trimmed_name(std::string_view text);
// Why a text cannot be a name, or empty text: a name is printable UTF-8 text (no tab, line break or
// other control character) of at most kMaxNameLength characters.
std::string name_problem(std::string_view text);
// Why a number names no track (1..255) or no zone (1..zones), or empty text.
std::string name_number_problem(NamedKind kind, int number, int zones);

// Every name of the schedule. Throws DatabaseError when a table cannot be read.
ScheduleNames read_names(ScheduleDatabase& db);
// The same for showing names beside what they name: none when they cannot be read (a table of
// that name another program made), so that what they would stand beside is still shown.
ScheduleNames names_to_show(ScheduleDatabase& db);
// Sets each name of `names` (a trimmed empty name removes it) in one transaction. A name or number
// that cannot be one throws std::invalid_argument with its problem before anything is written;
// DatabaseError when the database refuses, nothing written then either.
void write_names(ScheduleDatabase& db, NamedKind kind, const NameMap& names, int zones);
