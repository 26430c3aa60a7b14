// The calendar view: where each day is drawn and found again, the colour each day is filled with,
// and the selection by keyboard and mouse.

#include "ui/CalendarView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <set>

namespace {

// Tests the calendar widget by itself, without the dialog. Each test but the one on default
// colours makes a View of a given span, moves it by dates, keys or mouse, and asks it for cells,
// selection and signals. Places are checked by turning dates into cells and back, colours by
// counting pixels in a grabbed picture. The mouse test is the one that shows the widget on the
// screen; the others work on it hidden, at the size the helper gave it.
QDate d(int y, int m, int day) {
    return QDate(y, m, day);
}

// The colour most of a cell's pixels have: its fill, whatever the number and the frames drawn on it.
QColor fill_of(const QImage& image, const QRect& cell) {
    // Counts the pixels of each colour with the alpha byte masked off. The cell's coordinates are
    // used as the picture's own, so the picture must have one pixel per widget unit.
    std::map<QRgb, int> counts;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            ++counts[image.pixel(x, y) & 0xffffff];
    // The fill wins as long as it covers more pixels than the number or a frame does. The cell
    // must not be empty: with nothing counted there would be no entry to read.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return QColor(most->first);
}

// A view with its span and size set before a test touches it. The cells depend on the size, and a
// hidden widget gets none from a layout, so it is set here.
struct View {
    CalendarView view;
    explicit View(CalendarView::Span span, QSize size = {900, 640}) {
        view.set_span(span);
        view.resize(size);
    }
};

} // namespace

