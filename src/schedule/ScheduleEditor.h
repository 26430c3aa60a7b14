#pragma once
// The schedule editor: what the main window shows (the task being edited, the current day, the open
// zones, the three choice lists filled from the choice catalogue, the task list and its selection)
// held as data, with every editing operation on the schedule database. The window mirrors this
// state into its controls and forwards the operator's events.
// Threading: interface thread only; one editor per database connection.

#include "schedule/ChoiceCatalogue.h"
#include "schedule/DayModel.h"
#include "schedule/EditHistory.h"
#include "schedule/EditStatus.h"
#include "store/ScheduleStore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class MessageService;

// What the editor says when a lookup table or the zones cannot be read, a day is full or a task
// cannot be stored; the command line says the same.
namespace editor_text {
inline constexpr const char* kZoneLoadError =
    "The value of an error initializing the room found, please check the database permissions";
inline constexpr const char* kMediaError = "Error initializing sound source items";
inline constexpr const char* kModeError = "Initialization mode selection key error!";
inline constexpr const char* kAllTracksError = "Error initializing track list!";
inline constexpr const char* kTrackError = "Exception of Reading Music Table";
inline constexpr const char* kZoneSwitchError = "Exception!";
inline constexpr const char* kTooManyTasks = "The task list items can not be more than 99!";
inline constexpr const char* kNotSaved = "The task could not be saved, please try again!";
} // namespace editor_text

// A drop-down list as data: entries in the order they were added.
struct ChoiceList {
    std::vector<std::string> entries;
    int selected = -1; // -1: nothing selected
    bool enabled = true;

    // Text of the selected entry; empty text when nothing is selected.
    std::string text() const;
    // Index of the entry equal to text (exactly, or ignoring ASCII letter case), or -1.
    int find(std::string_view text) const;
    int find_nocase(std::string_view text) const;
};

// Columns of a task row: ID, TIME, MEDIA, MODE, TRACK, REMARK.
using TaskRow = std::array<std::string, 6>;

struct TaskList {
    std::vector<TaskRow> rows;
    std::vector<long long> keys; // the row key of each row's task, as it was loaded
    std::vector<ZoneBits> zones; // the zones each row's task opens (its zone flags)
    int mark = -1;               // the row last clicked or moved to; -1: none
    std::set<int> selected;      // every selected row (several may be)
};

// The task list of a day as the window lists it, the stored codes shown by the names `tables`
// gives them. False when it could not be read whole: the rows before the first row that cannot be
// read stay listed.
bool list_day_tasks(ScheduleStore& store, const LookupTables& tables, std::uint8_t day, TaskList& list);

// A lookup row whose code could not be read (NULL, not one item, or the query failed) when its
// entry was looked up: the table, its code column, the entry's name and the text it holds where
// that is not one item.
struct UnreadableCode {
    std::string table;
    std::string column;
    std::string entry;
    std::optional<std::string> malformed;
    bool operator==(const UnreadableCode&) const = default;
};

inline constexpr int kZonesShown = 20; // zones 21 to 24 have no usable button

enum class ZoneTarget { Open, Close };

struct EditorState {
    // The day whose tasks are listed: a day code 1..7, or 0 before the editor is set up.
    std::uint8_t current_day = 0;
    // The weekday button shown pressed: a day code 1..7, or 0 before any is.
    std::uint8_t checked_day = 0;
    // The open zones, whose buttons are drawn open. A zone only opens or closes together with a
    // successful switch, so a button never shows a state other than its zone's.
    ZoneBits open_zones;
    // The closed zones that have no value since their rows could not be read at loading: a click
    // closes such a zone (reading its value) before the next one opens it.
    ZoneBits unread_zones;
    // The three pickers.
    TimeValue power_on_time;
    TimeValue power_off_time;
    TimeValue task_time;
    std::string remark;
    ChoiceList media_list;
    ChoiceList mode_list;
    ChoiceList track_list;
    TaskList task_list;
};

class ScheduleEditor {
public:
    ScheduleEditor(ScheduleDatabase& db, MessageService& messages);
    ScheduleEditor(const ScheduleEditor&) = delete;
    ScheduleEditor& operator=(const ScheduleEditor&) = delete;

    const EditorState& state() const { return m_s; }

    // Raised once at the end of every operation below (not of the input setters), however deeply
    // operations call each other, so the window refreshes once per event.
    std::uint64_t change_count() const { return m_changes; }
    void set_change_callback(std::function<void()> callback);

    // The operator's inputs, as the window reads them from its controls. They write nothing to the
    // database and do not raise the change count (the controls already show them).
    void set_task_time(const TimeValue& t);
    void set_power_on_time(const TimeValue& t);
    void set_power_off_time(const TimeValue& t);
    void set_remark(std::string text);
    // Selection of the task list; indexes outside the rows are dropped (a mark there means none).
    void set_list_selection(int mark, std::set<int> selected);

    // A selection change of a choice list: select entry index (-1 or out of range: none), then
    // look up the entry's code; a media change also refills the mode and track choices.
    void choose_media(int index);
    void choose_mode(int index);
    void choose_track(int index);

    // Every zone's closed value from its row. From the first row that cannot be read on, the zones
    // have no value (empty text) and the loading message is shown; false then.
    bool load_zone_values();
    // The MODE choices for "MP3", all tracks and the MEDIA choices in use, from the catalogue.
    void load_lookup_choices();
    // What the lookup tables offer, as read when the connection was loaded (load_at_start).
    const ChoiceCatalogue& catalogue() const { return m_catalogue; }
    // Looks up the chosen media's code and refills the mode and track choices it offers.
    void on_media_changed();

