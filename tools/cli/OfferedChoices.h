#pragma once
// The choice catalogue as the command line reads it, with the window's messages for a list that
// cannot be read whole, and the entries a file's or a command's names choose in it. Export names
// stored codes by it; import and add check names against it and turn them into task values.
// Threading: the thread that owns the database connection.

#include "TaskChoices.h"
#include "schedule/ChoiceCatalogue.h"
#include "store/ScheduleTypes.h"

#include <set>
#include <string>

class MessageService;
class ScheduleStore;

// The catalogue; the window's message for each list that cannot be read whole is shown, the
// media's first, then each media's modes and tracks in the media's order.
ChoiceCatalogue read_catalogue(ScheduleStore& store, MessageService& messages);

// The same for a command that stores tasks: first the window's message for zones whose closed
// value cannot be read, when there are any (from the first of them on, closed zones add nothing).
ChoiceCatalogue read_catalogue_for_tasks(ScheduleStore& store, MessageService& messages);

// The entries a task's names choose: a mode or a track is null where the media offers none.
struct ChosenEntries {
    const Choice* media = nullptr;
    const Choice* mode = nullptr;
    const Choice* track = nullptr;
};

// Chooses the media, mode and track the names give, each by ChoiceSet::find. A media that offers
// modes or tracks needs one of each. Returns why a name was refused (naming the valid choices), or
// empty text.
std::string choose_entries(const ChoiceCatalogue& catalogue, const TaskChoices& choices, ChosenEntries& out);

// The codes of the chosen entries into the task; the first entry whose code cannot be read when
// one cannot (nothing is then stored).
std::optional<UnreadableCode> put_codes(const ChosenEntries& chosen, TaskValues& task);

// The zones to be open, each checked to have a value to open with; a zone that has none throws
// CommandFailed.
ZoneBits open_zone_bits(const ChoiceCatalogue& catalogue, const std::set<int>& open);
