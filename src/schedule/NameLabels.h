#pragma once
// How tracks and zones are shown with their names, and how a typed text finds a track: the forms
// the window's lists, the task list, the week view and the command line share.
// Pure functions; safe from any thread.

#include "store/ScheduleNames.h"
#include "store/ScheduleTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ChoiceCatalogue;

// The zones as a person reads them, runs of three or more joined: "1–4, 7, 9, 10". Empty text
// for no zone.
std::string zone_ranges_text(const ZoneBits& zones);
// The same zones with their names, for a tooltip: "1 Hall, 2 Gym, 3". Empty text for no zone.
std::string named_zones_text(const ZoneBits& zones, const ScheduleNames& names);
// A zone's caption in a tooltip: "Zone 3: Hall", or "Zone 3" without a name.
std::string zone_title(int zone, const ScheduleNames& names);

// A track as a list shows it: its entry (the number) beside the name of the number it sends,
// "17 Lesson bell"; the entry alone without a name.
std::string track_label(std::string_view entry, std::optional<int> number, const ScheduleNames& names);
// The same for a task list cell, which shows the track's number: "17" becomes "17 Lesson bell".
std::string track_cell_label(std::string_view number_text, const ScheduleNames& names);

// The number a frame sends for a MUSIC NAME entry (its lookup row's code); nullopt when the entry
// has no readable code.
std::optional<int> track_number(const ChoiceCatalogue& catalogue, std::string_view entry);

// One MUSIC NAME entry as a typed search sees it.
struct TrackEntry {
    std::string text;          // the entry (MusicID)
    std::optional<int> number; // the number its code sends
    std::string name;          // its name; empty without one
};
// The entry a typed text finds: digits find exactly the track of that number (or, failing that,
// the entry that reads exactly so); other text the first entry whose name begins with it, else the
// first whose name holds it, letter case ignored. -1 when none does.
int find_track_entry(const std::vector<TrackEntry>& entries, std::string_view typed);