class TestCalendarView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The sizes range from roomy to cramped. May 2027 begins on a Saturday and its 31 days touch
    // six weeks; February 2027 begins on a Monday and fills exactly four, so both extremes of a
    // month's height are covered.
    void everyDateIsFoundWhereItIsDrawn_data() {
        QTest::addColumn<int>("span");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a year") << int(CalendarView::Span::Year) << d(2027, 6, 1) << QSize(900, 640);
        QTest::newRow("a leap year, small") << int(CalendarView::Span::Year) << d(2028, 2, 29) << QSize(430, 360);
        QTest::newRow("a year, tall and narrow") << int(CalendarView::Span::Year) << d(2026, 1, 1) << QSize(420, 900);
        QTest::newRow("a month of six weeks") << int(CalendarView::Span::Month) << d(2027, 5, 1) << QSize(300, 300);
        QTest::newRow("February starting on Monday")
            << int(CalendarView::Span::Month) << d(2027, 2, 1) << QSize(260, 330);
    }
    // Walks through the days in sight and holds cell_rect() and date_at() to each other: a cell
    // lies inside the widget, overlaps no earlier one, and leads back to its date.
    void everyDateIsFoundWhereItIsDrawn() {
        QFETCH(int, span);
        QFETCH(QDate, shown);
        QFETCH(QSize, size);
        View v(CalendarView::Span(span), size);
        v.view.show_date(shown);
        QVERIFY(v.view.first_shown() <= shown && shown <= v.view.last_shown());
        QCOMPARE(v.view.first_shown().day(), 1);

        // The union of the cells so far. A day is tested against it before being added, or it
        // would overlap itself.
        QRegion drawn;
        for (QDate day = v.view.first_shown(); day <= v.view.last_shown(); day = day.addDays(1)) {
            const QRect cell = v.view.cell_rect(day);
            QVERIFY2(!cell.isEmpty(), qPrintable(day.toString(Qt::ISODate)));
            QVERIFY2(QRect(QPoint(), size).contains(cell), qPrintable(day.toString(Qt::ISODate)));
            QVERIFY2(!drawn.intersects(cell), qPrintable(day.toString(Qt::ISODate)));
            drawn += cell;
            QCOMPARE(v.view.date_at(cell.center()), day);
            // The corners catch errors of one pixel that the centre would hide. QRect's
            // bottomRight() is still inside the cell.
            QCOMPARE(v.view.date_at(cell.topLeft()), day);
            QCOMPARE(v.view.date_at(cell.bottomRight()), day);
            // Weeks from Monday to Sunday, left to right, one under the other.
            if (day.day() > 1) {
                const QRect before = v.view.cell_rect(day.addDays(-1));
                // From Sunday 2 to Monday 3 May 2027 the cell goes six widths left and one height
                // down; other days go one width right. The comparison is exact, so the cells of a
                // month must be equal in size.
                const QPoint step =
                    day.dayOfWeek() == Qt::Monday ? QPoint(-6 * cell.width(), cell.height()) : QPoint(cell.width(), 0);
                QCOMPARE(cell.topLeft(), before.topLeft() + step);
            }
        }
        // The lines above the days (the month's name, the weekdays) and the dates outside are no date.
        const QRect first = v.view.cell_rect(v.view.first_shown());
        // One cell height above the first day is the heading, as the first of a month stands in
        // the top row of its weeks.
        QCOMPARE(v.view.date_at(first.center() - QPoint(0, first.height())), QDate());
        QCOMPARE(v.view.date_at(QPoint(0, 0)), QDate());
        // Dates just outside the span give an empty cell, not one taken from the neighbouring year
        // or month.
        QVERIFY(v.view.cell_rect(v.view.first_shown().addDays(-1)).isEmpty());
        QVERIFY(v.view.cell_rect(v.view.last_shown().addDays(1)).isEmpty());
    }

    void eachDayIsFilledWithItsProgrammesColour() {
        View v(CalendarView::Span::Year);
        v.view.show_date(d(2028, 1, 1));
        // Exam week across a month's end, a holiday on the leap day, and the year's last day.
        const std::map<QDate, int> exceptions = {
            {d(2028, 1, 31), 1}, {d(2028, 2, 1), 1}, {d(2028, 2, 2), 1}, {d(2028, 2, 29), 2}, {d(2028, 12, 31), 9}};
        // The function refers to the map above, which must therefore still exist when the view
        // paints.
        v.view.set_programme_of([&](const QDate& day) {
            const auto it = exceptions.find(day);
            return it == exceptions.end() ? 0 : it->second;
        });
        const std::vector<QColor> colours = {Qt::white, QColor(0xffc870), QColor(0x8ecbff)};
        v.view.set_colours(colours);
        // The selection's frame must not hide a day's colour.
        v.view.select(d(2028, 2, 1), d(2028, 2, 29));
        // grab() paints the hidden widget. The conversion gives the pixels one known format before
        // they are counted.
        const QImage image = v.view.grab().toImage().convertToFormat(QImage::Format_RGB32);

        for (const auto& [day, programme] : exceptions) {
            const QColor expected = programme < 3 ? colours[std::size_t(programme)] : QColor(Qt::lightGray);
            QCOMPARE(fill_of(image, v.view.cell_rect(day)).rgb(), expected.rgb());
        }
        // The days right beside the exceptions must stay white, which catches a colour that is off
        // by a day. 28 February is also inside the selection, so the selection itself must not
        // tint the fill.
        for (const QDate& day : {d(2028, 1, 30), d(2028, 2, 3), d(2028, 2, 28), d(2028, 3, 1), d(2028, 12, 30)})
            QCOMPARE(fill_of(image, v.view.cell_rect(day)).rgb(), QColor(Qt::white).rgb());
    }

    // The set drops duplicates, so 40 entries mean that 40 indexes gave 40 different colours.
    // Index 0 is white, the colour of a day without an exception.
    void defaultColoursAreDistinct() {
        std::set<QRgb> seen;
        for (int i = 0; i < 40; ++i)
            seen.insert(CalendarView::default_colour(i).rgb());
        QCOMPARE(seen.size(), std::size_t{40});
        QCOMPARE(CalendarView::default_colour(0).rgb(), QColor(Qt::white).rgb());
    }

    // Keys are separated by one space and pressed in order. The first and last columns are in
    // order of date, while current may be either end, depending on which way the range grew.
    void keysMoveAndGrowTheSelection_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("keys"); // R L U D PU PD H E; a leading '+' holds Shift
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("current");
        QTest::newRow("a day on, over a month's end")
            << d(2027, 1, 31) << "R" << d(2027, 2, 1) << d(2027, 2, 1) << d(2027, 2, 1);
        QTest::newRow("a week on, over the year's end")
            << d(2027, 12, 28) << "D" << d(2028, 1, 4) << d(2028, 1, 4) << d(2028, 1, 4);
        QTest::newRow("a week back") << d(2027, 3, 3) << "U" << d(2027, 2, 24) << d(2027, 2, 24) << d(2027, 2, 24);
        // February 2027 has no 31st, so a month on stops at the month's last day, the 28th, and
        // does not run over into March.
        QTest::newRow("a month on from the 31st")
            << d(2027, 1, 31) << "PD" << d(2027, 2, 28) << d(2027, 2, 28) << d(2027, 2, 28);
        QTest::newRow("a month on into a leap February")
            << d(2028, 1, 31) << "PD" << d(2028, 2, 29) << d(2028, 2, 29) << d(2028, 2, 29);
        QTest::newRow("end and home of the month")
            << d(2028, 2, 10) << "E" << d(2028, 2, 29) << d(2028, 2, 29) << d(2028, 2, 29);
        QTest::newRow("a week grown with Shift")
            << d(2027, 3, 1) << "+R +R +R +R" << d(2027, 3, 1) << d(2027, 3, 5) << d(2027, 3, 5);
        // From the 10th the keys lead to the 11th, 10th, 9th and 8th. The start stays fixed, so
        // the range turns round it and ends as 8 to 10 with the 8th current.
        QTest::newRow("grown backwards past its start")
            << d(2027, 3, 10) << "+R +L +L +L" << d(2027, 3, 8) << d(2027, 3, 10) << d(2027, 3, 8);
        QTest::newRow("a range to the month's end")
            << d(2027, 7, 20) << "+E" << d(2027, 7, 20) << d(2027, 7, 31) << d(2027, 7, 31);
        // Shift leads to the 2nd and then a week on to the 9th; the plain key goes on from there
        // to the 10th, and the range shrinks to that day.
        QTest::newRow("a plain move drops the range")
            << d(2027, 3, 1) << "+R +D R" << d(2027, 3, 10) << d(2027, 3, 10) << d(2027, 3, 10);
        // A month on from 23 December is 23 January, and Home then goes to the first of that
        // month, not of the month where the range started.
        QTest::newRow("Christmas to the new year")
            << d(2027, 12, 23) << "+PD +H" << d(2027, 12, 23) << d(2028, 1, 1) << d(2028, 1, 1);
    }
    void keysMoveAndGrowTheSelection() {
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, current);
        View v(CalendarView::Span::Year);
        v.view.select(start, start);
        // Set up after the first selection, so that the signals recorded come from the keys alone.
        QSignalSpy changes(&v.view, &CalendarView::selection_changed);
        const std::map<QString, Qt::Key> names = {
            {"R", Qt::Key_Right},   {"L", Qt::Key_Left},      {"U", Qt::Key_Up},   {"D", Qt::Key_Down},
            {"PU", Qt::Key_PageUp}, {"PD", Qt::Key_PageDown}, {"H", Qt::Key_Home}, {"E", Qt::Key_End}};
        // A copy is taken because the leading plus is cut off. An unknown key name makes at()
        // throw rather than press something else.
        for (QString key : keys.split(QLatin1Char(' '))) {
            const bool shift = key.startsWith(QLatin1Char('+'));
            if (shift)
                key.remove(0, 1);
            QTest::keyClick(&v.view, names.at(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QCOMPARE(v.view.selection_first(), first);
        QCOMPARE(v.view.selection_last(), last);
        QCOMPARE(v.view.current_date(), current);
        // The current date is always in sight, and the last signal told the selection as it is.
        QVERIFY(v.view.first_shown() <= current && current <= v.view.last_shown());
        // Has to come before last(), which needs at least one recorded signal.
        QVERIFY(!changes.isEmpty());
        QCOMPARE(changes.last().at(0).toDate(), first);
        QCOMPARE(changes.last().at(1).toDate(), last);
    }

    // Going from 30 April to 1 May leaves the month in sight, so the view must turn the page by
    // itself. Changing the span then shows the whole year around the same date.
    void theMonthViewFollowsTheCurrentDate() {
        View v(CalendarView::Span::Month, {300, 300});
        v.view.select(d(2027, 4, 30), d(2027, 4, 30));
        QCOMPARE(v.view.first_shown(), d(2027, 4, 1));
        QCOMPARE(v.view.last_shown(), d(2027, 4, 30));
        QTest::keyClick(&v.view, Qt::Key_Right);
        QCOMPARE(v.view.first_shown(), d(2027, 5, 1));
        QCOMPARE(v.view.last_shown(), d(2027, 5, 31));
        v.view.set_span(CalendarView::Span::Year);
        QCOMPARE(v.view.first_shown(), d(2027, 1, 1));
        QCOMPARE(v.view.last_shown(), d(2027, 12, 31));
    }

    // The signal carries the current date, here 4 March, the end of the range and not its start.
    void enterActivatesTheCurrentDate() {
        View v(CalendarView::Span::Year);
        v.view.select(d(2027, 3, 1), d(2027, 3, 4));
        QSignalSpy activated(&v.view, &CalendarView::activated);
        QTest::keyClick(&v.view, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toDate(), d(2027, 3, 4));
        // Activating keeps the range for whatever the activation does with it.
        QCOMPARE(v.view.selection_first(), d(2027, 3, 1));
    }

    void theMouseSelectsADayARangeAndExtendsIt() {
        View v(CalendarView::Span::Year);
        v.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        // Brings 2027 into sight first; dates out of sight have an empty cell, and the clicks
        // below would miss.
        v.view.show_date(d(2027, 1, 1));
        const auto at = [&](const QDate& day) { return v.view.cell_rect(day).center(); };

        QTest::mouseClick(&v.view, Qt::LeftButton, {}, at(d(2027, 5, 12)));
        QCOMPARE(v.view.selection_first(), d(2027, 5, 12));
        QCOMPARE(v.view.selection_last(), d(2027, 5, 12));

        // A drag from one month into the next.
        QTest::mousePress(&v.view, Qt::LeftButton, {}, at(d(2027, 5, 30)));
        // A move changes no button, so that argument is NoButton, while the left button is given
        // as held. That state is what makes it a drag and not a plain move of the pointer.
        QMouseEvent move(QEvent::MouseMove, at(d(2027, 6, 3)), v.view.mapToGlobal(at(d(2027, 6, 3))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&v.view, &move);
        QTest::mouseRelease(&v.view, Qt::LeftButton, {}, at(d(2027, 6, 3)));
        QCOMPARE(v.view.selection_first(), d(2027, 5, 30));
        QCOMPARE(v.view.selection_last(), d(2027, 6, 3));

        // Shift and a click extend from where the range started; a click beside the days changes nothing.
        QTest::mouseClick(&v.view, Qt::LeftButton, Qt::ShiftModifier, at(d(2027, 5, 20)));
        QCOMPARE(v.view.selection_first(), d(2027, 5, 20));
        QCOMPARE(v.view.selection_last(), d(2027, 5, 30));
        QTest::mouseClick(&v.view, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(v.view.selection_first(), d(2027, 5, 20));
        QCOMPARE(v.view.selection_last(), d(2027, 5, 30));
    }
};

// Supplies main() with the QApplication that the widgets and the grabbing need.
QTEST_MAIN(TestCalendarView)
#include "test_calendar_view.moc"
