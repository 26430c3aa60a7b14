#include "schedule/ScheduleCheck.h"

#include "protocol/Weekdays.h"
#include "schedule/ChoiceCatalogue.h"
#include "schedule/EditStatus.h"
#include "store/DatabaseError.h"
#include "store/FrameRecords.h"
#include "store/ScheduleStore.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

std::string byte_text(std::uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

// What the lookup tables offer for one media code, as frame bytes.
struct Offer {
    std::optional<std::string> media; // the media's name; none when no row has the code
    std::set<std::uint8_t> modes;
    std::set<std::uint8_t> tracks;
};

std::set<std::uint8_t> offered_bytes(const ChoiceSet& offered) {
    std::set<std::uint8_t> bytes;
    for (const Choice& choice : offered.choices)
        if (choice.code.status == CodeLookup::Status::Found)
            if (const auto b = choice.code.code.byte())
                bytes.insert(*b);
    return bytes;
}

// Each media's offer as bytes, worked out once per check.
class Offers {
public:
    explicit Offers(const ChoiceCatalogue& catalogue) : m_catalogue(catalogue) {}

    const Offer& of(std::uint8_t media) {
        const auto found = m_offers.find(media);
        if (found != m_offers.end())
            return found->second;
        Offer offer;
        offer.media = m_catalogue.tables().media_sending(media);
        if (offer.media) {
            offer.modes = offered_bytes(m_catalogue.modes_of(*offer.media));
            offer.tracks = offered_bytes(m_catalogue.tracks_of(*offer.media));
        }
        return m_offers.emplace(media, std::move(offer)).first->second;
    }

private:
    const ChoiceCatalogue& m_catalogue;
    std::map<std::uint8_t, Offer> m_offers;
};

// A media that offers no modes (or no tracks) is sent with the "none" code 0x00.
bool offers(const std::set<std::uint8_t>& offered, std::uint8_t code) {
    return offered.empty() ? code == 0 : offered.count(code) > 0;
}

// Media must be tested first, because the later messages use its name. The first mismatch ends the
// test, so a task gets at most one NotOffered finding.
std::optional<std::string> not_offered(const TaskBytes& task, Offers& offers_of) {
    const Offer& offer = offers_of.of(task.media);
    if (!offer.media)
        return "media " + byte_text(task.media) + " is not in the lookup tables";
    if (!offers(offer.modes, task.mode))
        return "mode " + byte_text(task.mode) + " is not offered for media " + *offer.media;
    if (!offers(offer.tracks, task.track))
        return "track " + byte_text(task.track) + " is not offered for media " + *offer.media;
    return std::nullopt;
}

std::string hh_mm(const TimeValue& t) {
    return play_time_text(t).substr(0, 5);
}

// The time a task's items give where its row makes no frame; else the time it shows, if any.
std::optional<TimeValue> item_time(const TaskRecord& record) {
    const auto h = item_number(record[TaskColumn::Hours]);
    const auto m = item_number(record[TaskColumn::Minutes]);
    const auto s = item_number(record[TaskColumn::Second]);
    if (!h || !m || !s)
        return record.time();
    return TimeValue{static_cast<int>(*h & 0xFF), static_cast<int>(*m & 0xFF), static_cast<int>(*s & 0xFF)};
}

std::string zone_group_name(std::size_t group) {
    const std::size_t per_group = kZoneCount / kZoneGroups;
    return "zones " + std::to_string(group * per_group + 1) + "-" + std::to_string((group + 1) * per_group);
}

class DayCheck {
public:
    DayCheck(std::uint8_t day, Offers& offers, const std::array<std::uint8_t, kZoneGroups>& zone_bits,
             std::vector<CheckFinding>& out)
        : m_day(day), m_offers(offers), m_zone_bits(zone_bits), m_out(out) {}

    void run(ScheduleStore& store) {
        const std::optional<HeaderRecord> header = store.read_day_header(m_day);
        const std::vector<TaskRecord> tasks = store.read_day_tasks(m_day);
        const std::optional<DayHeaderBytes> head = header ? header_frame_bytes(*header) : std::nullopt;
        if (head && head->step_count != tasks.size())
            add({}, {}, FindingKind::StepCountMismatch,
                "the day header announces " + std::to_string(head->step_count) + " tasks, the day holds " +
                    std::to_string(tasks.size()));
        if (head) {
            m_on = TimeValue{head->power_on_hour, head->power_on_minute, 0};
            m_off = TimeValue{head->power_off_hour, head->power_off_minute, 0};
            // Equal times give the controller no time on at all; each task's own finding would
            // only repeat that.
            if (*m_on == *m_off && !tasks.empty())
                add({}, {}, FindingKind::NoPowerWindow,
                    "the day has tasks but its power-on time equals its power-off time " + hh_mm(*m_on));
        }
        for (const TaskRecord& record : tasks) {
            const auto bytes = task_frame_bytes(record);
            const std::optional<int> step = bytes ? record.step().value_or(bytes->step) : record.step();
            if (!step)
                continue;
            const std::optional<TimeValue> time =
                bytes ? std::optional<TimeValue>({bytes->hour, bytes->minute, bytes->second}) : item_time(record);
            // A code the upload would send as another byte is named even where the row gives no
            // frame at all (an empty code): the upload would stop at it.
            const bool codes_are_items = check_codes(*step, time, record);
            if (bytes)
                check_task(*step, *bytes, codes_are_items);
        }
    }

private:
    static int seconds(const TimeValue& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

    // False when a code is not one item (each such code is a finding).
    bool check_codes(int step, const std::optional<TimeValue>& time, const TaskRecord& record) {
        bool items = true;
        for (const auto& [column, what] : {std::pair{TaskColumn::Media, "media"}, std::pair{TaskColumn::Mode, "mode"},
                                           std::pair{TaskColumn::Music, "track"}}) {
            const std::optional<ChoiceCode> code = record.code(column);
            if (code && !code->is_one_item()) {
                add(step, time, FindingKind::NotOneItem,
                    std::string("the ") + what + " code '" + *record[column] + "' is not one hex item");
                items = false;
            }
        }
        return items;
    }

    // Power-on to power-off; a power-off before power-on spans midnight: from power-on to
    // midnight and from midnight to power-off. Equal times are a finding of the whole day.
    bool outside_power_window(const TimeValue& time) const {
        if (!m_on || !m_off || *m_on == *m_off)
            return false;
        return !inside_power_times(time, {*m_on, *m_off});
    }

    void check_task(int step, const TaskBytes& task, bool codes_are_items) {
        const TimeValue time{task.hour, task.minute, task.second};
        if (task.zones == std::array<std::uint8_t, 3>{})
            add(step, time, FindingKind::NoZoneOpen, "no zone is open");
        for (std::size_t g = 0; g < task.zones.size(); ++g)
            if (const std::uint8_t stray = task.zones[g] & static_cast<std::uint8_t>(~m_zone_bits[g]))
                add(step, time, FindingKind::StrayZoneBits,
                    "the zone byte " + byte_text(task.zones[g]) + " of " + zone_group_name(g) +
                        " holds bits of no zone: " + byte_text(stray));
        if (outside_power_window(time))
            add(step, time, FindingKind::OutsidePowerWindow,
                "the time is outside the power-on window " + hh_mm(*m_on) + " to " + hh_mm(*m_off));
        const auto [earlier, fresh] = m_steps_at.emplace(seconds(time), step);
        if (!fresh)
            add(step, time, FindingKind::SameTime, "step " + std::to_string(earlier->second) + " has the same time");
        // A code that is not one item is named as such, not once more as the byte it is sent as.
        if (codes_are_items)
            if (const auto why = not_offered(task, m_offers))
                add(step, time, FindingKind::NotOffered, *why);
    }

    void add(std::optional<int> step, std::optional<TimeValue> time, FindingKind kind, std::string what) {
        m_out.push_back({m_day, step, time, kind, std::move(what)});
    }

    std::uint8_t m_day;
    Offers& m_offers;
    const std::array<std::uint8_t, kZoneGroups>& m_zone_bits;
    std::vector<CheckFinding>& m_out;
    std::optional<TimeValue> m_on;
    std::optional<TimeValue> m_off;
    std::map<int, int> m_steps_at; // time in seconds -> first step at it
};

} // namespace

std::vector<CheckFinding> check_days(ScheduleStore& store, const std::vector<std::uint8_t>& days) {
    std::vector<CheckFinding> findings;
    const ChoiceCatalogue catalogue = ChoiceCatalogue::read(store);
    Offers offers(catalogue);
    const std::array<std::uint8_t, kZoneGroups> zone_bits = catalogue.zone_bits();
    for (const std::uint8_t day : days) {
        const std::size_t before = findings.size();
        try {
            DayCheck(day, offers, zone_bits, findings).run(store);
        } catch (const DatabaseError& e) {
            findings.resize(before);
            findings.push_back(
                {day, {}, {}, FindingKind::DayUnreadable, std::string("the day could not be read: ") + e.what()});
        }
    }
    return findings;
}

// A day code outside the weekday table is shown as its decimal number instead of a name.
FindingColumns finding_columns(const CheckFinding& f) {
    const Weekday* day = find_weekday(f.day);
    return {day ? std::string(day->name) : std::to_string(f.day), f.step ? std::to_string(*f.step) : std::string(),
            f.time ? play_time_text(*f.time) : std::string(), f.what};
}

std::string finding_line(const CheckFinding& f) {
    const FindingColumns c = finding_columns(f);
    std::string line = c.day;
    if (!c.step.empty())
        line += " step " + c.step;
    if (!c.time.empty())
        line += " at " + c.time;
    return line + ": " + c.what;
}

std::string findings_question(const std::vector<CheckFinding>& findings) {
    std::string text = "These tasks cannot play as meant:\n\n";
    // With 18 findings, the first 15 are listed and the line after them says "... and 3 more".
    for (std::size_t i = 0; i < findings.size() && i < kQuestionLines; ++i)
        text += finding_line(findings[i]) + "\n";
    if (findings.size() > kQuestionLines)
        text += "... and " + std::to_string(findings.size() - kQuestionLines) + " more\n";
    return text + "\nUpload anyway?";
}
