#pragma once
// The main window: its controls connected to the schedule editor, the main link's supervisor and
// the dialogs; the order in which it comes up, OPEN and SAVE, UPLOAD and COPY, the quit path and
// the about box. The flows themselves live in ScheduleEditor and MainLinkSupervisor.
// Threading: all member functions are to be called from the interface thread.

#include "link/MainLinkSupervisor.h"
#include "link/UploadSession.h"
#include "schedule/ScheduleEditor.h"
#include "services/ConfigurationError.h"
#include "services/FileChooser.h"
#include "services/MutableMessages.h"
#include "services/Services.h"
#include "settings/AppSettings.h"
#include "store/ScheduleWorkspace.h"
#include "ui/ControlMap.h"
#include "ui/ControlValues.h"
#include "ui/MainWindowControls.h"
#include "ui/ProgrammeCommands.h"
#include "ui/StartUpDialog.h"
#include "ui/UpLoadDialog.h"
#include "ui/WindowDue.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EditingCommands;
class EditingAids;
class MainLinkView;
class QAction;
class WeekWindow;

// What the window is given: the real services in the program, scripted ones in tests.
struct MainWindowServices {
    MessageService& messages;
    FileChooser& files;
    Pacer& pacer;
    AppSettings settings;
    // The directory of the database, database_path.ini and the skin (the executable's directory).
    std::string program_directory;
    // Told the name of every start-up, reload and command step as it runs; may be empty.
    std::function<void(std::string_view step)> step_observer;
    // Finds the devices the port list offers beyond COM1..COM5; the system's when empty.
    std::shared_ptr<const PortDiscovery> port_discovery = nullptr;
};

class CVESTOMARKDlg : public StartUpDialog {
    Q_OBJECT
public:
    // The window works on the schedule it is handed, which outlives it; it opens the schedule's
    // file itself at the step where start-up connects.
    CVESTOMARKDlg(ScheduleWorkspace& schedule, MainWindowServices services, QWidget* parent = nullptr);
    ~CVESTOMARKDlg() override;

    // Brings the window up, running the start-up steps in their order. Runs once, from exec()
    // (or from a test). A configuration problem shows its message, ends the window with its exit
    // code and returns false; no step after the failing one runs.
    bool OnInitDialog();
    // Runs OnInitDialog if it has not run, then the window modally. Returns the program's exit
    // code: 0 after an ordinary end, exit_code() after a configuration problem ended the window.
    int exec() override;

    // The control with that id (see ControlIds.h), or nullptr; for callers that name controls by id.
    QWidget* control(int id) const { return find_control(m_ids, id); }
    template <class T>
    T* control_as(int id) const {
        return qobject_cast<T*>(control(id));
    }

    // The schedule's connection on the interface thread, shared with the schedule's other users.
    ScheduleDatabase& database() { return m_schedule.connection(); }
    // Undo and redo, ADD to several days, the copy of tasks into days, the status line and the
    // weekday marks; null before the controls are made.
    EditingCommands* editing() const { return m_editing; }
    // The main link: the port list's choice, the controller's supervision and UPLOAD's state.
    MainLinkSupervisor& main_link() { return *m_main_link; }
    // The window's editing beyond its classic controls; nullptr before the controls exist.
    EditingAids* editing_aids() const { return m_aids; }
    // The schedule editor on database(): the window shows its state and forwards the operator's events.
    ScheduleEditor& editor() { return m_editor; }
    const ScheduleEditor& editor() const { return m_editor; }
    // The schedule's file, taken at connection ("<program dir>/VureVevuDAR.mdb").
    const std::string& database_path() const { return m_schedule.path(); }
    // CALENDAR… and PROGRAMMES…, and the programme the window edits.
    ProgrammeCommands& programmes() { return *m_programmes; }
    // The program directory as held by the hidden field 1075.
    std::string program_directory_field() const;

    // The clock of what the weekday buttons, UPLOAD and the upload dialog say is due; tests set
    // their own (the local time now by default).
    void set_due_clock(std::function<QDateTime()> now);
    // The slots of the controller on the chosen port as of the due clock.
    std::vector<DueSlot> due_slots_now();

    // The window's size and place for a display whose usable area has that size.
    static QRect window_geometry_for(const QSize& display);

    // Commands, as the buttons, keys and menu run them.
    void on_upload();
    void on_copy();
    void on_open();
    void on_save();
    void show_about();
    // WEEK: the week at a glance in a window of its own, kept beside this one and current.
    void on_week();
    // The WEEK window once it has been opened; nullptr before.
    WeekWindow* week_window() const { return m_week; }
    // The quit path (close box, Esc, hidden button 2): asks first.
    void reject() override;
    // Every end of the window: the main link is stopped and its port closed first.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Start-up and OPEN's reload, and the window's own steps in them.
    void run_start_up();
    void create_controls();
    void add_about_command();
    void add_week_command();
    void place_window();
    // Whether the main window's database connected.
    bool connect_database();
    void set_picker_formats();
    void init_task_list_columns();
    void load_from_database();
    void fill_port_list();
    void reload_from_database();
    void set_program_directory_field();

    // The operator's events to the editor and the link; the editor's state into the controls,
    // with their signals blocked.
    void connect_commands();
    void connect_editor_controls();
    void connect_link_controls();
    void on_port_selected(int index);
    void push_list_selection();
    void mirror_editor();
    void mirror_task_list();

    // Each returns the program's exit code when a configuration problem ended the dialog (its
    // message already shown).
    std::optional<int> run_upload_dialog(const std::string& port_name);
    std::optional<int> run_copy_dialog();

    // The end of the program after a configuration problem: the main link stopped and its port
    // closed before the window ends.
    void end_window(int exit_code) override;

    void note_step(std::string_view step) const;
    void note_steps(std::initializer_list<std::string_view> steps) const;

    ScheduleWorkspace& m_schedule;
    MainWindowServices m_services;
    // The editor's messages, muted while it loads from a schedule that could not be opened: that
    // has been said once, and each load would only repeat it in its own words.
    MutableMessages m_editor_messages{m_services.messages};
    ScheduleEditor m_editor;
    // What the task list and the choice lists show, so that only what changed is redrawn and an
    // unchanged list keeps its scroll position.
    std::vector<ListedRow> m_shown_rows;
    struct ShownChoices {
        std::vector<std::string> media;
        std::vector<std::string> mode;
        std::vector<std::string> track;
    } m_shown_choices;
    bool m_mirroring = false;
    ControlMap m_ids;
    MainWindowControls m_controls;
    QAction* m_about_action = nullptr;
    QAction* m_week_action = nullptr;
    WeekWindow* m_week = nullptr;
    EditingCommands* m_editing = nullptr;
    ProgrammeCommands* m_programmes = nullptr; // a child of the window
    // ALL and NONE, the names of tracks and zones, MUSIC NAME's typed search, typed times.
    EditingAids* m_aids = nullptr;
    bool m_initialised = false;
    std::unique_ptr<MainLinkSupervisor> m_main_link;
    // The port list and UPLOAD's status text, shown from m_main_link (a child of the window).
    MainLinkView* m_link_view = nullptr;
    // What the upload dialog's sessions learn of the controller, kept from one UPLOAD to the next.
    UploadFlags m_upload_flags;
    // One upload dialog for the whole run, opened again at each UPLOAD.
    std::unique_ptr<CUpLoadDialog> m_upload_dialog;
    // What is due on the chosen port's controller, for the tooltips and the upload dialog.
    WindowDue m_due{m_schedule, m_services.settings, m_services.program_directory};
};
