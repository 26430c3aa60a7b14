#pragma once
// The day copy dialog ("COPY THE TASK LIST"): a source day, the other days as a
// check list, COPY and CANCEL. It works on the database named in database_path.ini through a
// connection of its own, released with the dialog.
// Threading: all member functions are to be called from the interface thread.

#include "services/Services.h"
#include "settings/AppSettings.h"
#include "store/ScheduleDatabase.h"
#include "ui/ControlMap.h"

#include <QDialog>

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
    AppSettings settings;
    // The directory that holds database_path.ini (the executable's directory).
    std::string program_directory;
};

class CCopyMissionDialog : public QDialog {
    Q_OBJECT
public:
    explicit CCopyMissionDialog(CopyDialogServices services, QWidget* parent = nullptr);
    ~CCopyMissionDialog() override;

    // Connects the dialog's database, fills both lists and selects MONDAY as the source. Runs once,
    // from exec() (or from a test). An unreadable or empty settings file or a failed connection
    // shows its message, ends the dialog with the program's exit code and returns false.
    bool OnInitDialog();
    // Runs OnInitDialog if it has not run, then the dialog modally. Returns exit_code() when
    // OnInitDialog ended the dialog.
    int exec() override;
    // The code the program must end with after a configuration failure ended the dialog.
    std::optional<int> exit_code() const { return m_exit_code; }

    // The control with that id (see copy_ctl), or nullptr.
    QWidget* control(int id) const { return find_control(m_controls, id); }
    template <class T>
    T* control_as(int id) const {
        return qobject_cast<T*>(control(id));
    }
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

    CopyDialogServices m_services;
    std::unique_ptr<ScheduleDatabase> m_db;
    ControlMap m_controls;
    QComboBox* m_source = nullptr;
    QListWidget* m_targets = nullptr;
    bool m_initialised = false;
    std::optional<int> m_exit_code;
};
