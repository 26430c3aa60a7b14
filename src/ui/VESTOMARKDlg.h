#pragma once
// The main window: its controls, the order in which it comes up, OPEN and SAVE,
// UPLOAD and COPY at window level, the quit path and the about box.
// Threading: all member functions are to be called from the interface thread.

#include "settings/AppSettings.h"
#include "ui/ControlMap.h"
#include "services/FileChooser.h"
#include "link/MainLinkSupervisor.h"
#include "store/ScheduleDatabase.h"
#include "schedule/ScheduleEditor.h"
#include "services/ConfigurationError.h"
#include "services/Services.h"
#include "ui/UpLoadDialog.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;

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
};

class CVESTOMARKDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVESTOMARKDlg(MainWindowServices services, QWidget* parent = nullptr);
    ~CVESTOMARKDlg() override;

    // Brings the window up, running the start-up steps below in their order. Runs once, from exec()
    // (or from a test). A configuration problem shows its message, ends the window with its exit
    // code and returns false; no step after the failing one runs.
    bool OnInitDialog();
    // Runs OnInitDialog if it has not run, then the window modally. Returns the program's exit
    // code: 0 after an ordinary end, exit_code() after a configuration problem ended the window.
    int exec() override;
    // The code the program must end with, once a configuration problem has ended the window.
    std::optional<int> exit_code() const { return m_exit_code; }

    // The control with that id (see ControlIds.h), or nullptr.
    QWidget* control(int id) const;
    template <class T> T* control_as(int id) const { return qobject_cast<T*>(control(id)); }

    ScheduleDatabase& database() { return m_db; }
    // The main link: the port list's choice, the controller's supervision and UPLOAD's state.
    MainLinkSupervisor& main_link() { return *m_main_link; }
    // The schedule editor on database(): the window shows its state and forwards the operator's events.
    ScheduleEditor& editor() { return m_editor; }
    const ScheduleEditor& editor() const { return m_editor; }
    // The database path recorded at connection ("<program dir>/VureVevuDAR.mdb").
    const std::string& database_path() const { return m_database_path; }
    // The program directory as held by the hidden field 1075.
    std::string program_directory_field() const;
    const MainWindowServices& services() const { return m_services; }

    // The window's size and place for a display whose usable area has that size.
    static QRect window_geometry_for(const QSize& display);

    // Commands, as the buttons, keys and menu run them.
    void on_upload();
    void on_copy();
    void on_open();
    void on_save();
    void show_about();
    // The quit path (close box, Esc, hidden button 2): asks first.
    void reject() override;
    // Every end of the window: the main link is stopped and its port closed first.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // OnInitDialog's steps, in their order.
    void run_start_up();
    void create_controls();
    void add_about_command();
    void set_window_icon();
    void place_window();
    void read_window_title();
    void connect_database();
    void set_picker_formats();
    void init_task_list_columns();
    void load_zone_values();
    void select_monday();
    void load_lookup_choices();
    void init_editor();
    void set_frame_pieces();
    void load_task_list();
    void restart_main_link();
    void pause_for_main_link();
    void fill_port_list();
    void check_database_settings();
    void select_first_row();

    // OPEN's reload of the window from the database just connected.
    void reload_from_database();
    void on_media_changed();

    // Main link steps of UPLOAD and the quit path.
    void stop_main_link();
    void prime_miss_counter();
    void close_main_link_port();
    void send_disconnect_on_main_link();
    void disable_upload();
    // Each returns the program's exit code when a configuration problem ended the dialog (its
    // message already shown).
    std::optional<int> run_upload_dialog();
    std::optional<int> run_copy_dialog();
    void connect_link_controls();
    // The port list's selection changed by the operator: the port-change question and its outcome.
    void on_port_selected(int index);

    void set_program_directory_field();
    void note_step(std::string_view step) const;

    // The end of the program after a configuration problem: its message shown (unless a dialog
    // already showed it), the main link stopped and its port closed, the window ended with the code.
    void end_program(const ConfigurationError& error);
    void end_program(int exit_code);

private:
    void add_control(int id, QWidget* widget);
    // The editor's state into the controls, with their signals blocked; the operator's events to the editor.
    void connect_editor_controls();
    void mirror_editor();
    void mirror_task_list();
    void push_list_selection();

    MainWindowServices m_services;
    ScheduleDatabase m_db;
    ScheduleEditor m_editor;
    // What the task list and the choice lists were last filled with, so that an unchanged list is
    // not rebuilt (which would lose its scroll position and cost time on a full day).
    std::optional<std::vector<TaskRow>> m_shown_rows;
    std::map<int, std::vector<std::string>> m_shown_choices;
    bool m_mirroring = false;
    std::string m_database_path;
    ControlMap m_controls;
    QAction* m_about_action = nullptr;
    bool m_initialised = false;
    std::optional<int> m_exit_code;
    std::unique_ptr<MainLinkSupervisor> m_main_link;
    // One upload dialog for the whole run, opened again at each UPLOAD.
    std::unique_ptr<CUpLoadDialog> m_upload_dialog;
};
