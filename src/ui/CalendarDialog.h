#pragma once
// The calendar dialog ("CALENDAR AND PROGRAMMES"), opened from the main window's CALENDAR…: a
// page with the calendar and a page with the programmes. Each change is written at once, so
// closing (CLOSE, Escape, the close box) has nothing left to keep or to ask about.
// Threading: all member functions are to be called from the interface thread.

#include "ui/CalendarPage.h"

#include <QDialog>

class EditedProgramme;
class ProgrammesPage;
class QPushButton;
class QTabWidget;

class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    enum class Page { Calendar, Programmes };

    CalendarDialog(EditedProgramme& edited, CalendarPageServices services, QWidget* parent = nullptr);

    void show_page(Page page);
    CalendarPage& calendar_page() { return *m_calendar; }
    ProgrammesPage& programmes_page() { return *m_programmes; }
    QPushButton* close_button() const { return m_close; }

private:
    QTabWidget* m_pages = nullptr;
    CalendarPage* m_calendar = nullptr;
    ProgrammesPage* m_programmes = nullptr;
    QPushButton* m_close = nullptr;
};
