#pragma once
// A task as the command line edits it, by the names the window's choice lists offer: the entries
// chosen in the choice catalogue and the task's fields, set in the order an operator sets them,
// with the window's rules for what a media change keeps; and the messages that refuse a name.
// Threading: the thread that owns the database connection.

#include "schedule/ChoiceCatalogue.h"
#include "schedule/DayModel.h"
#include "schedule/ScheduleEditor.h"
#include "store/ScheduleNames.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class MessageService;

struct TaskChoices {
    std::optional<TimeValue> time;
    std::optional<std::string> media;
    std::optional<std::string> mode;
    std::optional<std::string> track;
    std::optional<std::set<int>> zones; // the zones to be open; every other shown zone closes
    std::optional<std::string> remark;
    std::optional<TimeValue> power_on;
    std::optional<TimeValue> power_off;
    // The tracks' names, by which --track may name a track as well as by its entry.
    NameMap track_names;
};

// Why a name is refused: a media that is not offered, a mode or track (`what`) the media does not
// offer, or none given where the media offers some. Each names the valid choices.
std::string refused_media(std::string_view name, const std::vector<std::string>& names);
std::string refused_choice(std::string_view what, std::string_view name, const std::vector<std::string>& names,
                           std::string_view media);
std::string missing_choice(std::string_view what, const std::vector<std::string>& names, std::string_view media);

// A task as the window would show it before ADD or MODIFY.
struct TaskDraft {
    const Choice* media = nullptr; // the MEDIA entry shown; none when the list shows none
    std::string offer_of;          // the media whose modes and tracks the lists offer
    const Choice* mode = nullptr;  // none: no mode shown
    const Choice* track = nullptr;
    ZoneBits zones;
    TimeValue time;
    std::string remark;
    PowerTimes power;

    std::string media_name() const { return media ? media->name : std::string(); }
};

// A new task on a day with these power times: the first media shown, with its first mode and track.
TaskDraft new_task(const ChoiceCatalogue& catalogue, const PowerTimes& power);
// A stored task as a click on its row shows it: its media when offered (else the first), the mode
// and track it stores where the lists offer them, its time, remark and shown zones. A zone whose
// value cannot be read stays closed, with the window's message.
TaskDraft shown_task(const ChoiceCatalogue& catalogue, const TaskRecord& task, const PowerTimes& power,
                     MessageService& messages);

// What a media change does to a mode or track that was not given.
enum class MissingChoice {
    First,       // the media's first choice, as the window shows it after a media change
    KeepOrFirst, // the entry shown before the change when the new media offers it, else the first
};

// Applies the choices given, in the order an operator would: media, mode, track, zones, time,
// remark, power times. Returns an empty text, or why a choice was refused (naming the valid
// choices). A zone that cannot be switched (its lookup row is missing) throws CommandFailed.
std::string apply_task_choices(const ChoiceCatalogue& catalogue, TaskDraft& draft, const TaskChoices& choices,
                               MissingChoice missing);

// The entry of that table when its code cannot be read; nothing for no entry or one whose code reads.
std::optional<UnreadableCode> unreadable_entry(const Choice* entry, ChoiceTable table);
// The codes of the entries into the task (no mode or no track: none); the first entry whose code
// cannot be read when one cannot.
std::optional<UnreadableCode> entry_codes(const Choice* media, const Choice* mode, const Choice* track,
                                          TaskValues& task);
// The draft as the values a task stores; the first entry whose code cannot be read when one cannot.
std::optional<UnreadableCode> task_values(const TaskDraft& draft, TaskValues& task);

// Why a chosen entry's code cannot be stored: "the code of 'ALL' in modeTable (column modeHex)
// cannot be read", or "the code 'zz,' of 'ALL' in modeTable (column modeHex) is not one hex item".
std::string unreadable_code_text(const UnreadableCode& code);
