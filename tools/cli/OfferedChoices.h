#pragma once
// What the lookup tables offer, read through the schedule store as the window's choice lists show
// it: every MEDIA choice with the MODE and MUSIC NAME choices it offers and the code of each, and
// the zones' values. Export names stored codes by them; import checks a file's names against them
// and turns them into the task values it stores.
// Threading: the thread that owns the database connection.

#include "TaskChoices.h"
#include "store/ScheduleTypes.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

class MessageService;
class ScheduleStore;

// A choice with its code as its lookup row gives it.
struct OfferedEntry {
    std::string name;
    CodeLookup code;
    // The code a task stores for this entry: the row's code, or empty text when no row names it.
    // nullopt when the code cannot be read.
    std::optional<std::string> stored_code() const;
};

struct OfferedMedia {
    OfferedEntry media;
    std::vector<OfferedEntry> modes;
    std::vector<OfferedEntry> tracks;
};

// Every MEDIA choice in its order with its choices. A list that cannot be read whole shows the
// window's message for it and keeps the entries read before the failure.
std::vector<OfferedMedia> read_offered_choices(ScheduleStore& store, MessageService& messages);

std::vector<std::string> entry_names(const std::vector<OfferedEntry>& entries);

// The entries a task's names choose: a mode or a track is null where the media offers none.
struct ChosenEntries {
    const OfferedMedia* media = nullptr;
    const OfferedEntry* mode = nullptr;
    const OfferedEntry* track = nullptr;
};

// Chooses the media, mode and track the names give, each by find_name. A media that offers
// modes or tracks needs one of each. Returns why a name was refused (naming the valid choices), or
// empty text.
std::string choose_entries(const std::vector<OfferedMedia>& offered, const TaskChoices& choices, ChosenEntries& out);

// Why a chosen entry's code cannot be stored ("the code of 'ALL' in modeTable (column modeHex)
// cannot be read"); empty text when all three read.
std::string unreadable_entry_text(const ChosenEntries& chosen);

// The media, mode and track codes of the chosen entries as a task stores them ("0x00," for no mode
// or no track). The entries' codes must read (see unreadable_entry_text).
void put_codes(const ChosenEntries& chosen, TaskValues& task);

// The zones' values when closed and when open, each read once. The closed values are read up
// front as the editor reads them: from the first zone whose row cannot be read on, closed zones
// have no value (loaded says so, and the window's message for it is shown).
class ZoneValues {
public:
    ZoneValues(ScheduleStore& store, MessageService& messages);
    bool loaded() const { return m_loaded; }
    // The zones of a task: the open ones with their open value, every other with its closed one.
    // A zone that cannot be opened throws CommandFailed.
    ZoneSet zones(const std::set<int>& open);

private:
    ScheduleStore& m_store;
    bool m_loaded = true;
    std::array<std::string, kZoneCount> m_closed;
    std::array<std::optional<std::string>, kZoneCount> m_open;
};
