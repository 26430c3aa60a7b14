// choices: what the lookup tables of the schedule offer for --media, --mode and --track, one name
// a line, as the window's MEDIA, MODE and MUSIC NAME lists show them. The bash completion reads its
// choices from here.

#include "Commands.h"
#include "OfferedChoices.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <algorithm>
#include <cstdio>

namespace {

const std::vector<OfferedEntry>& list_of(const OfferedMedia& media, const std::string& list) {
    return list == "mode" ? media.modes : media.tracks;
}

} // namespace

int run_choices(const CliContext& ctx, const ParsedArgs& args) {
    const std::string list = args.positional.size() == 1 ? args.positional[0] : std::string();
    if (list != "media" && list != "mode" && list != "track")
        throw UsageError("choices takes one of media, mode or track");
    const std::optional<std::string> media_name = args.value("--media");
    if (list == "media" && media_name)
        throw UsageError("--media goes with mode or track");
    auto db = open_schedule(ctx);
    ScheduleStore store(*db);
    const std::vector<OfferedMedia> offered = read_offered_choices(store, ctx.messages);

    std::vector<std::string> names;
    if (list == "media") {
        for (const OfferedMedia& m : offered)
            names.push_back(m.media.name);
    } else if (media_name) {
        const int i =
            find_named(offered, *media_name, [](const OfferedMedia& m) -> const std::string& { return m.media.name; });
        if (i < 0) {
            std::vector<std::string> media;
            for (const OfferedMedia& m : offered)
                media.push_back(m.media.name);
            throw UsageError(refused_media(*media_name, media));
        }
        names = entry_names(list_of(offered[static_cast<std::size_t>(i)], list));
    } else {
        // Without a media: what any media offers, each name once, in the order the media come.
        for (const OfferedMedia& m : offered)
            for (const OfferedEntry& e : list_of(m, list))
                if (std::find(names.begin(), names.end(), e.name) == names.end())
                    names.push_back(e.name);
    }
    for (const std::string& name : names)
        std::printf("%s\n", name.c_str());
    return kExitDone;
}
