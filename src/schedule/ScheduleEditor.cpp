#include "schedule/ScheduleEditor.h"

#include "services/Services.h"
#include "store/DatabaseError.h"

#include <algorithm>

namespace {
using namespace editor_text;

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

ScheduleEditor::ScheduleEditor(ScheduleDatabase& db, MessageService& messages)
    : m_store(db), m_messages(messages), m_history(db) {}

// The callback runs in ChangeScope's destructor, so an exception leaving it would end the program.
// The depth is already back to 0 by then, so an operation called from the callback is a new
// outermost one and raises it again.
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

// The limits come from the rows now listed, so the list must be loaded first. With 3 rows, mark 3
// becomes -1 and the selection {1, 5} becomes {1}. The mark need not be among the selected rows.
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
    // The selection has to be set before this call, which works from the selected entry's text.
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
    // its bit to the zone bytes while its button says closed. From the first zone whose closed
    // value cannot be read on, the zones have no value, as at start-up, and add nothing.
    const ZoneRows rows = m_store.zone_rows();
    m_s.unread_zones.reset();
    bool complete = true;
    for (std::size_t z = 0; z < kZoneCount; ++z) {
        complete = complete && rows.closed[z].has_value();
        m_s.unread_zones.set(z, !complete);
    }
    if (!complete)
        m_messages.show_message(kZoneLoadError);
    return complete;
}

// Refills one choice list; the entries read before a failure stay, with none selected.
void ScheduleEditor::fill_choices(ChoiceList& list, const ChoiceSet& choices, const char* error, bool enable_rule) {
    ChangeScope scope(*this);
    list.entries = choices.names();
    list.selected = choices.complete && !list.entries.empty() ? 0 : -1;
    if (!choices.complete)
        m_messages.show_message(error);
    if (enable_rule)
        apply_enable_rule(list);
}

void ScheduleEditor::fill_mode_list(std::string_view filter) {
    fill_choices(m_s.mode_list, m_catalogue.modes(filter), kModeError, true);
}

void ScheduleEditor::fill_track_list(std::string_view flag) {
    fill_choices(m_s.track_list, m_catalogue.tracks(flag), kTrackError, true);
}

// The code of a list's chosen entry, read again from its row: another program may have changed
// the table since the catalogue was read, and a task stored with a code that no longer reads
// would play what the operator did not choose. The code of no entry is "none" for a mode or a
// track; a name no row has is unnamed.
std::optional<ChoiceCode> ScheduleEditor::lookup_choice_code(const ChoiceList& list, ChoiceTable table,
                                                             std::optional<UnreadableCode>& unreadable) {
    const std::string name = list.text();
    if (name.empty() && table != ChoiceTable::Media) {
        unreadable.reset();
        return ChoiceCode();
    }
    const CodeLookup found = table == ChoiceTable::Media  ? m_store.media_code(name)
                             : table == ChoiceTable::Mode ? m_store.mode_code(name)
                                                          : m_store.track_code(name);
    const std::optional<ChoiceCode> code = found.stored();
    if (!code)
        unreadable = UnreadableCode{table_name(table), code_column(table), name, found.malformed};
    else
        unreadable.reset();
    return code;
}

void ScheduleEditor::lookup_media_code() {
    ChangeScope scope(*this);
    if (!lookup_choice_code(m_s.media_list, ChoiceTable::Media, m_media_unreadable))
        m_messages.show_message(kMediaError);
}

void ScheduleEditor::lookup_mode_code() {
    ChangeScope scope(*this);
    lookup_choice_code(m_s.mode_list, ChoiceTable::Mode, m_mode_unreadable);
}

void ScheduleEditor::lookup_track_code() {
    ChangeScope scope(*this);
    lookup_choice_code(m_s.track_list, ChoiceTable::Track, m_track_unreadable);
}

std::optional<UnreadableCode> ScheduleEditor::unreadable_code() const {
    for (const auto* u : {&m_media_unreadable, &m_mode_unreadable, &m_track_unreadable})
        if (*u)
            return *u;
    return std::nullopt;
}

void ScheduleEditor::load_lookup_choices() {
    ChangeScope scope(*this);
    fill_mode_list("MP3");
    fill_choices(m_s.track_list, m_catalogue.all_tracks(), kAllTracksError, false);
    fill_choices(m_s.media_list, m_catalogue.media(), kMediaError, false);
}

