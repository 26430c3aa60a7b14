// The week painter's layout: every task placed once, no two blocks of a day overlapping, dense
// days in one-line rows or over further pages, the time axis around power times and tasks, and
// the compact zone form.

#include "week/WeekPainter.h"
#include "week/WeekSheet.h"

#include <QImage>
#include <QtTest>

#include <cmath>
#include <map>

namespace {

// A landscape A4 page at 150 dots per inch: the size of what the command line prints.
QImage a4_page() {
    QImage page(1754, 1240, QImage::Format_RGB32);
    page.setDotsPerMeterX(static_cast<int>(std::lround(150 / 0.0254)));
    page.setDotsPerMeterY(page.dotsPerMeterX());
    return page;
}

WeekTask task_at(int hour, int minute, int second = 0) {
    WeekTask t;
    t.time = {hour, minute, second};
    t.media = "MP3";
    t.mode = "ALL";
    t.track = "3";
    t.zones = "1\u20134, 7";
    t.remark = "bell";
    return t;
}

// Every day powered 06:30 to 22:00; Monday with `count` tasks from `start` o'clock, `gap` minutes
// apart.
WeekSheet week_with(int count, int gap, int start = 7) {
    WeekSheet sheet;
    sheet.title = "Weekly programme";
    sheet.file = "/tmp/VureVevuDAR.mdb";
    for (std::size_t d = 0; d < sheet.days.size(); ++d) {
        WeekDay& day = sheet.days[d];
        day.day = static_cast<std::uint8_t>(d + 1);
        day.name = "DAY";
        day.power_on = TimeValue{6, 30, 0};
        day.power_off = TimeValue{22, 0, 0};
    }
    for (int i = 0; i < count; ++i) {
        const int minutes = start * 60 + i * gap;
        WeekTask t = task_at(minutes / 60 % 24, minutes % 60);
        t.key = i + 1;
        t.step = i + 1;
        sheet.days[0].tasks.push_back(t);
    }
    return sheet;
}

} // namespace

