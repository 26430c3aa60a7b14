/*
 * Edits a task by the names of catalogue entries and turns the result into the codes a task
 * stores. A draft starts from the first choices or from a stored record, is changed in place by
 * the choices given, and is then copied field by field into the task's values. The draft points at
 * the catalogue's entries instead of copying them, so the catalogue must outlive it. Refused names
 * come back as text and unreadable codes as a value; a zone that cannot be switched throws
 * instead.
 */
#include "TaskChoices.h"

#include "CliArgs.h"
#include "CliText.h"
#include "schedule/NameLabels.h"
#include "services/Services.h"

namespace {
// A track code is shown as its number.
std::string decimal_of(const StoredText& item) {
    // An item that holds no number gives an empty text, which the caller then looks up like any
    // other entry name.
    const auto v = item_number(item);
    return v ? std::to_string(*v) : std::string();
}

// Chooses the media, keeping the mode and track shown before when the choices say so.
std::string apply_media(const ChoiceCatalogue& catalogue, TaskDraft& d, const TaskChoices& c, MissingChoice missing) {
    // The caller must have checked that a media was given. A refused one returns before the draft
    // is touched.
    const Choice* media = catalogue.media().find(*c.media);
    if (!media)
        return refused_media(*c.media, catalogue.media().names());
    // Taken before the assignments below overwrite the entries; the new media's lists are searched
    // by these names, since the old pointers belong to the old media's lists.
    const std::string previous_mode = d.mode ? d.mode->name : std::string();
    const std::string previous_track = d.track ? d.track->name : std::string();
    d.media = media;
    // After shown_task the two can differ; from here on the lists follow the media shown.
    d.offer_of = media->name;
    d.mode = catalogue.modes_of(d.offer_of).first();
    d.track = catalogue.tracks_of(d.offer_of).first();
    // The window's media change shows the first mode and track; a command that did not name them
    // keeps the ones shown before when the new media offers them too.
    if (missing == MissingChoice::KeepOrFirst) {
        // A mode the command names is left to apply_task_choices, which sets it next. With no mode
        // shown before, the new media's first one stays.
        if (!c.mode && !previous_mode.empty())
            if (const Choice* m = catalogue.modes_of(d.offer_of).find_exact(previous_mode))
                d.mode = m;
        if (!c.track && !previous_track.empty())
            if (const Choice* t = catalogue.tracks_of(d.offer_of).find_exact(previous_track))
                d.track = t;
    }
    return {};
}

// The offered track whose number carries that name (letter case ignored); none when no track
// does, or when two offered tracks carry it (either would be a guess).
const Choice* track_named(const ChoiceCatalogue& catalogue, const ChoiceSet& tracks, const NameMap& names,
                          std::string_view name) {
    // The search runs on after the first match, because only a full pass shows that the name is
    // unique.
    const Choice* found = nullptr;
    for (const Choice& track : tracks.choices) {
        const auto number = track_number(catalogue, track.name);
        const auto it = number ? names.find(*number) : names.end();
        if (it == names.end() || !equal_nocase(it->second, name))
            continue;
        if (found)
            return nullptr;
        found = &track;
    }
    return found;
}

// The set is the complete wish: a shown zone missing from it is closed. With {1, 3}, zones 1 and 3
// end open and the other shown zones closed.
void apply_zones(const ChoiceCatalogue& catalogue, TaskDraft& d, const std::set<int>& zones) {
    for (int zone = 1; zone <= kZonesShown; ++zone) {
        const bool open = zones.count(zone) > 0;
        const std::size_t i = static_cast<std::size_t>(zone - 1);
        // Skipped before the lookup test, so a missing row matters only for a zone that has to
        // change.
        if (d.zones.test(i) == open)
            continue;
        // Not the command's fault: the zone's row of the lookup tables is missing or unreadable.
        if (!(open ? catalogue.zones_opening() : catalogue.zones_closing()).test(i))
            throw CommandFailed("zone " + std::to_string(zone) + " could not be " + (open ? "opened" : "closed") +
                                "; nothing was changed");
        d.zones.set(i, open);
    }
}

// Leaves `code` as it was when the entry's code cannot be read; the returned value is then the
// caller's sign not to store the task.
std::optional<UnreadableCode> put_code(const Choice* entry, ChoiceTable table, ChoiceCode& code) {
    if (!entry) {
        // No media shown stores a media no row names; no mode or track is none.
        code = table == ChoiceTable::Media ? ChoiceCode::unnamed() : ChoiceCode();
        return std::nullopt;
    }
    if (const auto stored = entry->code.stored())
        code = *stored;
    return unreadable_entry(entry, table);
}
} // namespace

std::optional<UnreadableCode> unreadable_entry(const Choice* entry, ChoiceTable table) {
    if (!entry || entry->code.stored())
        return std::nullopt;
    // The malformed text, if there is one, goes along so that unreadable_code_text can quote it.
    return UnreadableCode{table_name(table), code_column(table), entry->name, entry->code.malformed};
}

std::string refused_media(std::string_view name, const std::vector<std::string>& names) {
    return "media " + quote(name) + " is not offered; the choices are " + describe_choices(names);
}

std::string refused_choice(std::string_view what, std::string_view name, const std::vector<std::string>& names,
                           std::string_view media) {
    // There is nothing to list here, so the advice is to leave the choice out.
    if (names.empty())
        return "media " + quote(media) + " offers no " + std::string(what) + "; give none";
    return std::string(what) + " " + quote(name) + " is not offered for media " + quote(media) + "; the choices are " +
           describe_choices(names);
}

