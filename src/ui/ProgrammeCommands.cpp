/*
 * Gives the main window its two programme commands, CALENDAR and PROGRAMMES, and keeps its title
 * in step with the programme being edited. Both commands open the same dialog, each on its own
 * page. Changes reported by m_edited refresh the title, and a change of content also runs the
 * reload callback first. start() has to be called before the commands have any effect.
 */
#include "ui/ProgrammeCommands.h"

#include "ui/MessageBoxService.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>

QString programme_title(const QString& configured, const std::string& programme, bool named) {
    if (!named)
        return configured;
    // config.ini is taken whole, line end included; the name goes on the title's own line.
    QString title = configured;
    // Handles any mix of trailing line ends: "Title\r\n" with the programme "Summer" becomes
    // "Title - Summer". Line ends inside the title stay.
    while (title.endsWith(QLatin1Char('\n')) || title.endsWith(QLatin1Char('\r')))
        title.chop(1);
    return title + QStringLiteral(" - ") + QString::fromStdString(programme);
}

ProgrammeCommands::ProgrammeCommands(QDialog& window, ScheduleWorkspace& schedule, MessageService& messages,
                                     FileChooser& files, std::function<void()> reload)
    : QObject(&window), m_window(window), m_messages(messages), m_files(files), m_reload(std::move(reload)),
      m_edited(schedule, messages) {
    m_edited.set_change_callback([this](EditedProgramme::Change change) {
        if (change == EditedProgramme::Change::Content && m_reload)
            m_reload();
        show_title();
    });
}

void ProgrammeCommands::add_commands(QPushButton& calendar_button) {
    // A second call does nothing; otherwise the shortcuts would be ambiguous and a click would
    // open the dialog twice.
    if (m_calendar_action)
        return;
    const auto add = [this](const QString& text, const char* keys, const QString& tip, CalendarDialog::Page page) {
        auto* action = new QAction(text, &m_window);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        // Comes after setShortcut, because the tip quotes the shortcut in the platform's own
        // notation.
        action->setToolTip(tip + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
        connect(action, &QAction::triggered, this, [this, page] { open(page); });
        // The shortcut works only once the action belongs to a widget, here the window.
        m_window.addAction(action);
        return action;
    };
    m_calendar_action =
        add(QStringLiteral("CALENDAR…"), kCalendarShortcut,
            QStringLiteral("The calendar: which programme runs on which date"), CalendarDialog::Page::Calendar);
    m_programmes_action = add(QStringLiteral("PROGRAMMES…"), kProgrammesShortcut,
                              QStringLiteral("The programmes: new, rename, delete, edit in this window"),
                              CalendarDialog::Page::Programmes);
    calendar_button.setToolTip(m_calendar_action->toolTip());
    // The click triggers the action, so button and shortcut take the same path.
    connect(&calendar_button, &QPushButton::clicked, m_calendar_action, &QAction::trigger);
}

void ProgrammeCommands::start(const QString& configured_title) {
    m_configured_title = configured_title;
    m_edited.start();
    show_title();
}

void ProgrammeCommands::show_title() {
    m_window.setWindowTitle(programme_title(m_configured_title, m_edited.name(), m_edited.library_in_use()));
}

void ProgrammeCommands::open(CalendarDialog::Page page) {
    // Before start() there is no programme to show, so the command is ignored.
    if (!m_edited.started())
        return;
    CalendarDialog dialog(m_edited, CalendarPageServices{m_messages, m_files, m_today}, &m_window);
    // Declared after the dialog and so destroyed before it: the previous owner of the message
    // boxes is back in place by the time the dialog goes.
    const MessageOwnerScope owner(m_messages, &dialog);
    dialog.show_page(page);
    dialog.exec();
    // A programme made or renamed from the command line meanwhile shows as well.
    show_title();
}
