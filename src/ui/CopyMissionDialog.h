#pragma once
// The day copy dialog ("COPY THE TASK LIST"): a source day, the other days as a
// check list, COPY and CANCEL. It works on the schedule it is handed through a connection of its
// own, released with the dialog.
// Threading: all member functions are to be called from the interface thread.

#include "schedule/DayCopy.h"
#include "services/Services.h"
#include "store/ScheduleWorkspace.h"
#include "ui/ControlMap.h"
#include "ui/StartUpDialog.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QListWidget;

// The copy dialog's control ids.
namespace copy_ctl {
inline constexpr int kOk = 1;            // default command, hidden: Enter ends the dialog at once
inline constexpr int kCancel = 2;        // "CANCEL"
inline constexpr int kSourceList = 1000; // source day
inline constexpr int kCopy = 1001;       // "COPY"
inline constexpr int kUnused1002 = 1002; // hidden, no effect
inline constexpr int kTargetList = 1073; // target days with check boxes
} // namespace copy_ctl

// What the dialog is given: the real services in the program, scripted ones in tests.
struct CopyDialogServices {
    MessageService& messages;
};

class CCopyMissionDialog : public StartUpDialog {
    Q_OBJECT
public:
    static constexpr const char* kNoSchedule = "Unusual configuration database information!";

    CCopyMissionDialog(const ScheduleWorkspace& schedule, CopyDialogServices services, QWidget* parent = nullptr);
    ~CCopyMissionDialog() override;

    // Connects the dialog's database, fills both lists and selects MONDAY as the source. Runs once,
    // from exec() (or from a test). A schedule that is not there (kNoSchedule when the workspace
    // holds none) shows its message, ends the dialog with the program's exit code and returns false.
    bool OnInitDialog();
    // Runs OnInitDialog if it has not run, then the dialog modally. Returns exit_code() when
    // OnInitDialog ended the dialog.
    int exec() override;

    // The control with that id (see copy_ctl), or nullptr.
    QWidget* control(int id) const { return find_control(m_controls, id); }
    template <class T>
    T* control_as(int id) const {
        return qobject_cast<T*>(control(id));
    }
    // COPY's copies become one undoable step through the recorder.
    void set_edit_recorder(EditRecorder recorder) { m_recorder = std::move(recorder); }
    // The dialog's own connection; null before OnInitDialog.
    ScheduleDatabase* database() const { return m_db.get(); }

    void fill_day_lists();
    // Removes the selected source day from the target list.
    void drop_source_from_targets();
    // The target list built again without the new source day; every mark is cleared.
    void on_source_changed();
    // Asks, copies the source day over every marked target day, reports "Copy completed!".
    void on_copy();
    // CANCEL, Escape and the close box: the dialog ends only when the question is answered OK.
    void OnCancel();
    void OnOK();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void create_controls();
    void add_target_days();

    const ScheduleWorkspace& m_schedule;
    CopyDialogServices m_services;
    std::unique_ptr<ScheduleDatabase> m_db;
    EditRecorder m_recorder;
    ControlMap m_controls;
    QComboBox* m_source = nullptr;
    QListWidget* m_targets = nullptr;
    bool m_initialised = false;
};
