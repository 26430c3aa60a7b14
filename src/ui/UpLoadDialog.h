#pragma once
// The upload dialog ("UPLOAD"): the seven day boxes, the progress bar and its text,
// the status text, SELECT ALL, UNCHECK ALL, START UPLOAD, DISCONNECT and CANCEL. One object lives
// for the program's whole run and is run again at each UPLOAD; each opening has its own connection
// to the schedule it is handed and its own upload station (the link monitor, the session and the
// record) on the port the main window hands over.
// The upload itself is UploadSession's; this window is its view.
// While a session runs the window does not end: CANCEL, Escape, the close box and the hidden OK
// are ignored until the worker has finished, so the line and the database stay with the session.
// Threading: all member functions are to be called from the interface thread.

#include "services/Services.h"
#include "settings/AppSettings.h"
#include "store/ScheduleWorkspace.h"
#include "ui/ControlMap.h"
#include "ui/StartUpDialog.h"
#include "ui/WindowDue.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class SerialLink;
class UploadSession;
class UploadStation;
struct DayChange;
struct UploadFlags;

// The upload dialog's control ids.
namespace upload_ctl {
inline constexpr int kOk = 1;        // default command, hidden
inline constexpr int kCancel = 2;    // hidden
inline constexpr int kMonday = 1063; // MONDAY..SUNDAY are 1063..1069
inline constexpr int kSunday = 1069;
inline constexpr int kProgress = 1070; // progress bar
inline constexpr int kProgressText = 1071;
inline constexpr int kStatus = 1072;
inline constexpr int kGroup = 1076; // "WEEKS TASK OPTIONS"
inline constexpr int kSelectAll = 1001;
inline constexpr int kUncheckAll = 1002;
inline constexpr int kCancelButton = 1004; // "CANCEL"
inline constexpr int kDisconnect = 1005;
inline constexpr int kStartUpload = 1006;
inline constexpr int kSelectChanged = 1007; // checks exactly the days marked as changed
inline constexpr int kMondayMarker = 1080;  // the markers under MONDAY..SUNDAY are 1080..1086
} // namespace upload_ctl

// What the dialog is given: the real services in the program, scripted ones in tests.
struct UploadDialogServices {
    // Owner of the message boxes: the dialog itself in the program.
    MessageService& messages;
    // Every pause of the link and the session.
    Pacer& pacer;
    // The controller's readiness and the upload's state, shared by every opening; its owner (the
    // main window) keeps it alive as long as the dialog.
    UploadFlags& flags;
    AppSettings settings;
    // The directory that holds the upload record (the executable's directory).
    std::string program_directory;
};

class CUpLoadDialog : public StartUpDialog {
    Q_OBJECT
public:
    static constexpr const char* kNoSchedule = "Database configuration information exception!";
    static constexpr const char* kCloseQuestion = "Are you sure you want to close the current window?";
    // The close box's and Escape's question has a caption of its own, not kConfirmCaption, and it
    // keeps its letters exactly as they are.
    static constexpr const char* kCloseBoxCaption = "Confrim Operation";
    static constexpr const char* kPortNotClosed =
        "the serias port can not be closed successfully,and please try again!";

    // The schedule outlives the dialog.
    CUpLoadDialog(const ScheduleWorkspace& schedule, UploadDialogServices services, QWidget* parent = nullptr);
    // Waits for a running worker (carrying out its calls meanwhile), then ends the opening.
    ~CUpLoadDialog() override;

    // UPLOAD: one opening on that port ("COM1".."COM5"), modal; returns exec()'s result.
    int run(const std::string& port_name);
    // The port name the next OnInitDialog opens.
    void set_port_name(const std::string& port_name) { m_port_name = port_name; }
    // What is due on the port's controller (nullptr: nothing is shown of it); it must outlive
    // the dialog.
    void set_due(const WindowDue* due) { m_due = due; }
    const std::string& port_name() const { return m_port_name; }

    // Begins an opening: day boxes unchecked, START UPLOAD enabled, the opening's own connection
    // to the schedule (the worker's while a session runs), the link monitor, the progress reset.
    // Runs at every exec() (or from a test, before show()). A schedule that is not there
    // (kNoSchedule when the workspace holds none) shows its message, ends the dialog with the
    // program's exit code and returns false.
    bool OnInitDialog();
    // Returns exit_code() when OnInitDialog ended the opening.
    int exec() override;

    // The control with that id (see upload_ctl), or nullptr.
    QWidget* control(int id) const { return find_control(m_controls, id); }
    template <class T>
    T* control_as(int id) const {
        return qobject_cast<T*>(control(id));
    }

    // The present opening's parts; null while the dialog is closed.
    ScheduleDatabase* database() const { return m_db.get(); }
    SerialLink* link() const;
    UploadSession* session() const;
    // Whether this dialog's upload worker is still running.
    bool uploading() const;

    // The captions of the checked day boxes, in box order.
    std::vector<std::string> checked_day_names() const;

    // Handlers, as the buttons and keys run them.
    void on_select_all();
    void on_uncheck_all();
    // Checks the checked days first: with findings, START UPLOAD asks whether to upload anyway
    // (Cancel sends nothing); without, it starts the session at once.
    void on_start_upload();
    // Checks exactly the days changed since their last completed upload to the port's device (a
    // day never uploaded there is marked, but left as it is).
    void on_select_changed();
    // Reads the upload record and marks each day box (marker and tooltip) for the port's device.
    // While a worker runs it tries again a moment later: the worker owns the database.
    void refresh_day_marks();
    void on_disconnect();
    // CANCEL (1004): asks with "Confirm Operation"; OK closes the link and ends with OK.
    void on_cancel_button();
    // Escape, close box, hidden Cancel: asks with "Confrim Operation"; OK closes the link and
    // ends with Cancel.
    void OnCancel();
    void OnOK();
    void reject() override;
    // Every end of the window: refused while a session runs; otherwise the link monitor is stopped,
    // the port closed and the database connection released before the window goes.
    void done(int result) override;

    // Starts this opening's upload station on port_name(): its link monitor polls from now on.
    void start_link_monitor();
    // Stops the link monitor and closes the port; shows kPortNotClosed and returns false when the
    // port could not be closed.
    bool close_link();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class View;

    void create_controls();
    void end_opening();

    const ScheduleWorkspace& m_schedule;
    UploadDialogServices m_services;
    std::string m_port_name = "COM1";
    ControlMap m_controls;
    QWidget* m_body = nullptr;
    std::array<QCheckBox*, 7> m_days{};
    std::array<QLabel*, 7> m_markers{}; // under the day boxes: changed since the last upload?
    QProgressBar* m_progress = nullptr;
    QLabel* m_progress_text = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_start = nullptr;
    // Receives the worker's calls on the interface thread.
    QObject* m_view_context = nullptr;
    std::unique_ptr<View> m_view;

    // One opening's parts, in the order they are made.
    std::unique_ptr<ScheduleDatabase> m_db;
    std::unique_ptr<UploadStation> m_station;
    std::vector<DayChange> m_changes;
    const WindowDue* m_due = nullptr;
    std::vector<DueSlot> m_due_slots; // as of the last refresh of the day marks
    std::string m_programme;          // the programme the sessions upload
};
