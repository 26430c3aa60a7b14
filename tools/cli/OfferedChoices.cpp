#include "OfferedChoices.h"

#include "CliArgs.h"
#include "schedule/DayModel.h"
#include "services/Services.h"
#include "store/DatabaseError.h"
#include "store/ScheduleStore.h"

#include <map>

namespace {
using namespace editor_text;

std::vector<std::string> names_read(const NameList& list, MessageService& messages, const char* error) {
    if (!list.complete)
        messages.show_message(error);
    return list.names;
}

// The codes already looked up, by name: the media share their mode and track lists, and each
// name's code is read once per import or export however many media offer it.
using KnownCodes = std::map<std::string, CodeLookup, std::less<>>;

std::vector<OfferedEntry> with_codes(const std::vector<std::string>& names, ScheduleStore& store,
                                     CodeLookup (ScheduleStore::*lookup)(std::string_view), KnownCodes& known) {
    std::vector<OfferedEntry> entries;
    entries.reserve(names.size());
    for (const std::string& name : names) {
        auto it = known.find(name);
        if (it == known.end())
            it = known.emplace(name, (store.*lookup)(name)).first;
        entries.push_back({name, it->second});
    }
    return entries;
}

const OfferedEntry* pick(const std::vector<OfferedEntry>& entries, int index) {
    return index < 0 ? nullptr : &entries[static_cast<std::size_t>(index)];
}

// Chooses a mode or a track of the media by its name, or refuses; no name is no entry.
std::string choose_one(const char* what, const std::optional<std::string>& name,
                       const std::vector<OfferedEntry>& entries, const std::string& media, const OfferedEntry*& out) {
    if (!name)
        return entries.empty() ? std::string() : missing_choice(what, entry_names(entries), media);
    const int i = find_named(entries, *name, [](const OfferedEntry& e) -> const std::string& { return e.name; });
    if (i < 0)
        return refused_choice(what, *name, entry_names(entries), media);
    out = pick(entries, i);
    return {};
}

std::string unreadable_text(const OfferedEntry* entry, const char* table, const char* column) {
    if (!entry || entry->stored_code())
        return {};
    return unreadable_code_text({table, column, entry->name, entry->code.malformed});
}
} // namespace

std::optional<std::string> OfferedEntry::stored_code() const {
    switch (code.status) {
    case CodeLookup::Status::Found:
        return code.code;
    case CodeLookup::Status::NoRow:
        return std::string();
    case CodeLookup::Status::Unreadable:
        break;
    }
    return std::nullopt;
}

std::vector<OfferedMedia> read_offered_choices(ScheduleStore& store, MessageService& messages) {
    std::vector<OfferedMedia> offered;
    KnownCodes modes, tracks;
    for (const std::string& name : names_read(store.offered_media(), messages, kMediaError)) {
        const MediaOffer offer = media_offer(name);
        OfferedMedia m{{name, store.media_code(name)}, {}, {}};
        m.modes = with_codes(names_read(store.modes_for(offer.mode_filter), messages, kModeError), store,
                             &ScheduleStore::mode_code, modes);
        m.tracks = with_codes(names_read(store.tracks_flagged(offer.track_flag), messages, kTrackError), store,
                              &ScheduleStore::track_code, tracks);
        offered.push_back(std::move(m));
    }
    return offered;
}

std::vector<std::string> entry_names(const std::vector<OfferedEntry>& entries) {
    std::vector<std::string> names;
    for (const OfferedEntry& e : entries)
        names.push_back(e.name);
    return names;
}

std::string choose_entries(const std::vector<OfferedMedia>& offered, const TaskChoices& choices, ChosenEntries& out) {
    const std::string media = choices.media.value_or(std::string());
    const int i = find_named(offered, media, [](const OfferedMedia& m) -> const std::string& { return m.media.name; });
    if (i < 0) {
        std::vector<std::string> media_names;
        for (const OfferedMedia& m : offered)
            media_names.push_back(m.media.name);
        return refused_media(media, media_names);
    }
    out = {&offered[static_cast<std::size_t>(i)], nullptr, nullptr};
    const std::string& shown = out.media->media.name;
    std::string why = choose_one("mode", choices.mode, out.media->modes, shown, out.mode);
    if (why.empty())
        why = choose_one("track", choices.track, out.media->tracks, shown, out.track);
    return why;
}

std::string unreadable_entry_text(const ChosenEntries& chosen) {
    std::string why = unreadable_text(&chosen.media->media, "MediaTable", "MediaHex");
    if (why.empty())
        why = unreadable_text(chosen.mode, "modeTable", "modeHex");
    if (why.empty())
        why = unreadable_text(chosen.track, "MusicTable", "MusicHex");
    return why;
}

void put_codes(const ChosenEntries& chosen, TaskValues& task) {
    task.media = chosen.media->media.stored_code().value_or(std::string());
    task.mode = chosen.mode ? chosen.mode->stored_code().value_or(std::string()) : std::string(kNoCode);
    task.track = chosen.track ? chosen.track->stored_code().value_or(std::string()) : std::string(kNoCode);
}

ZoneValues::ZoneValues(ScheduleStore& store, MessageService& messages) : m_store(store) {
    // The zones from the first unreadable one on add nothing while closed, as in the window after
    // this message.
    const ClosedZoneValues closed = m_store.closed_zone_values();
    m_closed = closed.values;
    m_loaded = closed.complete;
    if (!m_loaded)
        messages.show_message(kZoneLoadError);
}

ZoneSet ZoneValues::zones(const std::set<int>& open) {
    ZoneSet set;
    set.values = m_closed;
    for (const int zone : open) {
        const std::size_t i = static_cast<std::size_t>(zone - 1);
        if (!m_open[i]) {
            try {
                m_open[i] = m_store.zone_value(zone, true);
            } catch (const DatabaseError&) {
                throw CommandFailed("zone " + std::to_string(zone) + " could not be opened; nothing was changed");
            }
        }
        set.values[i] = *m_open[i];
        set.open.set(i);
    }
    return set;
}
