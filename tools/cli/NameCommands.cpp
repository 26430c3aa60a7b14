// tracks and zones: the names of the controller's tracks and of the zones, listed one a line
// (number, tab, name) or set one at a time, in the schedule database as the window's names dialog
// keeps them.

#include "CliText.h"
#include "Commands.h"
#include "schedule/ChoiceCatalogue.h"
#include "schedule/NameLabels.h"
#include "schedule/ScheduleEditor.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleNames.h"
#include "store/ScheduleStore.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// Every track number the lookup tables offer, in their order, each once; then the numbers that
// carry a name without a track row, so that no name is hidden.
std::vector<int> track_numbers(ScheduleStore& store, const ScheduleNames& names) {
    std::vector<int> numbers;
    const auto add = [&](int n) {
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end())
            numbers.push_back(n);
    };
    const ChoiceCatalogue catalogue = ChoiceCatalogue::read(store, ChoiceCatalogue::Lists::ForTheWindow);
    for (const Choice& track : catalogue.all_tracks().choices)
        if (const auto n = track_number(catalogue, track.name); n && *n >= 1)
            add(*n);
    for (const auto& [n, name] : names.tracks)
        add(n);
    return numbers;
}

class NamesCommand : public ScheduleCommand {
public:
    explicit NamesCommand(NamedKind kind) : ScheduleCommand(Access::Read), m_kind(kind) {}

private:
    const char* command() const { return m_kind == NamedKind::Track ? "tracks" : "zones"; }

    void prepare(const CliContext&, const ParsedArgs& args) override {
        const auto& p = args.positional;
        if (p.empty())
            return;
        if (p[0] != "name" || p.size() != 3)
            throw UsageError(std::string(command()) + " takes nothing, or name NUMBER TEXT");
        const std::optional<int> number = p[1].size() <= 3 ? step_number(p[1]) : std::nullopt;
        const char* what = m_kind == NamedKind::Track ? "track" : "zone";
        if (!number)
            throw UsageError(quote(p[1]) + " is not a " + what + " number");
        if (const std::string why = name_number_problem(m_kind, *number, kZonesShown); !why.empty())
            throw UsageError(why);
        if (const std::string problem = name_problem(p[2]); !problem.empty())
            throw UsageError(problem);
        m_number = number;
        m_name = p[2];
    }

    int run(const CliContext&, std::unique_ptr<ScheduleDatabase> db) override {
        if (m_number) {
            write_names(*db, m_kind, {{*m_number, m_name}}, kZonesShown);
            return kExitDone;
        }
        const ScheduleNames names = read_names(*db);
        std::vector<int> numbers;
        if (m_kind == NamedKind::Track) {
            ScheduleStore store(*db);
            numbers = track_numbers(store, names);
        } else {
            for (int zone = 1; zone <= kZonesShown; ++zone)
                numbers.push_back(zone);
        }
        for (int n : numbers)
            std::printf("%d\t%s\n", n, tsv_cell(names.name(m_kind, n)).c_str());
        return kExitDone;
    }

    NamedKind m_kind;
    std::optional<int> m_number;
    std::string m_name;
};

} // namespace

std::unique_ptr<Command> tracks_command() {
    return std::make_unique<NamesCommand>(NamedKind::Track);
}

std::unique_ptr<Command> zones_command() {
    return std::make_unique<NamesCommand>(NamedKind::Zone);
}
