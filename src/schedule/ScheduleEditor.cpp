#include "schedule/ScheduleEditor.h"

#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"
#include "services/Services.h"
#include "store/Statements.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr const char* kZoneLoadError =
    "The value of an error initializing the room found, please check the database permissions";
constexpr const char* kMediaError = "Error initializing sound source items";
constexpr const char* kModeError = "Initialization mode selection key error!";
constexpr const char* kAllTracksError = "Error initializing track list!";
constexpr const char* kTrackError = "Exception of Reading Music Table";
constexpr const char* kZoneSwitchError = "Exception!";
constexpr const char* kTooManyTasks = "The task list items can not be more than 99!";
constexpr const char* kNotSaved = "The task could not be saved, please try again!";
constexpr const char* kSelectToModify = "Please select the item you want to modify.";
constexpr const char* kSelectToDelete = "Please select the items you want to delete.";
constexpr const char* kConfirmDelete = "Are you sure you want to remove the items?";
constexpr const char* kNotDeleted = "the items can not be deleted successfully,please try again!";

constexpr std::string_view kOpenFlag = "1,";
constexpr std::string_view kClosedFlag = "0,";

// The number an item text stands for, read from the text before its first comma.
std::optional<long long> count_of(std::string_view text) {
    if (text.find(',') == std::string_view::npos)
        return item_value(text);
    return first_item_value(text);
}

std::string decimal_of_item(std::string_view item_text) {
    const auto v = count_of(item_text);
    return v ? std::to_string(*v) : std::string();
}

bool valid_zone(int zone) {
    return zone >= 1 && zone <= kZoneCount;
}

void select_first(ChoiceList& list) {
    list.selected = list.entries.empty() ? -1 : 0;
}

// A list that shows no text cannot be used: the operator would pick nothing.
void apply_enable_rule(ChoiceList& list) {
    list.enabled = !list.text().empty();
}