std::string missing_choice(std::string_view what, const std::vector<std::string>& names, std::string_view media) {
    return "media " + quote(media) + " needs a " + std::string(what) + "; the choices are " + describe_choices(names);
}

// With no media to show, the media name is empty and the mode and track are looked up for that
// empty name. Time, zones and remark keep their defaults.
TaskDraft new_task(const ChoiceCatalogue& catalogue, const PowerTimes& power) {
    TaskDraft d;
    d.media = catalogue.media().first();
    d.offer_of = d.media_name();
    d.mode = catalogue.modes_of(d.offer_of).first();
    d.track = catalogue.tracks_of(d.offer_of).first();
    d.power = power;
    return d;
}

TaskDraft shown_task(const ChoiceCatalogue& catalogue, const TaskRecord& task, const PowerTimes& power,
                     MessageService& messages) {
    using C = TaskColumn;
    // Starting from a new task gives the fallbacks: a media that is not found leaves the first one
    // shown.
    TaskDraft d = new_task(catalogue, power);
    d.remark = task[C::Remark].value_or(std::string());
    if (const auto name = catalogue.tables().media_named(task[C::Media])) {
        // Set even when no offered entry has this name. The draft then shows the first media while
        // its mode and track lists are those of the stored one.
        d.offer_of = *name;
        for (const Choice& media : catalogue.media().choices)
            if (equal_nocase(media.name, *name)) {
                d.media = &media;
                break;
            }
    }
    // Replaces the first mode set by new_task even when nothing is found, so a stored mode the
    // media does not offer shows as none, not as the first. The track below works the same way.
    d.mode = catalogue.modes_of(d.offer_of).find_exact(catalogue.tables().mode_name(task[C::Mode]));
    d.track = catalogue.tracks_of(d.offer_of).find_exact(decimal_of(task[C::Music]));
    if (const auto t = task.time())
        d.time = *t;
    const std::vector<ZoneFlag> flags = task.zone_flags();
    for (std::size_t i = 0; i < flags.size() && i < static_cast<std::size_t>(kZonesShown); ++i) {
        // The zone's bit stays clear and no message is shown; the message below is for a readable
        // flag whose lookup row does not allow the switch.
        if (flags[i] == ZoneFlag::Other)
            continue;
        const bool open = flags[i] == ZoneFlag::Open;
        if ((open ? catalogue.zones_opening() : catalogue.zones_closing()).test(i))
            d.zones.set(i, open);
        else
            messages.show_message(editor_text::kZoneSwitchError);
    }
    return d;
}

// Media must come first, since it resets the mode and track and decides which lists the names are
// searched in. A refusal leaves the choices applied before it in the draft, so a refused draft is
// only partly edited.
std::string apply_task_choices(const ChoiceCatalogue& catalogue, TaskDraft& d, const TaskChoices& c,
                               MissingChoice missing) {
    if (c.media)
        if (std::string why = apply_media(catalogue, d, c, missing); !why.empty())
            return why;
    const std::string media = d.media_name();
    if (c.mode) {
        const ChoiceSet& modes = catalogue.modes_of(d.offer_of);
        d.mode = modes.find(*c.mode);
        if (!d.mode)
            return refused_choice("mode", *c.mode, modes.names(), media);
    }
    if (c.track) {
        const ChoiceSet& tracks = catalogue.tracks_of(d.offer_of);
        // The entry itself wins over a track's name: "12" picks the entry found as 12 even if
        // another track is named "12".
        d.track = tracks.find(*c.track);
        if (!d.track)
            d.track = track_named(catalogue, tracks, c.track_names, *c.track);
        if (!d.track)
            return refused_choice("track", *c.track, tracks.names(), media);
    }
    // An empty set closes every shown zone, while no set at all leaves the zones as they are.
    if (c.zones)
        apply_zones(catalogue, d, *c.zones);
    if (c.time)
        d.time = *c.time;
    if (c.remark)
        d.remark = *c.remark;
    if (c.power_on)
        d.power.on = *c.power_on;
    if (c.power_off)
        d.power.off = *c.power_off;
    return {};
}

// All three codes are tried before the result is chosen, so the readable ones are written even
// when another fails. Of several failures the media's is reported first, then the mode's, then the
// track's.
std::optional<UnreadableCode> entry_codes(const Choice* media, const Choice* mode, const Choice* track,
                                          TaskValues& task) {
    auto why = put_code(media, ChoiceTable::Media, task.media);
    const auto mode_why = put_code(mode, ChoiceTable::Mode, task.mode);
    const auto track_why = put_code(track, ChoiceTable::Track, task.track);
    return why ? why : mode_why ? mode_why : track_why;
}

// The task is complete only when nothing is returned; time, zones and remark are filled in either
// way.
std::optional<UnreadableCode> task_values(const TaskDraft& d, TaskValues& task) {
    task.time = d.time;
    task.zones = d.zones;
    task.remark = d.remark;
    return entry_codes(d.media, d.mode, d.track, task);
}

std::string unreadable_code_text(const UnreadableCode& u) {
    const std::string where = quote(u.entry) + " in " + u.table + " (column " + u.column + ")";
    if (u.malformed)
        return "the code " + quote(*u.malformed) + " of " + where + " is not one hex item";
    return "the code of " + where + " cannot be read";
}