    // Zones, numbered 1 to 24; other numbers are ignored.
    // The click notification of zone n's button (mouse or keyboard alike).
    void toggle_zone(int zone);
    // Returns whether the zone is open afterwards (unchanged when the switch failed).
    bool switch_zone(int zone, ZoneTarget target);
    // Every zone that has a button opened or closed (ALL, NONE), as one operation. The first zone
    // that cannot be switched ends it with the switch's message, once; the zones before it stay
    // switched, as their buttons show.
    void switch_shown_zones(ZoneTarget target);

    // Weekdays and power times.
    void select_day(std::uint8_t day_code);
    // Shows MONDAY pressed without running its click handler (start-up, OPEN).
    void select_monday();
    void init_editor();
    // Sets the power times from the current day's header. False when the header could not be read
    // whole (no row, a NULL item, the query failed): the times then stay as they were.
    bool show_day_header();

    // The task list of the current day. False when it could not be read whole: the rows before the
    // first row that cannot be read stay listed.
    bool load_task_list();
    // Each of these is whole: a database failure leaves the database as it was.
    // Returns whether the task was stored. A chosen entry whose code cannot be read (see
    // unreadable_code) stores nothing and shows the failure message.
    bool add_task();
    bool modify_task();
    // The first of the media, mode and track codes whose last lookup could not read it.
    std::optional<UnreadableCode> unreadable_code() const;
    // Returns whether every selected row was deleted (false when refused or cancelled too).
    bool delete_tasks();
    int on_list_click();
    // Marks and selects the list row of the task with that row key and shows the task as a click
    // on its row does. False when the list shows no such task.
    bool select_task(RowKey key);
    void select_first_row();

    // ---- several days, undo and redo, what happened ----
    // ADD for each of the days (a day picker): the editors' task added to every one in one
    // transaction, each day renumbered. A day without room is named and nothing is added.
    bool add_task_to_days(const std::vector<std::uint8_t>& days);
    // The selected tasks of the current day copied into each of the days beside their own tasks,
    // in one transaction; the same refusal as above.
    bool copy_tasks_to_days(const std::vector<std::uint8_t>& days);
    // The last recorded edit taken back or done again; false (with the status saying why) when
    // there is none or it cannot be applied.
    bool undo();
    bool redo();
    const EditHistory& history() const { return m_history; }
    // Every edit made through the editor's connection that is to be undoable goes through here.
    // `on`: the connection the edit writes through when it is not the editor's (the copy dialog's).
    void record_edit(std::string label, const std::vector<std::uint8_t>& days, const std::function<void()>& edit,
                     ScheduleDatabase* on = nullptr);
    // What the last operation did, for the status line; empty until one has said something.
    const std::string& status() const { return m_status; }
    // A status from outside the editor's operations (SAVE, OPEN, the copy dialog); raises the
    // change count once.
    void set_status(std::string text);

    // Start-up's loading from the database: zone values, MONDAY and the choices, the initial
    // editor state and the task list. select_first_row follows at the end of start-up.
    void load_at_start();
    // The reload after OPEN has reconnected: load_at_start, then the first row shown, the choices
    // refreshed for its media and the first row shown again.
    void reload_after_open();

private:
    // Counts one change per outermost operation and tells the window once it has ended.
    class ChangeScope {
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

    void fill_choices(ChoiceList& list, const ChoiceSet& choices, const char* error, bool enable_rule);
    void fill_mode_list(std::string_view filter);
    void fill_track_list(std::string_view flag);
    void lookup_media_code();
    // Looks up the code of a list's chosen entry again; nullopt when it cannot be read, which
    // `unreadable` then names.
    std::optional<ChoiceCode> lookup_choice_code(const ChoiceList& list, ChoiceTable table,
                                                 std::optional<UnreadableCode>& unreadable);
    void lookup_mode_code();
    void lookup_track_code();
    void settle_lookup_codes();
    void show_offer(std::string_view media_name);

    std::uint8_t current_day() const;
    PowerTimes power_times() const;
    // The row the mark names, when its step cell shows a whole step number.
    std::optional<RowKey> marked_task() const;
    // Whether the day's stored step count says it is full; false when it cannot be read (the ADD
    // that follows then fails on the same read and says so).
    bool day_is_full();
    // Looks up the mode and track codes again and writes the task unless one of the three codes
    // cannot be read; false, with the failure message shown, when nothing was stored.
    bool write_task(const std::function<void(const TaskValues&)>& write);
    // Shows the task of a list row: the day's header, then the task's fields, choices and zones.
    // False when the task could not be read whole (the fields read before the failure are shown).
    bool show_row(int row);
    bool show_task(std::optional<RowKey> key);

    // What an added or modified task (now stored under key) has that the operator may not mean.
    TaskWarnings warnings_for(RowKey key, const TaskValues& task) const;
    // The day's task count as listed after the last load.
    std::size_t listed_tasks() const { return m_s.task_list.rows.size(); }
    // The status after a refused or failed undo or redo.
    void say_history_outcome(HistoryOutcome outcome, const char* verb, const std::string& label);
    bool step_history(bool back);

    ScheduleStore m_store;
    MessageService& m_messages;
    EditHistory m_history;
    std::string m_status;
    ChoiceCatalogue m_catalogue;
    EditorState m_s;
    // Set while the last lookup of the chosen entry's code could not read it: ADD and MODIFY then
    // refuse to store the task.
    std::optional<UnreadableCode> m_media_unreadable;
    std::optional<UnreadableCode> m_mode_unreadable;
    std::optional<UnreadableCode> m_track_unreadable;
    std::uint64_t m_changes = 0;
    int m_depth = 0;
    std::function<void()> m_callback;
};
