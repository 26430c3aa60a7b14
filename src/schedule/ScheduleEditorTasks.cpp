// The task list side of the schedule editor: listing the current day, showing a clicked task, and
// ADD, MODIFY and DELETE through the store.

#include "schedule/ScheduleEditor.h"

#include "services/Services.h"
#include "store/DatabaseError.h"

#include <algorithm>

namespace {
using namespace editor_text;
constexpr const char* kSelectToModify = "Please select the item you want to modify.";
constexpr const char* kSelectToDelete = "Please select the items you want to delete.";
constexpr const char* kConfirmDelete = "Are you sure you want to remove the items?";
constexpr const char* kNotDeleted = "the items can not be deleted successfully,please try again!";

// A track code is shown as its number.
std::string decimal_of(const StoredText& item) {
    const auto v = item_number(item);
    return v ? std::to_string(*v) : std::string();
}

bool marks_a_row(const TaskList& list) {
    return list.mark >= 0 && list.mark < static_cast<int>(list.rows.size());
}

// The fields a click shows, in the order they are read: a field after the first one that cannot be
// read stays empty, and whole is false.
struct ShownFields {
    std::string music, mode, play_time, media, remark, roombits;
    bool whole = false;
};

ShownFields shown_fields(const std::optional<TaskRecord>& task) {
    ShownFields f;
    if (!task)
        return f;
    using C = TaskColumn;
    const std::pair<C, std::string*> order[] = {
        {C::Music, &f.music}, {C::Mode, &f.mode},     {C::PlayTime, &f.play_time}, {C::Media, &f.media},
        {C::Zone, nullptr},   {C::Remark, &f.remark}, {C::RoomBits, &f.roombits}};
    for (const auto& [column, field] : order) {
        const StoredText& text = (*task)[column];
        if (!text)
            return f;
        if (field) // the zones come back from roombits
            *field = *text;
    }
    f.whole = true;
    return f;
}
} // namespace

bool list_day_tasks(ScheduleStore& store, const LookupTables& tables, std::uint8_t day, TaskList& list) {
    list = TaskList{};
    std::vector<TaskRecord> tasks;
    try {
        tasks = store.read_day_listing(day);
    } catch (const DatabaseError&) {
        return false;
    }
    using C = TaskColumn;
    for (const TaskRecord& t : tasks) {
        // The rows read so far stay.
        if (t.first_null({C::StepTitle, C::PlayTime, C::Media, C::Mode, C::Music, C::Remark}))
            return false;
        TaskRow row;
        row[0] = *t[C::StepTitle];
        row[1] = *t[C::PlayTime];
        row[2] = tables.media_name(t[C::Media]);
        // close and AUX play nothing that has a mode or a track.
        if (row[2] != "close" && row[2] != "AUX") {
            row[3] = tables.mode_name(t[C::Mode]);
            row[4] = decimal_of(t[C::Music]);
        }
        row[5] = *t[C::Remark];
        list.rows.push_back(std::move(row));
        list.keys.push_back(t.key);
        ZoneBits zones;
        const std::vector<ZoneFlag> flags = t.zone_flags();
        for (std::size_t z = 0; z < flags.size(); ++z)
            zones.set(z, flags[z] == ZoneFlag::Open);
        list.zones.push_back(zones);
    }
    return true;
}

bool ScheduleEditor::load_task_list() {
    ChangeScope scope(*this);
    return list_day_tasks(m_store, m_catalogue.tables(), current_day(), m_s.task_list);
}

bool ScheduleEditor::day_is_full() {
    try {
        const auto header = m_store.read_day_header(current_day());
        return header && header->step_count().value_or(0) >= kMaxSteps;
    } catch (const DatabaseError&) {
        return false;
    }
}

bool ScheduleEditor::add_task() {
    ChangeScope scope(*this);
    if (day_is_full()) {
        m_messages.show_message(kTooManyTasks);
        return false;
    }
    const std::uint8_t day = current_day();
    RowKey key = 0;
    TaskValues added;
    const bool stored = write_task([&](const TaskValues& task) {
        record_edit("ADD " + status_text::days({day}) + " " + play_time_text(task.time), {day},
                    [&] { key = m_store.add_task(day, task, power_times()); });
        added = task;
    });
    load_task_list();
    if (stored)
        m_status = status_text::task_done(day, added.time, "added", listed_tasks(), warnings_for(key, added));
    return stored;
}

bool ScheduleEditor::write_task(const std::function<void(const TaskValues&)>& write) {
    TaskValues task;
    const auto track = lookup_choice_code(m_s.track_list, ChoiceTable::Track, m_track_unreadable);
    const auto mode = lookup_choice_code(m_s.mode_list, ChoiceTable::Mode, m_mode_unreadable);
    const auto media = lookup_choice_code(m_s.media_list, ChoiceTable::Media, m_media_unreadable);
    if (!track || !mode || !media) {
        m_messages.show_message(kNotSaved);
        return false;
    }
    task.time = m_s.task_time;
    task.media = *media;
    task.mode = *mode;
    task.track = *track;
    task.zones = m_s.open_zones;
    task.remark = m_s.remark;
    try {
        write(task);
        return true;
    } catch (const DatabaseError& e) {
        // A read-only or full schedule, or another program holding it, is something to act on.
        m_messages.show_message(with_cause(kNotSaved, e));
        return false;
    }
}

