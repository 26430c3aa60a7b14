#include "TaskChoices.h"

#include "CliArgs.h"
#include "CliText.h"

namespace {
// The entry of a list by its name, or -1.
int find_choice(const ChoiceList& list, std::string_view name) {
    return find_name(list.entries, name);
}

// Chooses the media, keeping the mode and track shown before when the choices say so.
std::string apply_media(ScheduleEditor& editor, const TaskChoices& c, MissingChoice missing) {
    const EditorState& s = editor.state();
    const int i = find_choice(s.media_list, *c.media);
    if (i < 0)
        return refused_media(*c.media, s.media_list.entries);
    const std::string previous_mode = s.mode_list.text();
    const std::string previous_track = s.track_list.text();
    editor.choose_media(i);
    // The window's media change shows the first mode and track; a command that did not name them
    // keeps the ones shown before when the new media offers them too.
    if (missing == MissingChoice::KeepOrFirst) {
        if (!c.mode && !previous_mode.empty())
            if (const int m = s.mode_list.find(previous_mode); m >= 0)
                editor.choose_mode(m);
        if (!c.track && !previous_track.empty())
            if (const int t = s.track_list.find(previous_track); t >= 0)
                editor.choose_track(t);
    }
    return {};
}

void apply_zones(ScheduleEditor& editor, const std::set<int>& zones) {
    const EditorState& s = editor.state();
    for (int zone = 1; zone <= kZonesShown; ++zone) {
        const bool open = zones.count(zone) > 0;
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
} // namespace

int find_name(const std::vector<std::string>& names, std::string_view name) {
    return find_named(names, name, [](const std::string& n) -> const std::string& { return n; });
}

std::string refused_media(std::string_view name, const std::vector<std::string>& names) {
    return "media " + quote(name) + " is not offered; the choices are " + describe_choices(names);
}

std::string refused_choice(std::string_view what, std::string_view name, const std::vector<std::string>& names,
                           std::string_view media) {
    if (names.empty())
        return "media " + quote(media) + " offers no " + std::string(what) + "; give none";
    return std::string(what) + " " + quote(name) + " is not offered for media " + quote(media) + "; the choices are " +
           describe_choices(names);
}

std::string missing_choice(std::string_view what, const std::vector<std::string>& names, std::string_view media) {
    return "media " + quote(media) + " needs a " + std::string(what) + "; the choices are " + describe_choices(names);
}

std::string apply_task_choices(ScheduleEditor& editor, const TaskChoices& c, MissingChoice missing) {
    const EditorState& s = editor.state();
    if (c.media)
        if (std::string why = apply_media(editor, c, missing); !why.empty())
            return why;
    const std::string media = s.media_list.text();
    if (c.mode) {
        const int i = find_choice(s.mode_list, *c.mode);
        if (i < 0)
            return refused_choice("mode", *c.mode, s.mode_list.entries, media);
        editor.choose_mode(i);
    }
    if (c.track) {
        const int i = find_choice(s.track_list, *c.track);
        if (i < 0)
            return refused_choice("track", *c.track, s.track_list.entries, media);
        editor.choose_track(i);
    }
    if (c.zones)
        apply_zones(editor, *c.zones);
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

std::string unreadable_code_text(const UnreadableCode& u) {
    const std::string where = quote(u.entry) + " in " + u.table + " (column " + u.column + ")";
    if (u.malformed)
        return "the code " + quote(*u.malformed) + " of " + where + " is not one hex item";
    return "the code of " + where + " cannot be read";
}

std::string unreadable_code_text(const ScheduleEditor& editor) {
    const auto u = editor.unreadable_code();
    return u ? unreadable_code_text(*u) : std::string();
}
