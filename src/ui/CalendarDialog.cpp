/*
 * Puts the calendar page and the programmes page on two tabs of one dialog and keeps them in step.
 * Both work on the same edited programme, and each page's change signal is wired to the other's
 * refresh. The dialog holds no schedule data of its own; CLOSE merely accepts it.
 */
#include "ui/CalendarDialog.h"

#include "ui/CalendarView.h"
#include "ui/ProgrammesPage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

CalendarDialog::CalendarDialog(EditedProgramme& edited, CalendarPageServices services, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("CALENDAR AND PROGRAMMES"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Taken before services is moved into the calendar page, because the programmes page needs it
    // afterwards.
    MessageService& messages = services.messages;
    m_pages = new QTabWidget(this);
    m_calendar = new CalendarPage(edited, std::move(services), m_pages);
    m_programmes = new ProgrammesPage(edited, messages, m_pages);
    m_pages->addTab(m_calendar, QStringLiteral("&CALENDAR"));
    m_pages->addTab(m_programmes, QStringLiteral("PRO&GRAMMES"));
    m_close = new QPushButton(QStringLiteral("C&LOSE"), this);
    // Otherwise Enter in a field of a page could press this button and close the dialog.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(bottom);

    // A programme made, renamed or deleted is at once a choice (and a colour) of the calendar;
    // a calendar change may free a programme for deletion.
    connect(m_programmes, &ProgrammesPage::library_changed, m_calendar, &CalendarPage::refresh);
    connect(m_calendar, &CalendarPage::calendar_changed, m_programmes, &ProgrammesPage::refresh);
    resize(1100, 640);
}

void CalendarDialog::show_page(Page page) {
    m_pages->setCurrentWidget(page == Page::Calendar ? static_cast<QWidget*>(m_calendar) : m_programmes);
    // The focus goes to the page's main control, so that the keyboard works there at once.
    if (page == Page::Calendar)
        m_calendar->controls().view->setFocus();
    else
        m_programmes->controls().list->setFocus();
}
