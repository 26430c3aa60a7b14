#include "schedule/ScheduleEditor.h"

#include "services/Services.h"
#include "store/DatabaseError.h"

#include <algorithm>
#include <cctype>

namespace {
using namespace editor_text;
constexpr const char* kZoneSwitchError = "Exception!";

constexpr std::string_view kOpenFlag = "1,";
constexpr std::string_view kClosedFlag = "0,";

bool valid_zone(int zone) {
    return zone >= 1 && zone <= kZoneCount;
}

// A list that shows no text cannot be used: the operator would pick nothing.
void apply_enable_rule(ChoiceList& list) {
    list.enabled = !list.text().empty();
}
} // namespace

std::string ChoiceList::text() const {
    if (selected < 0 || selected >= static_cast<int>(entries.size()))
        return {};
    return entries[static_cast<std::size_t>(selected)];
}

int ChoiceList::find(std::string_view t) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == t)
            return static_cast<int>(i);
    return -1;
}

int ChoiceList::find_nocase(std::string_view t) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (equal_nocase(entries[i], t))
            return static_cast<int>(i);
    return -1;
}

ScheduleEditor::ScheduleEditor(ScheduleDatabase& db, MessageService& messages) : m_store(db), m_messages(messages) {
    m_s.zone_flags.fill(std::string(kClosedFlag));
}

void ScheduleEditor::set_change_callback(std::function<void()> callback) {
    m_callback = std::move(callback);
}

void ScheduleEditor::set_task_time(const TimeValue& t) {
    m_s.task_time = t;
}
void ScheduleEditor::set_power_on_time(const TimeValue& t) {
    m_s.power_on_time = t;
}
void ScheduleEditor::set_power_off_time(const TimeValue& t) {
    m_s.power_off_time = t;
}
void ScheduleEditor::set_remark(std::string text) {
    m_s.remark = std::move(text);
}

void ScheduleEditor::set_list_selection(int mark, std::set<int> selected) {
    const int rows = static_cast<int>(m_s.task_list.rows.size());
    std::erase_if(selected, [rows](int i) { return i < 0 || i >= rows; });
    m_s.task_list.mark = mark >= 0 && mark < rows ? mark : -1;
    m_s.task_list.selected = std::move(selected);
}

namespace {
void select_index(ChoiceList& list, int index) {
    list.selected = index >= 0 && index < static_cast<int>(list.entries.size()) ? index : -1;
}
} // namespace

void ScheduleEditor::choose_media(int index) {
    ChangeScope scope(*this);
    select_index(m_s.media_list, index);
    on_media_changed();
}

void ScheduleEditor::choose_mode(int index) {
    ChangeScope scope(*this);
    select_index(m_s.mode_list, index);
    lookup_mode_code();
}

void ScheduleEditor::choose_track(int index) {
    ChangeScope scope(*this);
    select_index(m_s.track_list, index);
    lookup_track_code();
}

// ---- Lookups and choice lists ----

bool ScheduleEditor::load_zone_values() {
    ChangeScope scope(*this);
    // A reload (OPEN) must not leave a value from before it: a zone opened then would go on adding
    // its bit to the zone bytes while its button and flag say closed. A zone whose row cannot be
    // read therefore has no value, as at start-up, and adds nothing.
    const ClosedZoneValues closed = m_store.closed_zone_values();
    m_s.zone_values = closed.values;
    if (!closed.complete)
        m_messages.show_message(kZoneLoadError);
    return closed.complete;
}

// Refills one choice list; the entries read before a failure stay, with none selected.
void ScheduleEditor::fill_choices(ChoiceList& list, const NameList& names, const char* error, bool enable_rule) {
    ChangeScope scope(*this);
    list.entries = names.names;
    list.selected = names.complete && !list.entries.empty() ? 0 : -1;
    if (!names.complete)
        m_messages.show_message(error);
    if (enable_rule)
        apply_enable_rule(list);
}

void ScheduleEditor::fill_mode_list(std::string_view filter) {
    fill_choices(m_s.mode_list, m_store.modes_for(filter), kModeError, true);
}

void ScheduleEditor::fill_track_list(std::string_view flag) {
    fill_choices(m_s.track_list, m_store.tracks_flagged(flag), kTrackError, true);
}

void ScheduleEditor::lookup_media_code() {
    ChangeScope scope(*this);
    const std::string name = m_s.media_list.text();
    const CodeLookup found = m_store.media_code(name);
    if (found.status == CodeLookup::Status::Unreadable) {
        m_s.media_code_unreadable = UnreadableCode{"MediaTable", "MediaHex", name, found.malformed};
        m_messages.show_message(kMediaError);
        return;
    }
    m_s.media_code = found.code;
    m_s.media_code_unreadable.reset();
}

// The code of a list's chosen entry: "0x00," when nothing is chosen, empty text when no row names
// it. A failed lookup keeps the last code and says so; ADD and MODIFY look it up again before they
// store, and refuse while it still cannot be read.
void ScheduleEditor::lookup_choice_code(const ChoiceList& list, std::string& code,
                                        std::optional<UnreadableCode>& unreadable, const char* table,
                                        const char* column, CodeLookup (ScheduleStore::*lookup)(std::string_view)) {
    ChangeScope scope(*this);
    const std::string name = list.text();
    if (name.empty()) {
        code = kNoCode;
        unreadable.reset();
        return;
    }
    const CodeLookup found = (m_store.*lookup)(name);
    if (found.status == CodeLookup::Status::Unreadable) {
        unreadable = UnreadableCode{table, column, name, found.malformed};
        return;
    }
    code = found.code;
    unreadable.reset();
}

