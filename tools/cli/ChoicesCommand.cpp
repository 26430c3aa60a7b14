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

const ChoiceSet& list_of(const ChoiceCatalogue& catalogue, const std::string& media, const std::string& list) {
    return list == "mode" ? catalogue.modes_of(media) : catalogue.tracks_of(media);
}

class ChoicesCommand : public ScheduleCommand {
public:
    ChoicesCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        m_list = args.positional.size() == 1 ? args.positional[0] : std::string();
        if (m_list != "media" && m_list != "mode" && m_list != "track")
            throw UsageError("choices takes one of media, mode or track");
        m_media_name = args.value("--media");
        if (m_list == "media" && m_media_name)
            throw UsageError("--media goes with mode or track");
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::string m_list;
    std::optional<std::string> m_media_name;
};

int ChoicesCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    const std::string& list = m_list;
    const std::optional<std::string>& media_name = m_media_name;
    ScheduleStore store(*db);
    const ChoiceCatalogue catalogue = read_catalogue(store, ctx.messages);

    std::vector<std::string> names;
    if (list == "media") {
        names = catalogue.media().names();
    } else if (media_name) {
        const Choice* media = catalogue.media().find(*media_name);
        if (!media)
            throw UsageError(refused_media(*media_name, catalogue.media().names()));
        names = list_of(catalogue, media->name, list).names();
    } else {
        // Without a media: what any media offers, each name once, in the order the media come.
        for (const Choice& m : catalogue.media().choices)
            for (const Choice& e : list_of(catalogue, m.name, list).choices)
                if (std::find(names.begin(), names.end(), e.name) == names.end())
                    names.push_back(e.name);
    }
    for (const std::string& name : names)
        std::printf("%s\n", name.c_str());
    return kExitDone;
}

} // namespace

std::unique_ptr<Command> choices_command() {
    return std::make_unique<ChoicesCommand>();
}
