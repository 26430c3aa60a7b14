#pragma once
// A program directory with the main window up on it, the programme library of its working
// schedule, and the calendar dialog as CALENDAR… opens it; plus what a test looks at: the
// calendar's exceptions as lines, the directory's files, the colour a day is drawn in.

#include "MainWindowShell.h"
#include "programmes/Calendar.h"
#include "programmes/ProgrammeLibrary.h"
#include "ui/CalendarDialog.h"
#include "ui/CalendarView.h"
#include "ui/ProgrammesPage.h"

#include <QDirIterator>
#include <QListWidget>

#include <map>

// The day an import counts from in these tests.
inline const QDate kToday(2027, 1, 4);

inline QDate date(const char* iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

struct Site {
    Shell shell;
    ProgrammeLibrary library{shell.db.path(), kTestPassword};
    std::unique_ptr<CalendarDialog> dialog;

    explicit Site(const QByteArray& title = "VESTOMARK") : shell(title) {
        if (shell.init())
            qFatal("the main window did not come up");
    }
    Site(const Site&) = delete;

    std::string dir() const { return shell.db.dir(); }
    std::string calendar_file() const { return library.calendar_path(); }
    void write_calendar(const QByteArray& text) const {
        if (!write_file(calendar_file(), text))
            qFatal("cannot write the calendar");
    }

    // The dialog on the window's programme, shown (not run modally).
    CalendarDialog& open(CalendarDialog::Page page = CalendarDialog::Page::Calendar) {
        dialog = std::make_unique<CalendarDialog>(
            shell.window->programmes().edited(),
            CalendarPageServices{shell.messages, shell.files, [] { return kToday; }}, shell.window.get());
        dialog->show_page(page);
        dialog->show();
        return *dialog;
    }
    const CalendarPage::Controls& days() { return dialog->calendar_page().controls(); }
    const ProgrammesPage::Controls& programmes() { return dialog->programmes_page().controls(); }
    // Del pressed in a list of the dialog, which has the keyboard as the operator would give it.
    bool press_delete(QWidget* list) {
        if (!QTest::qWaitForWindowActive(dialog.get()))
            return false;
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        return true;
    }
    QString title() const { return shell.window->windowTitle(); }
    std::string edited_path() const { return shell.schedule.path(); }
    std::string programme_file(const std::string& name) const { return library.path_of(name); }

    // The calendar file's exceptions as "FIRST..LAST<TAB>PROGRAMME<TAB>NOTE".
    QStringList exceptions() const {
        QStringList out;
        const Calendar calendar = Calendar::load(calendar_file());
        for (const CalendarException& e : calendar.exceptions())
            out << e.first.toString(Qt::ISODate) + ".." + e.last.toString(Qt::ISODate) + "\t" +
                       QString::fromStdString(e.programme) + "\t" + QString::fromStdString(e.note);
        return out;
    }
    QStringList legend() {
        QStringList out;
        for (int i = 0; i < days().legend->count(); ++i)
            out << days().legend->item(i)->text();
        return out;
    }

    // Every file of the program directory with its bytes; the logs SQLite keeps beside a database
    // while it is open come and go with the connection and are no part of what a change wrote.
    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> out;
        const QString root = QString::fromStdString(dir());
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.endsWith("-journal") || path.endsWith("-wal") || path.endsWith("-shm"))
                continue;
            out[path.mid(root.size() + 1)] = file_bytes(path.toStdString());
        }
        return out;
    }

    // The colour most of a day's square is filled with, as the view draws it now.
    QColor fill(const QDate& day) {
        CalendarView* view = days().view;
        // Selected, a day is framed; the frame must not count as its fill.
        const QDate away = day.addYears(-10);
        view->select(away, away);
        view->show_date(day);
        const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect cell = view->cell_rect(day);
        std::map<QRgb, int> counts;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                ++counts[image.pixel(x, y) & 0xffffff];
        return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                          return a.second < b.second;
                      })->first);
    }
};