void clear_list(ChoiceList& list) {
    list.entries.clear();
    list.selected = -1;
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

// Counts one change per outermost operation and tells the window once it has ended.
class ScheduleEditor::ChangeScope {
public:
    explicit ChangeScope(ScheduleEditor& e) : m_e(e) { ++m_e.m_depth; }
    ~ChangeScope() {
        if (--m_e.m_depth == 0) {
            ++m_e.m_changes;
            if (m_e.m_callback)
                m_e.m_callback();
        }
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    ScheduleEditor& m_e;
};

ScheduleEditor::ScheduleEditor(ScheduleDatabase& db, MessageService& messages) : m_db(db), m_messages(messages) {
    m_s.zone_flags.fill(std::string(kClosedFlag));
    m_s.zone_bytes.fill(std::string(kNoCode));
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
    on_mode_changed();
}

void ScheduleEditor::choose_track(int index) {
    ChangeScope scope(*this);
    select_index(m_s.track_list, index);
    on_track_changed();
}

// ---- Lookups and choice lists ----

void ScheduleEditor::load_zone_values() {
    ChangeScope scope(*this);
    // A reload (OPEN) must not leave a value from before it: a zone opened then would go on adding
    // its bit to the zone bytes while its button and flag say closed. A zone whose row cannot be
    // read therefore has no value, as at start-up, and adds nothing.
    m_s.zone_values.fill(std::string());
    for (int n = 1; n <= kZoneCount; ++n) {
        try {
            ResultSet& r = m_db.query(sql::kOneZone, {std::to_string(n)});
            ReleaseOnExit release(r);
            m_s.zone_values[n - 1] = r.get("Close");
        } catch (const DatabaseError&) {
            m_messages.show_message(kZoneLoadError);
            return;
        }
    }
}

// Refills one choice list from a lookup query; the entries read before a failure stay.
void ScheduleEditor::fill_choices(ChoiceList& list, std::string_view statement, const std::vector<SqlValue>& values,
                                  const char* field, const char* error, bool enable_rule) {
    ChangeScope scope(*this);
    clear_list(list);
    try {
        ResultSet& r = m_db.query(statement, values);
        ReleaseOnExit release(r);
        for (; !r.at_end(); r.move_next())
            list.entries.push_back(r.get(field));
        select_first(list);
    } catch (const DatabaseError&) {
        m_messages.show_message(error);
    }
    if (enable_rule)
        apply_enable_rule(list);
}

void ScheduleEditor::fill_media_list() {
    fill_choices(m_s.media_list, sql::kOfferedMedia, {}, "Media", kMediaError, false);
}

void ScheduleEditor::fill_mode_list(std::string_view filter) {
    fill_choices(m_s.mode_list, sql::kModesForMedia, {std::string(filter)}, "mode", kModeError, true);
}

void ScheduleEditor::fill_all_tracks() {
    fill_choices(m_s.track_list, sql::kAllTracks, {}, "MusicID", kAllTracksError, false);
}

void ScheduleEditor::fill_track_list(std::string_view flag) {
    fill_choices(m_s.track_list, sql::kTracksByFlag, {std::string(flag)}, "MusicID", kTrackError, true);
}

void ScheduleEditor::lookup_media_code() {
    ChangeScope scope(*this);
    const std::string name = m_s.media_list.text();
    try {
        ResultSet& r = m_db.query(sql::kOneMedia, {name});
        ReleaseOnExit release(r);
        m_s.media_code = r.at_end() ? std::string() : r.get("MediaHex");
        m_s.media_code_unreadable.reset();
    } catch (const DatabaseError&) {
        m_s.media_code_unreadable = UnreadableCode{"MediaTable", "MediaHex", name};
        m_messages.show_message(kMediaError);
    }
}

// The code of a list's chosen entry: "0x00," when nothing is chosen, empty text when no row names
// it. A failed query keeps the last code and says so; ADD and MODIFY look it up again before they
// store, and refuse while it still cannot be read.
void ScheduleEditor::lookup_choice_code(const ChoiceList& list, std::string& code,
                                        std::optional<UnreadableCode>& unreadable, std::string_view statement,
                                        const char* table, const char* field) {
    ChangeScope scope(*this);
    const std::string name = list.text();
    if (name.empty()) {
        code = kNoCode;
        unreadable.reset();
        return;
    }
    try {
        ResultSet& r = m_db.query(statement, {name});
        ReleaseOnExit release(r);
        code = r.at_end() ? std::string() : r.get(field);
        unreadable.reset();
    } catch (const DatabaseError&) {
        unreadable = UnreadableCode{table, field, name};
    }
}

void ScheduleEditor::lookup_mode_code() {
    lookup_choice_code(m_s.mode_list, m_s.mode_code, m_s.mode_code_unreadable, sql::kOneMode, "modeTable", "modeHex");
}

void ScheduleEditor::lookup_track_code() {
    lookup_choice_code(m_s.track_list, m_s.track_code, m_s.track_code_unreadable, sql::kOneTrack, "MusicTable",
                       "MusicHex");
}

std::optional<UnreadableCode> ScheduleEditor::unreadable_code() const {
    for (const auto* u : {&m_s.media_code_unreadable, &m_s.mode_code_unreadable, &m_s.track_code_unreadable})
        if (*u)
            return *u;
    return std::nullopt;
}

// A task stored with a code left from another entry would play what the operator did not choose.
void ScheduleEditor::refuse_unreadable_codes() const {
    if (const auto u = unreadable_code())
        throw DatabaseError("the code of '" + u->entry + "' in " + u->table + " cannot be read");
}

void ScheduleEditor::load_lookup_choices() {
    ChangeScope scope(*this);
    fill_mode_list("MP3");
    fill_all_tracks();
    fill_media_list();
}

void ScheduleEditor::settle_lookup_codes() {
    ChangeScope scope(*this);
    lookup_media_code();
    lookup_mode_code();
    lookup_track_code();
    fill_mode_list(m_s.media_list.text());
    fill_track_list("false");
}

void ScheduleEditor::on_media_changed() {
    ChangeScope scope(*this);
    clear_list(m_s.mode_list);
    clear_list(m_s.track_list);
    lookup_media_code();
    const std::string name = m_s.media_list.text();
    std::string_view flag = "false";
    if (name == "CD") {
        fill_mode_list("MP3");
        flag = "true";
    } else {
        fill_mode_list(name);
        if (name == "MP3" || name == "Tune")
            flag = "true";
    }
    fill_track_list(flag);
}

void ScheduleEditor::on_mode_changed() {
    ChangeScope scope(*this);
    lookup_mode_code();
}

void ScheduleEditor::on_track_changed() {
    ChangeScope scope(*this);
    lookup_track_code();
}

// ---- Zones ----

void ScheduleEditor::toggle_zone(int zone) {
    if (!valid_zone(zone))
        return;
    ChangeScope scope(*this);
    switch_zone(zone, m_s.zone_values[zone - 1] == kNoCode ? ZoneTarget::Open : ZoneTarget::Close);
}

std::string ScheduleEditor::switch_zone(int zone, ZoneTarget target) {
    if (!valid_zone(zone))
        return {};
    ChangeScope scope(*this);
    const bool open = target == ZoneTarget::Open;
    const std::size_t i = static_cast<std::size_t>(zone - 1);
    try {
        ResultSet& r = m_db.query(sql::kOneZone, {std::to_string(zone)});
        ReleaseOnExit release(r);
        std::string value = r.get(open ? "Open" : "Close");
        m_s.zone_values[i] = std::move(value);
        m_s.zone_flags[i] = open ? kOpenFlag : kClosedFlag;
        m_s.zone_drawn_open[i] = open;
    } catch (const DatabaseError&) {
        m_messages.show_message(kZoneSwitchError);
    }
    return m_s.zone_values[i];
}

// ---- Frame building ----

void ScheduleEditor::set_frame_pieces() {
    ChangeScope scope(*this);
    m_s.header_control_piece = "0x0a,";
    m_s.header_length_piece = "0x07,";
    m_s.task_control_piece = "0x01,";
    m_s.task_length_piece = "0x0c,";
    m_s.address_piece = "0xfe,";
}

void ScheduleEditor::convert_times() {
    ChangeScope scope(*this);
    m_s.hour_text = format_item(m_s.task_time.hour);
    m_s.minute_text = format_item(m_s.task_time.minute);
    m_s.second_text = format_item(m_s.task_time.second);
    m_s.power_on_hour = format_item(m_s.power_on_time.hour);
    m_s.power_on_minute = format_item(m_s.power_on_time.minute);
    m_s.power_off_hour = format_item(m_s.power_off_time.hour);
    m_s.power_off_minute = format_item(m_s.power_off_time.minute);
}

void ScheduleEditor::compute_zone_bytes() {
    ChangeScope scope(*this);
    for (int g = 0; g < kZoneGroups; ++g) {
        std::string text;
        for (int z = 0; z < 8; ++z)
            text += m_s.zone_values[static_cast<std::size_t>(g * 8 + z)];
        // Plain sum, neither masked nor checked: the upload keeps the low eight bits.
        long long sum = 0;
        for (int k = 0; k < 8; ++k) {
            auto [item, rest] = take_item(text);
            sum += item_value(item).value_or(0);
            text = std::move(rest);
            if (text.empty())
                break;
        }
        m_s.zone_bytes[static_cast<std::size_t>(g)] = format_item(sum);
    }
}

std::string ScheduleEditor::zone_text() const {
    return m_s.zone_bytes[0] + m_s.zone_bytes[1] + m_s.zone_bytes[2];
}

std::string ScheduleEditor::roombits_text() const {
    std::string text;
    for (const auto& f : m_s.zone_flags)
        text += f;
    return text;
}

std::string ScheduleEditor::step_count_text_or_throw() {
    ResultSet& r = m_db.query(sql::kDayRow, {m_s.current_day_code});
    ReleaseOnExit release(r);
    return r.at_end() ? std::string() : r.get("AllSteps");
}

int ScheduleEditor::write_day_header(int change) {
    convert_times();
    // An unreadable or negative count starts from 0, so that a damaged header is mended by the
    // next ADD or DELETE; the write below fails anyway when the row is missing.
    const long long stored = std::max(0LL, count_of(step_count_text_or_throw()).value_or(0));
    const long long count = std::max(0LL, stored + change);
    {
        ResultSet& r = m_db.query(sql::kDayRow, {m_s.current_day_code});
        ReleaseOnExit release(r);
        if (r.at_end())
            throw DatabaseError("no day header for the current day");
        r.put("Address", m_s.address_piece);
        r.put("Len", m_s.header_length_piece);
        r.put("Control", m_s.header_control_piece);
        r.put("Allsteps", format_item(count));
        r.put("H_PowerOn", m_s.power_on_hour);
        r.put("H_PowerOff", m_s.power_off_hour);
        r.put("M_PowerOn", m_s.power_on_minute);
        r.put("M_PowerOff", m_s.power_off_minute);
        r.save_row();
    }
    if (change > 0)
        write_power_times();
    return static_cast<int>(count);
}

void ScheduleEditor::write_power_times() {
    for (const auto& day : kWeekdays) {
        ResultSet& r = m_db.query(sql::kDayRow, {std::string(day.code_text)});
        ReleaseOnExit release(r);
        if (r.at_end())
            throw DatabaseError("no day header");
        r.put("H_PowerOn", m_s.power_on_hour);
        r.put("H_PowerOff", m_s.power_off_hour);
        r.put("M_PowerOn", m_s.power_on_minute);
        r.put("M_PowerOff", m_s.power_off_minute);
        r.save_row();
    }
}

void ScheduleEditor::update_day_header(int change) {
    ChangeScope scope(*this);
    try {
        write_day_header(change);
    } catch (const DatabaseError&) {
        // Silent by design: the caller goes on with its next step.
    }
}

void ScheduleEditor::spread_power_times() {
    ChangeScope scope(*this);
    convert_times();
    try {
        write_power_times();
    } catch (const DatabaseError&) {
        // Days after the failing one keep their old power items.
    }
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

std::string ScheduleEditor::show_day_header() {
    ChangeScope scope(*this);
    std::string steps, on_hour, off_hour, on_minute, off_minute;
    try {
        ResultSet& r = m_db.query(sql::kDayRow, {m_s.current_day_code});
        ReleaseOnExit release(r);
        if (r.at_end())
            return {};
        steps = r.get("AllSteps");
        on_hour = r.get("H_PowerOn");
        off_hour = r.get("H_PowerOff");
        on_minute = r.get("M_PowerOn");
        off_minute = r.get("M_PowerOff");
    } catch (const DatabaseError&) {
        return {};
    }
    // A picker cannot show a time that does not exist: unreadable items keep the shown times.
    const auto to_time = [](const std::string& h, const std::string& m) -> std::optional<TimeValue> {
        const auto hv = count_of(h);
        const auto mv = count_of(m);
        if (!hv || !mv || *hv < 0 || *hv > 23 || *mv < 0 || *mv > 59)
            return std::nullopt;
        return TimeValue{static_cast<int>(*hv), static_cast<int>(*mv), 0};
    };
    if (const auto t = to_time(on_hour, on_minute))
        m_s.power_on_time = *t;
    if (const auto t = to_time(off_hour, off_minute))
        m_s.power_off_time = *t;
    return steps;
}

std::string ScheduleEditor::read_step_count_text() {
    try {
        return step_count_text_or_throw();
    } catch (const DatabaseError&) {
        return {};
    }
}

// ---- The task list ----

void ScheduleEditor::load_task_list() {
    ChangeScope scope(*this);
    TaskList& list = m_s.task_list;
    list.rows.clear();
    list.keys.clear();
    list.mark = -1;
    list.selected.clear();
    try {
        ResultSet& r = m_db.query(sql::kDayTasksByStep, {m_s.current_day_code});
        ReleaseOnExit release(r);
        for (; !r.at_end(); r.move_next()) {
            const long long key = r.row_key();
            const std::string steptitle = r.get("steptitle");
            const std::string play_time = r.get("PlayTime");
            const std::string media = r.get("media");
            const std::string mode = r.get("mode");
            const std::string music = r.get("Music");
            const std::string remark = r.get("remark");
            TaskRow row;
            row[0] = steptitle;
            row[1] = play_time;
            row[2] = media_name(media);
            // close and AUX play nothing that has a mode or a track.
            if (row[2] != "close" && row[2] != "AUX") {
                row[3] = mode_name(mode);
                row[4] = decimal_of_item(music);
            }
            row[5] = remark;
            list.rows.push_back(std::move(row));
            list.keys.push_back(key);
        }
    } catch (const DatabaseError&) {
        // The rows read so far stay.
    }
}

void ScheduleEditor::renumber_or_throw() {
    ResultSet& r = m_db.query(sql::kDayTasksByTime, {m_s.current_day_code});
    ReleaseOnExit release(r);
    for (int counter = 1; !r.at_end(); r.move_next(), ++counter) {
        r.put("step", step_item(counter));
        r.put("steptitle", step_title(counter));
        r.save_row();
    }
}

void ScheduleEditor::renumber_day() {
    ChangeScope scope(*this);
    try {
        renumber_or_throw();
    } catch (const DatabaseError&) {
        // Rows not yet reached keep their old numbers.
    }
}

void ScheduleEditor::put_task_fields(ResultSet& r, const std::string& play_time) {
    r.put("Hours", m_s.hour_text);
    r.put("Minutes", m_s.minute_text);
    r.put("Second", m_s.second_text);
    r.put("media", m_s.media_code);
    r.put("Music", m_s.track_code);
    r.put("mode", m_s.mode_code);
    r.put("zone", zone_text());
    r.put("PlayTime", play_time);
    r.put("remark", m_s.remark);
    r.put("roombits", roombits_text());
}

bool ScheduleEditor::add_task() {
    ChangeScope scope(*this);
    if (count_of(read_step_count_text()).value_or(0) >= kMaxSteps) {
        m_messages.show_message(kTooManyTasks);
        return false;
    }
    const std::string play_time = play_time_text(m_s.task_time);
    lookup_track_code();
    lookup_mode_code();
    compute_zone_bytes();
    bool stored = false;
    try {
        refuse_unreadable_codes();
        // One transaction: a raised step count never stays without its row.
        Transaction tx(m_db);
        const int count = write_day_header(+1);
        convert_times();
        const std::string provisional_step = step_item(count + 1);
        {
            ResultSet& r = m_db.query(sql::kAllTasks);
            ReleaseOnExit release(r);
            r.add_row();
            r.put("Address", m_s.address_piece);
            r.put("Len", m_s.task_length_piece);
            r.put("Control", m_s.task_control_piece);
            r.put("week", m_s.current_day_code);
            r.put("weektitle", day_name(m_s.current_day_code));
            r.put("step", provisional_step);
            put_task_fields(r, play_time);
            r.save_row();
        }
        renumber_or_throw();
        tx.commit();
        stored = true;
    } catch (const DatabaseError&) {
        m_messages.show_message(kNotSaved);
    }
    load_task_list();
    return stored;
}

int ScheduleEditor::marked_step() const {
    const TaskList& list = m_s.task_list;
    const auto step = step_number(list.rows[static_cast<std::size_t>(list.mark)][0]);
    // Any reading of another text would name some other task.
    if (!step)
        throw DatabaseError("the marked row shows no step number");
    return *step;
}

bool ScheduleEditor::modify_task() {
    ChangeScope scope(*this);
    const TaskList& list = m_s.task_list;
    if (list.mark < 0 || list.mark >= static_cast<int>(list.rows.size())) {
        m_messages.show_message(kSelectToModify);
        return false;
    }
    bool stored = false;
    try {
        Transaction tx(m_db);
        convert_times();
        write_power_times();
        const int step = marked_step();
        const std::string play_time = play_time_text(m_s.task_time);
        lookup_track_code();
        lookup_mode_code();
        refuse_unreadable_codes();
        compute_zone_bytes();
        convert_times();
        {
            ResultSet& r = m_db.query(sql::kOneTask, {m_s.current_day_code, static_cast<long long>(step)});
            ReleaseOnExit release(r);
            if (r.at_end())
                throw DatabaseError("the marked task is not in the database");
            r.put("Address", m_s.address_piece);
            r.put("Len", m_s.task_length_piece);
            r.put("Control", m_s.task_control_piece);
            r.put("week", m_s.current_day_code);
            r.put("weektitle", day_name(m_s.current_day_code));
            put_task_fields(r, play_time);
            r.save_row();
        }
        renumber_or_throw();
        tx.commit();
        stored = true;
    } catch (const DatabaseError&) {
        m_messages.show_message(kNotSaved);
    }
    load_task_list();
    return stored;
}

bool ScheduleEditor::delete_tasks() {
    ChangeScope scope(*this);
    const TaskList& list = m_s.task_list;
    if (list.mark < 0 || list.mark >= static_cast<int>(list.rows.size())) {
        m_messages.show_message(kSelectToDelete);
        return false;
    }
    if (!m_messages.ask(kConfirmDelete, kConfirmCaption, MessageService::Icon::Question))
        return false;
    // Each renumbering goes by time and may give any remaining task another step number, so the
    // selected tasks are named by their row keys, all taken before the first one is deleted.
    std::vector<long long> keys;
    for (const int row : list.selected)
        keys.push_back(list.keys[static_cast<std::size_t>(row)]);
    bool all_deleted = true;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        try {
            Transaction tx(m_db);
            const int removed = m_db.execute(sql::kDeleteTask, {*it, m_s.current_day_code});
            // Lowering the count for a task that was not there would leave the header wrong.
            if (removed == 0)
                throw DatabaseError("the task is no longer in the database");
            write_day_header(-removed);
            renumber_or_throw();
            tx.commit();
        } catch (const DatabaseError&) {
            all_deleted = false;
            m_messages.show_message(kNotDeleted);
        }
    }
    load_task_list();
    return all_deleted;
}

int ScheduleEditor::on_list_click() {
    ChangeScope scope(*this);
    show_clicked_task();
    on_media_changed();
    // Again, now that the mode and track choices are those of the task's media.
    show_clicked_task();
    return 0;
}

void ScheduleEditor::show_clicked_task() {
    ChangeScope scope(*this);
    const TaskList& list = m_s.task_list;
    if (list.mark < 0 || list.mark >= static_cast<int>(list.rows.size()))
        return;
    const std::string text = list.rows[static_cast<std::size_t>(list.mark)][0];
    if (text.empty())
        return;
    show_day_header();
    show_task(text);
}

void ScheduleEditor::show_task(std::string_view step_text) {
    ChangeScope scope(*this);
    std::string music, mode, play_time, media, roombits;
    try {
        std::string remark;
        const auto step = step_number(step_text);
        if (!step)
            throw DatabaseError("no step number");
        {
            ResultSet& r = m_db.query(sql::kOneTask, {m_s.current_day_code, static_cast<long long>(*step)});
            ReleaseOnExit release(r);
            music = r.get("Music");
            mode = r.get("mode");
            play_time = r.get("PlayTime");
            media = r.get("media");
            r.get("zone"); // the zones come back from roombits
            remark = r.get("remark");
            roombits = r.get("roombits");
        }
        m_s.remark = remark;
        if (const MediaEntry* entry = find_media(media)) {
            fill_mode_list(entry->mode_filter);
            fill_track_list(entry->track_flag);
            const int i = m_s.media_list.find_nocase(entry->name);
            if (i >= 0) {
                m_s.media_list.selected = i;
                // The code follows the entry shown, so the next ADD stores the source the operator sees.
                lookup_media_code();
            }
        }
    } catch (const DatabaseError&) {
        // The steps below work on what was read.
    }

    const auto show_in = [](ChoiceList& list, const std::string& text) {
        const int i = list.find(text);
        list.selected = i;
        list.enabled = i >= 0;
    };
    show_in(m_s.track_list, decimal_of_item(music));
    show_in(m_s.mode_list, mode_name(mode));

    if (const auto t = parse_play_time(play_time))
        m_s.task_time = *t;

    std::string rest = roombits;
    for (int zone = 1; zone <= kZoneCount && !rest.empty(); ++zone) {
        if (rest.find(',') == std::string::npos)
            break; // a last piece without its comma is never taken
        auto [piece, remainder] = take_item(rest);
        rest = std::move(remainder);
        if (zone > kZonesShown)
            continue;
        if (piece == "0")
            switch_zone(zone, ZoneTarget::Close);
        else if (piece == "1")
            switch_zone(zone, ZoneTarget::Open);
    }
}

void ScheduleEditor::select_first_row() {
    ChangeScope scope(*this);
    TaskList& list = m_s.task_list;
    if (list.rows.empty())
        return;
    list.mark = 0;
    list.selected = {0};
    const std::string text = list.rows[0][0];
    if (text.empty())
        return;
    show_day_header();
    show_task(text);
}

void ScheduleEditor::load_at_start() {
    ChangeScope scope(*this);
    load_zone_values();
    select_monday();
    load_lookup_choices();
    init_editor();
    set_frame_pieces();
    load_task_list();
}

void ScheduleEditor::reload_after_open() {
    ChangeScope scope(*this);
    load_at_start();
    select_first_row();
    on_media_changed();
    select_first_row();
}