std::optional<RowKey> ScheduleEditor::marked_task() const {
    const TaskList& list = m_s.task_list;
    const auto row = static_cast<std::size_t>(list.mark);
    // Any reading of another text would name some other task.
    if (!step_number(list.rows[row][0]))
        return std::nullopt;
    return list.keys[row];
}

bool ScheduleEditor::modify_task() {
    ChangeScope scope(*this);
    if (!marks_a_row(m_s.task_list)) {
        m_messages.show_message(kSelectToModify);
        return false;
    }
    const auto key = marked_task();
    if (!key)
        m_messages.show_message(kNotSaved);
    const std::uint8_t day = current_day();
    TaskValues modified;
    const bool stored = key && write_task([&](const TaskValues& task) {
                            record_edit("MODIFY " + status_text::days({day}) + " " + play_time_text(task.time), {day},
                                        [&] { m_store.update_task(day, *key, task, power_times()); });
                            modified = task;
                        });
    load_task_list();
    if (stored)
        m_status = status_text::task_done(day, modified.time, "modified", listed_tasks(), warnings_for(*key, modified));
    return stored;
}

bool ScheduleEditor::delete_tasks() {
    ChangeScope scope(*this);
    const TaskList& list = m_s.task_list;
    if (!marks_a_row(list)) {
        m_messages.show_message(kSelectToDelete);
        return false;
    }
    if (!m_messages.ask(kConfirmDelete, kConfirmCaption, MessageService::Icon::Question))
        return false;
    // Each renumbering goes by time and may give any remaining task another step number, so the
    // selected tasks are named by their row keys, all taken before the first one is deleted.
    std::vector<RowKey> keys;
    for (const int row : list.selected)
        keys.push_back(list.keys[static_cast<std::size_t>(row)]);
    // All of them go, or none: a selection is never left half deleted.
    const std::uint8_t day = current_day();
    const std::string what = status_text::tasks(keys.size());
    bool deleted = false;
    try {
        record_edit("DELETE " + status_text::days({day}) + " " + what, {day}, [&] {
            DatabaseFault fault = DatabaseFault::Other;
            if (m_store.delete_tasks(day, keys, power_times(), &fault))
                throw DatabaseError(kNotDeleted, fault);
        });
        deleted = true;
    } catch (const DatabaseError& e) {
        m_messages.show_message(with_cause(kNotDeleted, e));
    }
    load_task_list();
    if (deleted)
        m_status = status_text::days({day}) + ": " + what + " deleted, " + status_text::tasks(listed_tasks());
    return deleted;
}

int ScheduleEditor::on_list_click() {
    ChangeScope scope(*this);
    show_row(m_s.task_list.mark);
    on_media_changed();
    // Again, now that the mode and track choices are those of the task's media.
    show_row(m_s.task_list.mark);
    return 0;
}

bool ScheduleEditor::select_task(RowKey key) {
    const auto& keys = m_s.task_list.keys;
    const auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end())
        return false;
    ChangeScope scope(*this);
    const int row = static_cast<int>(it - keys.begin());
    set_list_selection(row, {row});
    on_list_click();
    return true;
}

bool ScheduleEditor::show_row(int row) {
    ChangeScope scope(*this);
    const TaskList& list = m_s.task_list;
    if (row < 0 || row >= static_cast<int>(list.rows.size()))
        return false;
    const std::string& text = list.rows[static_cast<std::size_t>(row)][0];
    if (text.empty())
        return false;
    show_day_header();
    return show_task(step_number(text) ? std::optional<RowKey>(list.keys[static_cast<std::size_t>(row)])
                                       : std::nullopt);
}

bool ScheduleEditor::show_task(std::optional<RowKey> key) {
    ChangeScope scope(*this);
    std::optional<TaskRecord> task;
    try {
        if (key)
            task = m_store.read_task(current_day(), *key);
    } catch (const DatabaseError&) {
        task.reset(); // the steps below work on no fields, and the result says the task was not shown
    }
    const ShownFields f = shown_fields(task);
    const LookupTables& tables = m_catalogue.tables();
    if (f.whole) {
        m_s.remark = f.remark;
        if (const auto name = tables.media_named(f.media)) {
            show_offer(*name);
            const int i = m_s.media_list.find_nocase(*name);
            if (i >= 0) {
                m_s.media_list.selected = i;
                // The code follows the entry shown, so the next ADD stores the source the operator sees.
                lookup_media_code();
            }
        }
    }
    const auto show_in = [](ChoiceList& list, const std::string& text) {
        const int i = list.find(text);
        list.selected = i;
        list.enabled = i >= 0;
    };
    show_in(m_s.track_list, decimal_of(f.music));
    show_in(m_s.mode_list, tables.mode_name(f.mode));
    if (const auto t = parse_play_time(f.play_time))
        m_s.task_time = *t;
    const std::vector<ZoneFlag> flags = zone_flags_of(f.roombits);
    for (std::size_t i = 0; i < flags.size() && i < static_cast<std::size_t>(kZonesShown); ++i)
        if (flags[i] != ZoneFlag::Other)
            switch_zone(static_cast<int>(i + 1), flags[i] == ZoneFlag::Open ? ZoneTarget::Open : ZoneTarget::Close);
    return f.whole;
}

void ScheduleEditor::select_first_row() {
    ChangeScope scope(*this);
    TaskList& list = m_s.task_list;
    if (list.rows.empty())
        return;
    list.mark = 0;
    list.selected = {0};
    show_row(0);
}