void ScheduleEditor::lookup_mode_code() {
    lookup_choice_code(m_s.mode_list, m_s.mode_code, m_s.mode_code_unreadable, "modeTable", "modeHex",
                       &ScheduleStore::mode_code);
}

void ScheduleEditor::lookup_track_code() {
    lookup_choice_code(m_s.track_list, m_s.track_code, m_s.track_code_unreadable, "MusicTable", "MusicHex",
                       &ScheduleStore::track_code);
}

std::optional<UnreadableCode> ScheduleEditor::unreadable_code() const {
    for (const auto* u : {&m_s.media_code_unreadable, &m_s.mode_code_unreadable, &m_s.track_code_unreadable})
        if (*u)
            return *u;
    return std::nullopt;
}

void ScheduleEditor::load_lookup_choices() {
    ChangeScope scope(*this);
    fill_mode_list("MP3");
    fill_choices(m_s.track_list, m_store.all_tracks(), kAllTracksError, false);
    fill_choices(m_s.media_list, m_store.offered_media(), kMediaError, false);
}

void ScheduleEditor::settle_lookup_codes() {
    ChangeScope scope(*this);
    lookup_media_code();
    lookup_mode_code();
    lookup_track_code();
    fill_mode_list(m_s.media_list.text());
    fill_track_list("false");
}

void ScheduleEditor::show_offer(const MediaOffer& offer) {
    fill_mode_list(offer.mode_filter);
    fill_track_list(offer.track_flag);
}

void ScheduleEditor::on_media_changed() {
    ChangeScope scope(*this);
    lookup_media_code();
    show_offer(media_offer(m_s.media_list.text()));
}

// ---- Zones ----

void ScheduleEditor::toggle_zone(int zone) {
    if (!valid_zone(zone))
        return;
    ChangeScope scope(*this);
    switch_zone(zone,
                m_s.zone_values[static_cast<std::size_t>(zone - 1)] == kNoCode ? ZoneTarget::Open : ZoneTarget::Close);
}

std::string ScheduleEditor::switch_zone(int zone, ZoneTarget target) {
    if (!valid_zone(zone))
        return {};
    ChangeScope scope(*this);
    const bool open = target == ZoneTarget::Open;
    const std::size_t i = static_cast<std::size_t>(zone - 1);
    try {
        m_s.zone_values[i] = m_store.zone_value(zone, open);
        m_s.zone_flags[i] = open ? kOpenFlag : kClosedFlag;
        m_s.zone_drawn_open[i] = open;
    } catch (const DatabaseError&) {
        m_messages.show_message(kZoneSwitchError);
    }
    return m_s.zone_values[i];
}

// ---- Weekdays and power times ----

void ScheduleEditor::select_day(std::uint8_t day_code) {
    const Weekday* day = find_weekday(day_code);
    if (!day)
        return;
    ChangeScope scope(*this);
    m_s.current_day_code = day->code_text;
    m_s.checked_day = day->code;
    load_task_list();
}

void ScheduleEditor::select_monday() {
    ChangeScope scope(*this);
    m_s.checked_day = kWeekdays[0].code;
}

void ScheduleEditor::init_editor() {
    ChangeScope scope(*this);
    // Every zone is closed now; its button is drawn so (after OPEN a button may still show open).
    m_s.zone_flags.fill(std::string(kClosedFlag));
    m_s.zone_drawn_open.fill(false);
    m_s.task_time = {};
    m_s.power_on_time = {};
    m_s.power_off_time = {};
    m_s.current_day_code = kWeekdays[0].code_text;
    settle_lookup_codes();
    show_day_header();
}

bool ScheduleEditor::show_day_header() {
    ChangeScope scope(*this);
    std::optional<HeaderRecord> header;
    try {
        header = m_store.read_day_header(current_day());
    } catch (const DatabaseError&) {
        return false;
    }
    using C = HeaderColumn;
    if (!header ||
        header->first_null({C::AllSteps, C::PowerOnHour, C::PowerOffHour, C::PowerOnMinute, C::PowerOffMinute}))
        return false;
    // A picker cannot show a time that does not exist: unreadable items keep the shown times.
    if (const auto t = header->power_on())
        m_s.power_on_time = *t;
    if (const auto t = header->power_off())
        m_s.power_off_time = *t;
    return true;
}

std::uint8_t ScheduleEditor::current_day() const {
    const Weekday* day = find_weekday(m_s.current_day_code);
    return day ? day->code : 0; // 0 names no day: the store refuses it
}

PowerTimes ScheduleEditor::power_times() const {
    return {m_s.power_on_time, m_s.power_off_time};
}

TaskValues ScheduleEditor::task_values() const {
    TaskValues t;
    t.time = m_s.task_time;
    t.media = m_s.media_code;
    t.mode = m_s.mode_code;
    t.track = m_s.track_code;
    t.zones.values = m_s.zone_values;
    for (std::size_t i = 0; i < m_s.zone_flags.size(); ++i)
        t.zones.open.set(i, m_s.zone_flags[i] == kOpenFlag);
    t.remark = m_s.remark;
    return t;
}

// ---- Start-up and reload ----

void ScheduleEditor::load_at_start() {
    ChangeScope scope(*this);
    load_zone_values();
    select_monday();
    load_lookup_choices();
    init_editor();
    load_task_list();
}

void ScheduleEditor::reload_after_open() {
    ChangeScope scope(*this);
    load_at_start();
    select_first_row();
    on_media_changed();
    select_first_row();
}
