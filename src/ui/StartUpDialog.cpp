/*
 * Turns a ConfigurationError thrown by a window's start-up steps into one message, a stored exit
 * code and an ended dialog. own_connection() reports its failures as such errors, so it belongs
 * inside the steps given to start_up().
 */
#include "ui/StartUpDialog.h"

StartUpDialog::StartUpDialog(MessageService& messages, QWidget* parent) : QDialog(parent), m_messages(messages) {}

bool StartUpDialog::start_up(const std::function<void()>& steps) {
    try {
        steps();
    } catch (const ConfigurationError& error) {
        end_program(error);
        return false;
    }
    return true;
}

std::unique_ptr<ScheduleDatabase> StartUpDialog::own_connection(const ScheduleWorkspace& schedule,
                                                                const char* no_schedule_text) {
    if (!schedule.holds_schedule())
        throw ConfigurationError(no_schedule_text);
    try {
        return schedule.open_connection();
    } catch (const DatabaseError&) {
        throw ConfigurationError("Database Initialization Error!");
    }
}

void StartUpDialog::end_program(const ConfigurationError& error) {
    m_messages.show_message(error.text());
    end_program(error.exit_code());
}

void StartUpDialog::end_program(int exit_code) {
    // Stored before the window ends, so that whatever reacts to the dialog's finished signal
    // already finds it.
    m_exit_code = exit_code;
    end_window(exit_code);
}

void StartUpDialog::end_window(int exit_code) {
    QDialog::done(exit_code);
}