// The codes are looked up before the lists are refilled, so they belong to the entries selected
// until now; refilling first would take the codes of the new first entries instead. The mode
// filter here is the media's own name, not the one media_offer gives.
void ScheduleEditor::settle_lookup_codes() {
    ChangeScope scope(*this);
    lookup_media_code();
    lookup_mode_code();
    lookup_track_code();
    fill_mode_list(m_s.media_list.text());
    fill_track_list("false");
}

void ScheduleEditor::show_offer(std::string_view media_name) {
    fill_choices(m_s.mode_list, m_catalogue.modes_of(media_name), kModeError, true);
    fill_choices(m_s.track_list, m_catalogue.tracks_of(media_name), kTrackError, true);
}

void ScheduleEditor::on_media_changed() {
    ChangeScope scope(*this);
    lookup_media_code();
    show_offer(m_s.media_list.text());
}

// ---- Zones ----

void ScheduleEditor::toggle_zone(int zone) {
    if (!valid_zone(zone))
        return;
    ChangeScope scope(*this);
    const auto i = static_cast<std::size_t>(zone - 1);
    const bool closed = !m_s.open_zones.test(i) && !m_s.unread_zones.test(i);
    switch_zone(zone, closed ? ZoneTarget::Open : ZoneTarget::Close);
}

bool ScheduleEditor::switch_zone(int zone, ZoneTarget target) {
    if (!valid_zone(zone))
        return false;
    ChangeScope scope(*this);
    const bool open = target == ZoneTarget::Open;
    const std::size_t i = static_cast<std::size_t>(zone - 1);
    try {
        // A zone whose value cannot be read cannot be switched: its byte would not follow its button.
        m_store.zone_value(zone, open);
        m_s.open_zones.set(i, open);
        m_s.unread_zones.reset(i);
    } catch (const DatabaseError&) {
        m_messages.show_message(kZoneSwitchError);
    }
    return m_s.open_zones.test(i);
}

void ScheduleEditor::switch_shown_zones(ZoneTarget target) {
    ChangeScope scope(*this);
    const bool open = target == ZoneTarget::Open;
    for (int zone = 1; zone <= kZonesShown; ++zone) {
        const auto i = static_cast<std::size_t>(zone - 1);
        if (m_s.open_zones.test(i) == open && !m_s.unread_zones.test(i))
            continue;
        if (switch_zone(zone, target) != open)
            return;
    }
}

// ---- Weekdays and power times ----

void ScheduleEditor::select_day(std::uint8_t day_code) {
    const Weekday* day = find_weekday(day_code);
    if (!day)
        return;
    ChangeScope scope(*this);
    m_s.current_day = day->code;
    m_s.checked_day = day->code;
    load_task_list();
    // The power pickers show the day chosen, so that they never offer another day's times as this one's.
    show_day_header();
}

// Changes only the pressed button; current_day_code becomes Monday in init_editor.
void ScheduleEditor::select_monday() {
    ChangeScope scope(*this);
    m_s.checked_day = kWeekdays[0].code;
}

void ScheduleEditor::init_editor() {
    ChangeScope scope(*this);
    // Every zone is closed now; its button is drawn so (after OPEN a button may still show open).
    m_s.open_zones.reset();
    m_s.task_time = {};
    m_s.power_on_time = {};
    m_s.power_off_time = {};
    m_s.current_day = kWeekdays[0].code;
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
    // A single NULL among these five items rejects the header before either time is touched.
    if (!header ||
        header->first_null({C::AllSteps, C::PowerOnHour, C::PowerOffHour, C::PowerOnMinute, C::PowerOffMinute}))
        return false;
    // A picker cannot show a time that does not exist: unreadable items keep the shown times.
    if (const auto t = header->power_on())
        m_s.power_on_time = *t;
    // Each time is taken on its own: a readable power-on with an unreadable power-off updates only
    // the first, and the result is still true.
    if (const auto t = header->power_off())
        m_s.power_off_time = *t;
    return true;
}

std::uint8_t ScheduleEditor::current_day() const {
    return m_s.current_day; // 0 names no day: the store refuses it
}

PowerTimes ScheduleEditor::power_times() const {
    return {m_s.power_on_time, m_s.power_off_time};
}

// ---- Start-up and reload ----

void ScheduleEditor::load_at_start() {
    ChangeScope scope(*this);
    m_catalogue = ChoiceCatalogue::read(m_store, ChoiceCatalogue::Lists::ForTheWindow);
    // Another schedule's edits cannot be taken back in this one.
    m_history.clear();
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
    // Refills the mode and track lists for the first row's media, which selects entry 0 in each;
    // the row is therefore shown again to bring back its own choices.
    on_media_changed();
    select_first_row();
}
