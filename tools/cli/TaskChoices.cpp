#include "TaskChoices.h"

#include "CliArgs.h"
#include "CliText.h"

#include <vector>

namespace {
std::string quoted(std::string_view s) {
    return quote(s);
}

// Why `name` cannot be chosen in `list`, for a list of `what` offered for the media shown.
std::string refusal(std::string_view what, std::string_view name, const ChoiceList& list, std::string_view media) {
    if (list.entries.empty())
        return "media " + quoted(media) + " offers no " + std::string(what) + "; give none";
    return std::string(what) + " " + quoted(name) + " is not offered for media " + quoted(media) +
           "; the choices are " + describe_choices(list.entries);
}

std::string needed(std::string_view what, const ChoiceList& list, std::string_view media) {
    return "media " + quoted(media) + " needs a " + std::string(what) + "; the choices are " +
           describe_choices(list.entries);
}
} // namespace

int find_choice(const ChoiceList& list, std::string_view name) {
    const int exact = list.find(name);
    return exact >= 0 ? exact : list.find_nocase(name);
}

std::string apply_task_choices(ScheduleEditor& editor, const TaskChoices& c, MissingChoice missing) {
    const EditorState& s = editor.state();
    if (c.media) {
        const int i = find_choice(s.media_list, *c.media);
        if (i < 0)
            return "media " + quoted(*c.media) + " is not offered; the choices are " +
                   describe_choices(s.media_list.entries);
        const std::string previous_mode = s.mode_list.text();
        const std::string previous_track = s.track_list.text();
        editor.choose_media(i);
        // The window's media change shows the first mode and track; a command that did not name
        // them keeps the ones shown before when the new media offers them too.
        if (missing == MissingChoice::KeepOrFirst) {
            if (!c.mode && !previous_mode.empty())
                if (const int m = s.mode_list.find(previous_mode); m >= 0)
                    editor.choose_mode(m);
            if (!c.track && !previous_track.empty())
                if (const int t = s.track_list.find(previous_track); t >= 0)
                    editor.choose_track(t);
        }
    }
    const std::string media = s.media_list.text();
    if (c.mode) {
        const int i = find_choice(s.mode_list, *c.mode);
        if (i < 0)
            return refusal("mode", *c.mode, s.mode_list, media);
        editor.choose_mode(i);
    } else if (missing == MissingChoice::Refuse && !s.mode_list.entries.empty()) {
        return needed("mode", s.mode_list, media);
    }
    if (c.track) {
        const int i = find_choice(s.track_list, *c.track);
        if (i < 0)
            return refusal("track", *c.track, s.track_list, media);
        editor.choose_track(i);
    } else if (missing == MissingChoice::Refuse && !s.track_list.entries.empty()) {
        return needed("track", s.track_list, media);
    }
    if (c.zones) {
        for (int zone = 1; zone <= kZonesShown; ++zone) {
            const bool open = c.zones->count(zone) > 0;
            const std::size_t i = static_cast<std::size_t>(zone - 1);
            if ((s.zone_flags[i] == "1,") == open)
                continue;
            editor.switch_zone(zone, open ? ZoneTarget::Open : ZoneTarget::Close);
            // Not the command's fault: the zone's row of the lookup tables is missing or unreadable.
            if ((s.zone_flags[i] == "1,") != open)
                throw CommandFailed("zone " + std::to_string(zone) + " could not be " + (open ? "opened" : "closed") +
                                    "; nothing was changed");
        }
    }
    if (c.time)
        editor.set_task_time(*c.time);
    if (c.remark)
        editor.set_remark(*c.remark);
    if (c.power_on)
        editor.set_power_on_time(*c.power_on);
    if (c.power_off)
        editor.set_power_off_time(*c.power_off);
    return {};
}

std::string unreadable_code_text(const ScheduleEditor& editor) {
    const auto u = editor.unreadable_code();
    if (!u)
        return {};
    return "the code of " + quoted(u->entry) + " in " + u->table + " (column " + u->column + ") cannot be read";
}
