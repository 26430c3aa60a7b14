/*
 * Turns zone bits and track entries into labels with their names, and finds tracks from an entry
 * or from typed text. Zones are numbered from 1 but held from bit 0, so each test uses the number
 * less one. The label functions fall back to the bare number or entry when ScheduleNames gives no
 * name, and the search returns an index into the caller's list.
 */
#include "schedule/NameLabels.h"

#include "schedule/ChoiceCatalogue.h"

#include <algorithm>
#include <cctype>

namespace {

bool all_digits(std::string_view text) {
    // Empty text is refused, so std::stoi is not handed a text without digits.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The cast matters because std::tolower is undefined for negative char values other than EOF.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The first number of the run that starts at `first`, and its last.
int run_end(const ZoneBits& zones, int first) {
    int last = first;
    // Since bits start at 0, bit number last belongs to zone last + 1; the bound is checked first
    // so that no bit past the final zone is tested.
    while (last + 1 <= kZoneCount && zones.test(static_cast<std::size_t>(last)))
        ++last;
    return last;
}

} // namespace

std::string zone_ranges_text(const ZoneBits& zones) {
    std::string out;
    for (int zone = 1; zone <= kZoneCount; ++zone) {
        if (!zones.test(static_cast<std::size_t>(zone - 1)))
            continue;
        const int last = run_end(zones, zone);
        if (!out.empty())
            out += ", ";
        out += std::to_string(zone);
        // A difference of 2 means three zones: 1 to 4 become a range, while 9 and 10 stay "9, 10".
        if (last - zone >= 2)
            out += "\u2013" + std::to_string(last);
        else if (last > zone)
            out += ", " + std::to_string(last);
        // The loop's own increment then moves past the run just written.
        zone = last;
    }
    return out;
}

std::string named_zones_text(const ZoneBits& zones, const ScheduleNames& names) {
    std::string out;
    for (int zone = 1; zone <= kZoneCount; ++zone) {
        if (!zones.test(static_cast<std::size_t>(zone - 1)))
            continue;
        if (!out.empty())
            out += ", ";
        out += std::to_string(zone);
        if (const std::string name = names.name(NamedKind::Zone, zone); !name.empty())
            out += " " + name;
    }
    return out;
}

std::string zone_title(int zone, const ScheduleNames& names) {
    const std::string name = names.name(NamedKind::Zone, zone);
    return "Zone " + std::to_string(zone) + (name.empty() ? std::string() : ": " + name);
}

std::string track_label(std::string_view entry, std::optional<int> number, const ScheduleNames& names) {
    const std::string name = number ? names.name(NamedKind::Track, *number) : std::string();
    return name.empty() ? std::string(entry) : std::string(entry) + " " + name;
}

std::string track_cell_label(std::string_view number_text, const ScheduleNames& names) {
    // Three digits at most keep std::stoi within int; longer digit texts come back unchanged.
    if (!all_digits(number_text) || number_text.size() > 3)
        return std::string(number_text);
    return track_label(number_text, std::stoi(std::string(number_text)), names);
}

std::optional<int> track_number(const ChoiceCatalogue& catalogue, std::string_view entry) {
    const auto number_of = [](const Choice* choice) -> std::optional<int> {
        if (!choice)
            return std::nullopt;
        const auto code = choice->code.stored();
        const auto byte = code ? code->byte() : std::nullopt;
        return byte ? std::optional<int>(*byte) : std::nullopt;
    };
    // An entry found here without a readable code does not end the search: the two flagged lists
    // are tried next.
    if (const auto n = number_of(catalogue.all_tracks().find_exact(entry)))
        return n;
    for (const char* flag : {"true", "false"})
        if (const auto n = number_of(catalogue.tracks(flag).find_exact(entry)))
            return n;
    return std::nullopt;
}

int find_track_entry(const std::vector<TrackEntry>& entries, std::string_view typed) {
    const auto index_where = [&](auto test) {
        const auto it = std::find_if(entries.begin(), entries.end(), test);
        return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
    };
    // Digits never search the names. "017" finds number 17 first, then an entry reading "017";
    // "0017" is compared as text only.
    if (all_digits(typed)) {
        if (typed.size() <= 3) {
            const int number = std::stoi(std::string(typed));
            if (const int i = index_where([&](const TrackEntry& e) { return e.number == number; }); i >= 0)
                return i;
        }
        return index_where([&](const TrackEntry& e) { return e.text == typed; });
    }
    const std::string wanted = lowered(typed);
    // Without this, empty text would count as the beginning of every name and pick the first
    // entry.
    if (wanted.empty())
        return -1;
    // The whole list is tried for beginnings before any inner match counts: "bell" finds "Bell
    // test" even when "Lesson bell" stands earlier.
    if (const int i = index_where([&](const TrackEntry& e) { return lowered(e.name).rfind(wanted, 0) == 0; }); i >= 0)
        return i;
    return index_where([&](const TrackEntry& e) { return lowered(e.name).find(wanted) != std::string::npos; });
}
