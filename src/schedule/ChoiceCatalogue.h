#pragma once
// What the lookup tables offer, read once per connection: every MEDIA choice with the MODE and
// MUSIC NAME choices it offers, each as a name and the code a task stores for it; the names of
// stored codes; and the zones. The editor's lists, the check, the command line's add and modify
// and import and export all resolve names through it, so that what a media offers is worked out
// in one place.
// Pure data once read; reading it takes the store's thread (one thread at a time).

#include "schedule/DayModel.h"
#include "store/ScheduleTypes.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ScheduleStore;

// One entry of a choice list: its name and the code its lookup row gives it.
struct Choice {
    std::string name;
    CodeLookup code;
};

// One choice list in the order of its rows. complete is false when the list could not be read
// whole: the entries read before stay.
struct ChoiceSet {
    std::vector<Choice> choices;
    bool complete = true;

    std::vector<std::string> names() const;
    // The entry with exactly that name, else one equal but for letter case; nullptr when none is.
    const Choice* find(std::string_view name) const;
    const Choice* find_exact(std::string_view name) const;
    // The entry a list shows first once filled: its first, unless it could not be read whole.
    const Choice* first() const { return complete && !choices.empty() ? &choices.front() : nullptr; }
    bool empty() const { return choices.empty(); }
};

// Which modes and tracks a media offers: the modeTable rows whose remark is mode_filter, and the
// MusicTable rows whose IsUse is track_flag. CD offers the MP3 modes; CD, MP3 and Tune offer the
// tracks flagged "true", every other media those flagged "false".
struct MediaOffer {
    std::string mode_filter;
    std::string_view track_flag;
};
MediaOffer media_offer(std::string_view media_name);

// Which lookup table holds an entry, and its code column: what a message about a code names.
enum class ChoiceTable { Media, Mode, Track };
const char* table_name(ChoiceTable table);
const char* code_column(ChoiceTable table);

class ChoiceCatalogue {
public:
    ChoiceCatalogue() = default;
    // Reads every list the window can show, and each entry's code once. What the media offer is
    // all that judging or storing a task needs: the list of every track, shown only before a
    // media is chosen, is read for the window alone.
    enum class Lists { Offered, ForTheWindow };
    static ChoiceCatalogue read(ScheduleStore& store, Lists lists = Lists::Offered);

    // The MEDIA choices (rows in use).
    const ChoiceSet& media() const { return m_media; }
    // The modes whose remark is filter, and the tracks whose IsUse is flag. A filter or flag no
    // list was read for offers nothing.
    const ChoiceSet& modes(std::string_view filter) const;
    const ChoiceSet& tracks(std::string_view flag) const;
    // What a media offers, by the rule of media_offer.
    const ChoiceSet& modes_of(std::string_view media_name) const;
    const ChoiceSet& tracks_of(std::string_view media_name) const;
    // Every track, the list shown before any media is chosen (read ForTheWindow only).
    const ChoiceSet& all_tracks() const { return m_all_tracks; }
    // The names of every media and mode row, by which stored codes are shown.
    const LookupTables& tables() const { return m_tables; }
    // The zones that have a value to close with, and to open with (their ZoneStateTable row and
    // that value read).
    const ZoneBits& zones_closing() const { return m_closing; }
    const ZoneBits& zones_opening() const { return m_opening; }
    // Per zone group, the bits of the zones that keep the zone rules (see zone_group_bits).
    const std::array<std::uint8_t, kZoneGroups>& zone_bits() const { return m_zone_bits; }

private:
    ChoiceSet m_media;
    std::map<std::string, ChoiceSet, std::less<>> m_modes;
    std::map<std::string, ChoiceSet, std::less<>> m_tracks;
    ChoiceSet m_all_tracks;
    LookupTables m_tables;
    ZoneBits m_closing;
    ZoneBits m_opening;
    std::array<std::uint8_t, kZoneGroups> m_zone_bits{};
};
