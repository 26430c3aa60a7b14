/*
 * Builds the catalogue of media, modes, tracks and zones from the store and then answers lookups
 * from memory. read fetches the media first, since their names, put through media_offer, decide
 * which mode filters and track flags are needed; with_codes then turns each list of names into a
 * ChoiceSet with codes. modes_of and tracks_of apply the same media_offer rule to find the list
 * read under that key, so reading and lookup must keep sharing it.
 */
#include "schedule/ChoiceCatalogue.h"

#include "store/ScheduleStore.h"

#include <set>

MediaOffer media_offer(std::string_view media_name) {
    // Compared letter for letter: "cd" is not "CD", so it would keep its own name as mode filter
    // and get the flag "false".
    const bool plays_tracks = media_name == "CD" || media_name == "MP3" || media_name == "Tune";
    return {std::string(media_name == "CD" ? "MP3" : media_name), plays_tracks ? "true" : "false"};
}

std::vector<std::string> ChoiceSet::names() const {
    std::vector<std::string> names;
    names.reserve(choices.size());
    for (const Choice& c : choices)
        names.push_back(c.name);
    return names;
}

const Choice* ChoiceSet::find(std::string_view name) const {
    // The exact pass runs over the whole list first, so with "tune" listed before "Tune", asking
    // for "Tune" finds the second.
    for (const bool exact : {true, false})
        for (const Choice& c : choices)
            if (exact ? c.name == name : equal_nocase(c.name, name))
                return &c;
    return nullptr;
}

const Choice* ChoiceSet::find_exact(std::string_view name) const {
    for (const Choice& c : choices)
        if (c.name == name)
            return &c;
    return nullptr;
}

const char* table_name(ChoiceTable table) {
    switch (table) {
    case ChoiceTable::Media:
        return "MediaTable";
    case ChoiceTable::Mode:
        return "modeTable";
    case ChoiceTable::Track:
        break;
    }
    return "MusicTable";
}

const char* code_column(ChoiceTable table) {
    switch (table) {
    case ChoiceTable::Media:
        return "MediaHex";
    case ChoiceTable::Mode:
        return "modeHex";
    case ChoiceTable::Track:
        break;
    }
    return "MusicHex";
}

namespace {
// The codes already looked up, by name: the media share their lists, and each name's code is
// read once however many lists hold it.
using KnownCodes = std::map<std::string, CodeLookup, std::less<>>;

// known is keyed by name alone, so one map may serve only one lookup function; read therefore
// keeps separate maps for media, modes and tracks. Whatever a lookup returned is reused, so a name
// is not asked for again within that read.
ChoiceSet with_codes(const NameList& names, ScheduleStore& store, CodeLookup (ScheduleStore::*lookup)(std::string_view),
                     KnownCodes& known) {
    ChoiceSet set;
    set.complete = names.complete;
    set.choices.reserve(names.names.size());
    for (const std::string& name : names.names) {
        auto it = known.find(name);
        if (it == known.end())
            it = known.emplace(name, (store.*lookup)(name)).first;
        set.choices.push_back({name, it->second});
    }
    return set;
}

const ChoiceSet& set_of(const std::map<std::string, ChoiceSet, std::less<>>& sets, std::string_view key) {
    // Static, so that the reference handed out for an unknown key outlives the call.
    static const ChoiceSet kNone;
    const auto it = sets.find(key);
    return it == sets.end() ? kNone : it->second;
}
} // namespace

ChoiceCatalogue ChoiceCatalogue::read(ScheduleStore& store, Lists lists) {
    ChoiceCatalogue c;
    KnownCodes media, modes, tracks;
    c.m_media = with_codes(store.offered_media(), store, &ScheduleStore::media_code, media);
    c.m_tables = store.lookup_tables();
    // What every media offers (a stored task may name one that is no longer in use); for the
    // window also the lists shown before any media is chosen or for none, and the modes named by
    // a media's own name, which its start-up shows for a moment.
    const bool window = lists == Lists::ForTheWindow;
    std::set<std::string, std::less<>> filters;
    std::set<std::string, std::less<>> flags;
    const auto add_media = [&](const std::string& name) {
        // This matters for CD, whose own name differs from the filter it offers, MP3: the window
        // gets both lists, while otherwise only the MP3 one is read.
        if (window)
            filters.insert(name);
        filters.insert(media_offer(name).mode_filter);
        flags.insert(std::string(media_offer(name).track_flag));
    };
    if (window)
        for (const char* name : {"MP3", ""})
            add_media(name);
    for (const Choice& m : c.m_media.choices)
        add_media(m.name);
    for (const auto& row : c.m_tables.media)
        add_media(row.second);
    // The sets have already removed repeats, so media that share a filter or flag cause one list
    // read between them.
    for (const std::string& filter : filters)
        c.m_modes.emplace(filter, with_codes(store.modes_for(filter), store, &ScheduleStore::mode_code, modes));
    for (const std::string& flag : flags)
        c.m_tracks.emplace(flag, with_codes(store.tracks_flagged(flag), store, &ScheduleStore::track_code, tracks));
    if (window)
        c.m_all_tracks = with_codes(store.all_tracks(), store, &ScheduleStore::track_code, tracks);
    const ZoneRows zones = store.zone_rows();
    for (std::size_t z = 0; z < kZoneCount; ++z) {
        c.m_closing.set(z, zones.closed[z].has_value());
        c.m_opening.set(z, zones.open[z].has_value());
    }
    c.m_zone_bits = zone_group_bits(zones);
    return c;
}

const ChoiceSet& ChoiceCatalogue::modes(std::string_view filter) const {
    return set_of(m_modes, filter);
}

const ChoiceSet& ChoiceCatalogue::tracks(std::string_view flag) const {
    return set_of(m_tracks, flag);
}

const ChoiceSet& ChoiceCatalogue::modes_of(std::string_view media_name) const {
    // The returned reference points into m_modes or to the shared empty set, not into the
    // temporary MediaOffer, whose string ends with this statement.
    return modes(media_offer(media_name).mode_filter);
}

const ChoiceSet& ChoiceCatalogue::tracks_of(std::string_view media_name) const {
    return tracks(media_offer(media_name).track_flag);
}
