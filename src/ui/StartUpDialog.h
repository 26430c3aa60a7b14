#pragma once
// What the program's three windows share as they come up: start-up steps that may meet a
// configuration problem the program cannot go on with. Such a problem's message is shown once, the
// window ends with the program's exit code, no step after the failing one runs, and whoever runs
// the window learns the code from exit_code(). The copy and upload dialogs also take a connection
// of their own to the schedule they are handed, or end the program when it cannot be had.
// Threading: all member functions are to be called from the interface thread.

#include "services/ConfigurationError.h"
#include "services/Services.h"
#include "store/ScheduleWorkspace.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class StartUpDialog : public QDialog {
    Q_OBJECT
public:
    // The code the program must end with, once a configuration problem has ended the window.
    std::optional<int> exit_code() const { return m_exit_code; }

protected:
    StartUpDialog(MessageService& messages, QWidget* parent);

    // Runs the steps; returns false when one threw ConfigurationError and ended the window.
    bool start_up(const std::function<void()>& steps);
    // A connection of the window's own to the schedule. Throws ConfigurationError with
    // no_schedule_text when the workspace holds no schedule, "Database Initialization Error!" when
    // its file does not connect.
    static std::unique_ptr<ScheduleDatabase> own_connection(const ScheduleWorkspace& schedule,
                                                            const char* no_schedule_text);

    // The end of the program after a configuration problem: its message shown, then the window
    // ended with its code.
    void end_program(const ConfigurationError& error);
    // The same when the message has been shown already (by a dialog the window ran).
    void end_program(int exit_code);
    // A window opened again starts without the code of an earlier opening.
    void forget_exit_code() { m_exit_code.reset(); }
    // How the window ends after a problem: QDialog::done, not done(), which is the ordinary end
    // with steps of its own. A window with more to stop first stops it, then calls this.
    virtual void end_window(int exit_code);

private:
    MessageService& m_messages;
    std::optional<int> m_exit_code;
};
