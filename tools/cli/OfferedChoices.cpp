/*
 * Reads the choice catalogue, reporting its incomplete lists through the message service, and
 * matches a task's names against it. The catalogue goes to choose_entries, whose chosen entries
 * put_codes then turns into task values; open_zone_bits checks zones separately. The chosen
 * entries are pointers found in the catalogue, so it must outlive them.
 */
#include "OfferedChoices.h"

#include "CliArgs.h"
#include "services/Services.h"
#include "store/ScheduleStore.h"

namespace {
using namespace editor_text;

// Chooses a mode or a track of the media by its name, or refuses; no name is no entry.
std::string choose_one(const char* what, const std::optional<std::string>& name, const ChoiceSet& entries,
                       const std::string& media, const Choice*& out) {
    // With no name, an empty list is accepted and out stays as the caller set it; a name given is
    // looked up even then.
    if (!name)
        return entries.empty() ? std::string() : missing_choice(what, entries.names(), media);
    out = entries.find(*name);
    return out ? std::string() : refused_choice(what, *name, entries.names(), media);
}
} // namespace

namespace {
void say_unread_lists(const ChoiceCatalogue& catalogue, MessageService& messages) {
    if (!catalogue.media().complete)
        messages.show_message(kMediaError);
    for (const Choice& media : catalogue.media().choices) {
        // The message carries no media name, so two media with incomplete mode lists show it
        // twice.
        if (!catalogue.modes_of(media.name).complete)
            messages.show_message(kModeError);
        if (!catalogue.tracks_of(media.name).complete)
            messages.show_message(kTrackError);
    }
}
} // namespace

ChoiceCatalogue read_catalogue(ScheduleStore& store, MessageService& messages) {
    ChoiceCatalogue catalogue = ChoiceCatalogue::read(store);
    say_unread_lists(catalogue, messages);
    return catalogue;
}

ChoiceCatalogue read_catalogue_for_tasks(ScheduleStore& store, MessageService& messages) {
    ChoiceCatalogue catalogue = ChoiceCatalogue::read(store);
    if (!catalogue.zones_closing().all())
        messages.show_message(kZoneLoadError);
    say_unread_lists(catalogue, messages);
    return catalogue;
}

std::string choose_entries(const ChoiceCatalogue& catalogue, const TaskChoices& choices, ChosenEntries& out) {
    const std::string media = choices.media.value_or(std::string());
    // Clears mode and track too, so a refusal leaves no entry from an earlier call; the media may
    // still be set.
    out = {catalogue.media().find(media), nullptr, nullptr};
    if (!out.media)
        return refused_media(media, catalogue.media().names());
    // Later lookups and refusals use the catalogue's own name for the media, not the text given.
    const std::string& shown = out.media->name;
    std::string why = choose_one("mode", choices.mode, catalogue.modes_of(shown), shown, out.mode);
    // A refused mode ends the search, so only the first problem is reported.
    if (why.empty())
        why = choose_one("track", choices.track, catalogue.tracks_of(shown), shown, out.track);
    return why;
}

std::optional<UnreadableCode> put_codes(const ChosenEntries& chosen, TaskValues& task) {
    return entry_codes(chosen.media, chosen.mode, chosen.track, task);
}

ZoneBits open_zone_bits(const ChoiceCatalogue& catalogue, const std::set<int>& open) {
    ZoneBits bits;
    for (const int zone : open) {
        // Zones count from 1 and bits from 0: zone 3 is bit 2.
        const std::size_t i = static_cast<std::size_t>(zone - 1);
        // The set runs in ascending order, so the lowest zone without an opening value is the one
        // named.
        if (!catalogue.zones_opening().test(i))
            throw CommandFailed("zone " + std::to_string(zone) + " could not be opened; nothing was changed");
        bits.set(i);
    }
    return bits;
}
