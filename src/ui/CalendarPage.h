#pragma once
// The calendar page of the calendar dialog: a year (or a month) of days coloured by programme with
// its legend; the selected date or range assigned to a programme with a note, or given back to the
// normal programme; the list of exceptions with their notes; and the import of an iCalendar
// file's holidays for a programme. Every change is read, made and written under the library's
// lock, so that an edit made meanwhile by the command line is kept. A calendar file with bad lines
// is shown as far as it can be read, with its problems, and is not changed.
// Threading: interface thread only.

#include "programmes/Calendar.h"
#include "programmes/ProgrammeLibrary.h"
#include "services/FileChooser.h"
#include "services/Services.h"

#include <QWidget>

#include <functional>
#include <vector>

class CalendarView;
class EditedProgramme;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

struct CalendarPageServices {
    MessageService& messages;
    FileChooser& files;
    // Today, from which an import takes the coming year of recurring events.
    std::function<QDate()> today;
};

class CalendarPage : public QWidget {
    Q_OBJECT
public:
    CalendarPage(EditedProgramme& edited, CalendarPageServices services, QWidget* parent = nullptr);

    struct Controls {
        QPushButton* previous = nullptr; // a year (a month) back
        QLabel* shown = nullptr;         // the year or month in sight
        QPushButton* next = nullptr;
        QPushButton* today = nullptr;
        QComboBox* span = nullptr; // "YEAR", "MONTH"
        CalendarView* view = nullptr;
        QListWidget* legend = nullptr;
        QLabel* selection = nullptr; // the selected dates and what they have now
        QComboBox* programme = nullptr;
        QLineEdit* note = nullptr;
        QPushButton* assign = nullptr;
        QPushButton* normal = nullptr; // back to the normal programme
        QTableWidget* exceptions = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* import = nullptr;
        QLabel* problems = nullptr; // the calendar file's bad lines, when it has any
    };
    const Controls& controls() const { return m_c; }

    // The programmes and the calendar read again, and everything shown from them.
    void refresh();
    // The calendar as shown.
    const Calendar& calendar() const { return m_calendar; }
    // The colour index of a programme in the view and the legend: the list's order, the working
    // schedule's 0; -1 for a name the library does not hold.
    int programme_index(const std::string& name) const;

    void on_assign();
    void on_normal();
    void on_remove();
    void on_import();

Q_SIGNALS:
    void calendar_changed();

private:
    void build();
    void connect_controls();
    void show_programmes();
    void show_exceptions();
    void show_span();
    void show_selection();
    // Runs a change of the calendar under the library's lock; a refusal is shown and nothing is
    // written. Returns whether it ran through.
    bool change(const std::function<void(Calendar&)>& alter);
    bool editable() const { return m_editable; }

    EditedProgramme& m_edited;
    CalendarPageServices m_services;
    Controls m_c;
    std::vector<Programme> m_programmes;
    Calendar m_calendar;
    std::vector<CalendarProblem> m_problems;
    // False while the calendar file has lines that do not read: no change may rewrite it then.
    bool m_editable = true;
};
