#pragma once
// Setting the editor's task through its own operations, by the names the choice lists offer, so
// that the command line gets exactly the checks and codes of the main window's selectors; and the
// messages that refuse a name.
// Threading: as ScheduleEditor (one thread).

#include "schedule/DayModel.h"
#include "schedule/ScheduleEditor.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct TaskChoices {
    std::optional<TimeValue> time;
    std::optional<std::string> media;
    std::optional<std::string> mode;
    std::optional<std::string> track;
    std::optional<std::set<int>> zones; // the zones to be open; every other shown zone closes
    std::optional<std::string> remark;
    std::optional<TimeValue> power_on;
    std::optional<TimeValue> power_off;
};

// Index of the entry with exactly that name, else of one equal but for letter case, else -1.
int find_name(const std::vector<std::string>& names, std::string_view name);
// The same over any list, each entry's name given by name_of: no list of names is built.
template <class List, class NameOf>
int find_named(const List& list, std::string_view name, NameOf name_of) {
    for (const bool exact : {true, false})
        for (std::size_t i = 0; i < list.size(); ++i)
            if (exact ? std::string_view(name_of(list[i])) == name : equal_nocase(name_of(list[i]), name))
                return static_cast<int>(i);
    return -1;
}

// Why a name is refused: a media that is not offered, a mode or track (`what`) the media does not
// offer, or none given where the media offers some. Each names the valid choices.
std::string refused_media(std::string_view name, const std::vector<std::string>& names);
std::string refused_choice(std::string_view what, std::string_view name, const std::vector<std::string>& names,
                           std::string_view media);
std::string missing_choice(std::string_view what, const std::vector<std::string>& names, std::string_view media);

// What a media change does to a mode or track that was not given.
enum class MissingChoice {
    First,       // the media's first choice, as the window shows it after a media change
    KeepOrFirst, // the entry shown before the change when the new media offers it, else the first
};

// Applies the choices given, in the order an operator would: media, mode, track, zones, time,
// remark, power times. Returns an empty text, or why a choice was refused (naming the valid
// choices); a refusal may leave earlier choices applied (nothing is written to the database).
// A zone that cannot be switched (its lookup row is missing) throws CommandFailed.
std::string apply_task_choices(ScheduleEditor& editor, const TaskChoices& choices, MissingChoice missing);

// Why a chosen entry's code cannot be stored: "the code of 'ALL' in modeTable (column modeHex)
// cannot be read", or "the code 'zz,' of 'ALL' in modeTable (column modeHex) is not one hex item".
std::string unreadable_code_text(const UnreadableCode& code);
// The same for the editor's ADD or MODIFY that stored nothing; empty text when no code is the cause.
std::string unreadable_code_text(const ScheduleEditor& editor);
