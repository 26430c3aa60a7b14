// The WEEK window beside the main window: opened by its button and its shortcut, a click on a block
// choosing that day and task in the main window, edits shown as they are saved, EXPORT PDF….

#include "EditorWindow.h"
#include "programmes/ProgrammeLibrary.h"
#include "ui/WeekWindow.h"
#include "week/WeekCalendar.h"

#include <QLabel>
#include <QProcess>

namespace {

// The place of the task with that remark on the WEEK window's canvas.
const TaskPlace* place_of(const WeekCanvas& canvas, const std::string& remark) {
    if (!canvas.painter())
        return nullptr;
    for (const TaskPlace& place : canvas.painter()->places(0))
        if (canvas.sheet().days[place.day].tasks[place.task].remark == remark)
            return &place;
    return nullptr;
}

// Monday with one task, Wednesday with three, before the window starts.
void prepare_week(Window& w) {
    w.prepare([](ScheduleDatabase& db) {
        insert_task(db, 1, 1, "07:55:00", "first bell");
        insert_task(db, 3, 1, "08:00:00", "assembly");
        insert_task(db, 3, 2, "10:15:00", "break");
        insert_task(db, 3, 3, "12:30:00", "lunch");
    });
}

// Starts the main window on the prepared week and opens WEEK from its button.
WeekWindow* open_week(Window& w) {
    prepare_week(w);
    w.start();
    w.click(ctl::kWeek);
    return w.window->week_window();
}

QByteArray file_bytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWeekWindow : public QObject {
    Q_OBJECT

    QString m_saved_cwd;

private Q_SLOTS:
    void init() { m_saved_cwd = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    void opens_beside_the_main_window_data() {
        QTest::addColumn<bool>("by_shortcut");
        QTest::newRow("WEEK button") << false;
        QTest::newRow("shortcut") << true;
    }
    void opens_beside_the_main_window() {
        QFETCH(bool, by_shortcut);
        Window w;
        prepare_week(w);
        w.start();
        const QRect disconnect = w.control(ctl::kDisconnect)->geometry();
        const QRect week = w.control(ctl::kWeek)->geometry();
        // Under DISCONNECT, clear of it.
        QVERIFY(week.top() > disconnect.bottom());
        QCOMPARE(week.left(), disconnect.left());
        if (by_shortcut)
            QTest::keyClick(w.window.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        else
            w.click(ctl::kWeek);
        QTRY_VERIFY(w.window->week_window() && w.window->week_window()->isVisible());
        QTRY_VERIFY(place_of(*w.window->week_window()->canvas(), "break"));
        // The main window's classic controls stay where they are and the editor where it was.
        QCOMPARE(w.control(ctl::kDisconnect)->geometry(), disconnect);
        QCOMPARE(w.state().current_day, std::uint8_t{1});
    }

    // A click on Wednesday's second block shows that day and that task in the main window.
    void click_selects_the_task() {
        Window w;
        WeekWindow* week = open_week(w);
        QVERIFY(week);
        QVERIFY(QTest::qWaitForWindowExposed(week));
        const TaskPlace* place = nullptr;
        QTRY_VERIFY((place = place_of(*week->canvas(), "break")));
        const RowKey key = week->canvas()->sheet().days[place->day].tasks[place->task].key;
        QTest::mouseClick(week->canvas(), Qt::LeftButton, Qt::NoModifier, place->rect.center().toPoint());
        QTRY_COMPARE(w.state().current_day, std::uint8_t{3});
        QCOMPARE(w.state().checked_day, std::uint8_t{3});
        QCOMPARE(w.state().task_list.mark, 1);
        QCOMPARE(w.state().task_list.selected, std::set<int>{1});
        QCOMPARE(w.state().task_list.keys[1], key);
        QCOMPARE(w.control<QTimeEdit>(ctl::kTaskTime)->time(), QTime(10, 15, 0));
        QCOMPARE(w.control<QPlainTextEdit>(ctl::kRemark)->toPlainText(), QString("break"));
        QVERIFY(w.list()->selectionModel()->isRowSelected(1, QModelIndex()));
    }

    // What ADD and DELETE save in the main window shows in the open WEEK window.
    void follows_saved_edits() {
        Window w;
        WeekCanvas* canvas = open_week(w)->canvas();
        QTRY_VERIFY(place_of(*canvas, "first bell"));
        w.add_task_at(QTime(9, 40, 0), QStringLiteral("second bell"));
        QTRY_VERIFY(place_of(*canvas, "second bell"));
        QCOMPARE(canvas->sheet().days[0].tasks.size(), std::size_t{2});
        w.click_row(0);
        w.click(ctl::kDelete);
        QTRY_VERIFY(!place_of(*canvas, "first bell"));
        QVERIFY(place_of(*canvas, "second bell"));
    }

    // The chooser starts on this week and steps by weeks; each day shows its date and the programme
    // the calendar gives it, while the tasks stay those of the programme the window edits.
    void chooser_changes_the_dates_shown() {
        Window w;
        ProgrammeLibrary library(w.db.path(), kTestPassword);
        library.create("Holiday");
        const QDate monday = monday_of(QDate::currentDate());
        const QDate holiday = monday.addDays(9); // Wednesday of next week
        QFile calendar(qs(library.calendar_path()));
        QVERIFY(calendar.open(QIODevice::WriteOnly));
        calendar.write((holiday.toString(Qt::ISODate) + "\tHoliday\tWinter break\n").toUtf8());
        calendar.close();
        WeekWindow* week = open_week(w);
        WeekCanvas* canvas = week->canvas();
        QTRY_VERIFY(place_of(*canvas, "break"));
        const auto dates = [canvas] {
            QStringList out;
            for (const WeekDay& day : canvas->sheet().days)
                out << qs(day.label);
            return out;
        };
        const auto week_of = [](const QDate& first) {
            QStringList out;
            for (int d = 0; d < 7; ++d)
                out << first.addDays(d).toString(Qt::ISODate);
            return out;
        };
        QCOMPARE(week->monday(), monday);
        QCOMPARE(dates(), week_of(monday));
        QCOMPARE(canvas->sheet().days[2].calendar, std::string("Normal week"));
        QVERIFY(!canvas->sheet().days[2].other_programme);

        QTest::mouseClick(week->chooser().next, Qt::LeftButton);
        QCOMPARE(dates(), week_of(monday.addDays(7)));
        QCOMPARE(canvas->sheet().days[2].calendar, std::string("Holiday (Winter break)"));
        QVERIFY(canvas->sheet().days[2].other_programme);
        QVERIFY(!canvas->sheet().days[3].other_programme);
        QVERIFY(place_of(*canvas, "break"));
        QCOMPARE(week->chooser().shown->text(), qs(canvas->sheet().subtitle));
        QVERIFY(week->chooser().shown->text().contains(holiday.addDays(-2).toString("d MMMM yyyy")));

        // An edit keeps the week chosen.
        w.add_task_at(QTime(9, 40, 0), QStringLiteral("second bell"));
        QTRY_VERIFY(place_of(*canvas, "second bell"));
        QCOMPARE(dates(), week_of(monday.addDays(7)));

        QTest::mouseClick(week->chooser().previous, Qt::LeftButton);
        QTest::mouseClick(week->chooser().previous, Qt::LeftButton);
        QCOMPARE(dates(), week_of(monday.addDays(-7)));
        QTest::mouseClick(week->chooser().current, Qt::LeftButton);
        QCOMPARE(dates(), week_of(monday));
    }

    void export_pdf() {
        Window w;
        WeekWindow* week = open_week(w);
        QTRY_VERIFY(place_of(*week->canvas(), "lunch"));
        const QByteArray before = file_bytes(w.db.path());
        QTemporaryDir out;
        week->set_pdf_chooser([&] { return out.filePath("week.pdf"); });
        QVERIFY(week->export_pdf());
        QProcess text;
        text.start("pdftotext", {out.filePath("week.pdf"), "-"});
        QVERIFY(text.waitForFinished(60000));
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* time : {"07:55:00", "08:00:00", "10:15:00", "12:30:00"})
            QVERIFY2(shown.contains(time), time);

        // Never onto the schedule itself.
        week->set_pdf_chooser([&] { return QString::fromStdString(w.db.path()); });
        QVERIFY(!week->export_pdf());
        QCOMPARE(w.editor_texts().back(), std::string("The week could not be written to that file."));
        QCOMPARE(file_bytes(w.db.path()), before);
    }
};

QTEST_MAIN(TestWeekWindow)
#include "test_week_window.moc"