class TestWeekPainter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zone_ranges_data() {
        QTest::addColumn<QList<int>>("zones");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QList<int>{} << "";
        QTest::newRow("one") << QList<int>{7} << "7";
        QTest::newRow("two in a row stay apart") << QList<int>{1, 2} << "1, 2";
        QTest::newRow("three make a range") << QList<int>{1, 2, 3} << "1\u20133";
        QTest::newRow("range and single") << QList<int>{1, 2, 3, 4, 7} << "1\u20134, 7";
        QTest::newRow("scattered") << QList<int>{3, 9, 17} << "3, 9, 17";
        QTest::newRow("the last zones") << QList<int>{20, 22, 23, 24} << "20, 22\u201324";
        QList<int> all;
        for (int z = 1; z <= kZoneCount; ++z)
            all << z;
        QTest::newRow("every zone") << all << "1\u201324";
    }
    void zone_ranges() {
        QFETCH(QList<int>, zones);
        QFETCH(QString, shown);
        ZoneBits bits;
        for (int z : zones)
            bits.set(static_cast<std::size_t>(z - 1));
        QCOMPARE(QString::fromStdString(::zone_ranges(bits)), shown);
    }

    void outside_power_data() {
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("off");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("outside");
        QTest::newRow("inside") << 630 << 2200 << 1200 << false;
        QTest::newRow("at power-on") << 630 << 2200 << 630 << false;
        QTest::newRow("before power-on") << 630 << 2200 << 500 << true;
        QTest::newRow("after power-off") << 630 << 2200 << 2230 << true;
        QTest::newRow("overnight, late") << 2200 << 600 << 2300 << false;
        QTest::newRow("overnight, early") << 2200 << 600 << 500 << false;
        QTest::newRow("overnight, midday") << 2200 << 600 << 1200 << true;
    }
    void outside_power() {
        QFETCH(int, on);
        QFETCH(int, off);
        QFETCH(int, at);
        QFETCH(bool, outside);
        WeekDay day;
        day.power_on = TimeValue{on / 100, on % 100, 0};
        day.power_off = TimeValue{off / 100, off % 100, 0};
        QCOMPARE(day.outside_power(TimeValue{at / 100, at % 100, 0}), outside);
        day.power_off.reset();
        QVERIFY(!day.outside_power(TimeValue{at / 100, at % 100, 0}));
    }

    // However many tasks a day holds and however close together, each is placed exactly once, inside
    // its column and the page, and no two of a day overlap on a page.
    void every_task_once_without_overlap_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("gap"); // minutes
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("pages");
        QTest::newRow("empty week") << 0 << 0 << 7 << int(TaskForm::Block) << 1;
        QTest::newRow("a school day") << 12 << 50 << 7 << int(TaskForm::Block) << 1;
        QTest::newRow("ten at one time") << 10 << 0 << 7 << int(TaskForm::Block) << 1;
        QTest::newRow("ten at the axis' end") << 10 << 0 << 22 << int(TaskForm::Block) << 1;
        QTest::newRow("forty a minute apart") << 40 << 1 << 7 << int(TaskForm::Row) << 1;
        QTest::newRow("forty at the axis' end") << 40 << 0 << 22 << int(TaskForm::Row) << 1;
        QTest::newRow("99, over two pages") << 99 << 8 << 7 << int(TaskForm::Row) << 2;
        QTest::newRow("99 at one time") << 99 << 0 << 7 << int(TaskForm::Row) << 2;
    }
    void every_task_once_without_overlap() {
        QFETCH(int, count);
        QFETCH(int, gap);
        QFETCH(int, start);
        QFETCH(int, form);
        QFETCH(int, pages);
        const WeekSheet sheet = week_with(count, gap, start);
        const QImage page = a4_page();
        const WeekPainter week(sheet, page, QSizeF(page.size()));
        QCOMPARE(week.page_count(), pages);
        QCOMPARE(int(week.form(0)), form);
        const QRectF bounds = week.grid();
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(page.size())).contains(bounds));
        std::map<std::size_t, int> placed;
        for (int p = 0; p < week.page_count(); ++p) {
            const auto& places = week.places(p);
            for (std::size_t i = 0; i < places.size(); ++i) {
                const TaskPlace& a = places[i];
                QCOMPARE(a.day, std::size_t{0});
                ++placed[a.task];
                QVERIFY(bounds.contains(a.rect));
                QVERIFY2(a.rect.height() > 0 && a.rect.width() > 0, "an empty block");
                for (std::size_t j = i + 1; j < places.size(); ++j)
                    QVERIFY2(!a.rect.intersects(places[j].rect),
                             qPrintable(QString("tasks %1 and %2 overlap").arg(a.task).arg(places[j].task)));
                // Clicking a block finds its own task.
                QCOMPARE(week.task_at(p, a.rect.center()), &a);
            }
        }
        QCOMPARE(placed.size(), std::size_t(count));
        for (const auto& [task, times] : placed)
            QVERIFY2(times == 1, qPrintable(QString("task %1 placed %2 times").arg(task).arg(times)));

        // On one page of the height it asks for, the same week needs no further page.
        const double height = WeekPainter::single_page_height(sheet, page, page.width());
        QCOMPARE(WeekPainter(sheet, page, QSizeF(page.width(), height)).page_count(), 1);
    }

    // Blocks that fit stand at their times: a later task never above an earlier one, and a lone
    // task exactly where its time lies on the axis.
    void blocks_follow_the_time_axis() {
        const WeekSheet sheet = week_with(12, 50);
        const QImage page = a4_page();
        const WeekPainter week(sheet, page, QSizeF(page.size()));
        const auto& places = week.places(0);
        QCOMPARE(places.size(), std::size_t{12});
        for (std::size_t i = 1; i < places.size(); ++i)
            QVERIFY(places[i].rect.top() >= places[i - 1].rect.bottom());
        for (const TaskPlace& place : places)
            QVERIFY(place.rect.top() <= place.time_y && place.time_y <= place.rect.bottom());
    }

    // The axis runs from the earliest power-on to the latest power-off in whole hours, and further
    // when a task lies outside; a week without anything still gets an axis.
    void axis_covers_power_times_and_tasks_data() {
        QTest::addColumn<int>("task");  // hhmm, or -1 for none
        QTest::addColumn<int>("first"); // hour
        QTest::addColumn<int>("last");
        QTest::newRow("power times only") << -1 << 6 << 22;
        QTest::newRow("a task before power-on") << 455 << 4 << 22;
        QTest::newRow("a task after power-off") << 2310 << 6 << 24;
        QTest::newRow("a task inside") << 1200 << 6 << 22;
    }
    void axis_covers_power_times_and_tasks() {
        QFETCH(int, task);
        QFETCH(int, first);
        QFETCH(int, last);
        WeekSheet sheet = week_with(0, 0);
        if (task >= 0)
            sheet.days[3].tasks.push_back(task_at(task / 100, task % 100));
        const QImage page = a4_page();
        const WeekPainter week(sheet, page, QSizeF(page.size()));
        QCOMPARE(week.axis_first(), first * 3600);
        QCOMPARE(week.axis_last(), last * 3600);

        WeekSheet nothing;
        const WeekPainter empty(nothing, page, QSizeF(page.size()));
        QVERIFY(empty.axis_last() > empty.axis_first());
    }
};

QTEST_MAIN(TestWeekPainter)
#include "test_week_painter.moc"
