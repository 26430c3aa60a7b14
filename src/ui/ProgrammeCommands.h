#pragma once
// The main window's commands for programmes and the calendar: CALENDAR… (the button under MODIFY,
// and the context menu with its shortcut) and PROGRAMMES… (the context menu), both opening the
// calendar dialog on their page; and the window's title, which names the edited programme after
// the configured title as soon as the site keeps programmes.
// Threading: all member functions are to be called from the interface thread.

#include "services/FileChooser.h"
#include "services/Services.h"
#include "store/ScheduleWorkspace.h"
#include "ui/CalendarDialog.h"
#include "ui/EditedProgramme.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QDialog;
class QPushButton;

// The configured title alone, or followed by the programme's name when named is true.
QString programme_title(const QString& configured, const std::string& programme, bool named);

class ProgrammeCommands : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kCalendarShortcut = "Ctrl+L";
    static constexpr const char* kProgrammesShortcut = "Ctrl+Shift+L";

    // reload: the window loads the schedule again after a switch to another programme.
    ProgrammeCommands(QDialog& window, ScheduleWorkspace& schedule, MessageService& messages, FileChooser& files,
                      std::function<void()> reload);

    // Adds the commands to the window's context menu; the button runs CALENDAR….
    void add_commands(QPushButton& calendar_button);
    // Takes the workspace's file as the working schedule and the window's title as the configured one.
    void start(const QString& configured_title);

    // Runs the calendar dialog modally on a page.
    void open(CalendarDialog::Page page);

    EditedProgramme& edited() { return m_edited; }
    QAction* calendar_action() const { return m_calendar_action; }
    QAction* programmes_action() const { return m_programmes_action; }
    // The day an import counts the coming year from; today's date unless a test sets it.
    void set_today(std::function<QDate()> today) { m_today = std::move(today); }

private:
    void show_title();

    QDialog& m_window;
    MessageService& m_messages;
    FileChooser& m_files;
    std::function<void()> m_reload;
    EditedProgramme m_edited;
    QString m_configured_title;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
    QAction* m_calendar_action = nullptr;
    QAction* m_programmes_action = nullptr;
};
