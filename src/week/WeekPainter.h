#pragma once
// One painter of the week for the screen, the print preview, the PDF and the picture: seven day
// columns Monday to Sunday under the programme's name, a time axis from the earliest power-on to
// the latest power-off of the week (further where tasks lie outside), each task a block at its
// time, the power times marked per day, and a footer with the schedule's file, the time printed,
// what each day's upload state is and which rows could not be read.
// A column lays its tasks out without overlap: two-line blocks while they fit, one-line rows when
// they do not, and rows that continue on a further page when even those do not; a text too long
// for its block ends in an ellipsis. Nothing is cut silently.
// Nothing carries meaning by colour alone: power-on is a solid line, power-off a dashed one, a
// task outside the power times has a hatched edge and a dashed outline, and a day the calendar
// gives another programme has its programme under its date with "≠", white on black.
// Lengths are in the paint device's own units, fonts in points on that device.
// Threading: any thread that may use QFont on the device (the interface thread for the screen).

#include "week/WeekSheet.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;

// Where one task's block stands on its page.
struct TaskPlace {
    std::size_t day = 0; // index into WeekSheet::days
    std::size_t task = 0;
    QRectF rect;
    double time_y = 0; // where the task's time lies on the axis
};

enum class TaskForm { Block, Row };

class WeekPainter {
public:
    // Lays the sheet out on pages of `page` size for `device`'s fonts. `sheet` must outlive the
    // painter.
    WeekPainter(const WeekSheet& sheet, const QPaintDevice& device, QSizeF page);

    // The height a page of that width needs to show every day on one page.
    static double single_page_height(const WeekSheet& sheet, const QPaintDevice& device, double width);

    int page_count() const { return static_cast<int>(m_pages.size()); }
    TaskForm form(std::size_t day) const { return m_forms[day]; }
    const std::vector<TaskPlace>& places(int page) const { return m_pages[static_cast<std::size_t>(page)]; }
    // The task whose block is at point on the page; nullptr when none is.
    const TaskPlace* task_at(int page, QPointF point) const;
    // The day columns' area: every block stays inside it, clear of the headings and the footer.
    QRectF grid() const { return m_grid; }
    // The first and last second of the time axis.
    int axis_first() const { return m_first; }
    int axis_last() const { return m_last; }

    // Draws one page (0-based) on a painter of the device the painter was laid out for.
    void paint(QPainter& p, int page) const;

private:
    struct Fonts {
        QFont title, day, small, bold_small, task, task_bold;
    };
    struct Metrics {
        double unit = 1; // one point in device units
        double margin = 0, line = 0, task_line = 0, small_line = 0, header = 0, footer = 0, axis_width = 0;
        double block_height = 0, row_height = 0;
    };
    static Fonts make_fonts(const QPaintDevice& device);
    static Metrics measure(const Fonts& fonts, const QPaintDevice& device);

    double axis_y(int second) const;
    void lay_out();
    void place_day(std::size_t day, std::size_t first, std::size_t count, double height,
                   std::vector<TaskPlace>& out) const;
    void paint_header(QPainter& p, int page) const;
    void paint_axis(QPainter& p) const;
    void paint_day(QPainter& p, int page, std::size_t day) const;
    void paint_task(QPainter& p, const TaskPlace& place) const;
    void paint_footer(QPainter& p, int page) const;

    const WeekSheet& m_sheet;
    const QPaintDevice& m_device;
    QSizeF m_page;
    Fonts m_fonts;
    Metrics m_m;
    QRectF m_grid; // the day columns' area, under the day headings
    std::array<QRectF, 7> m_columns;
    // Per day, its calendar text as wrapped into the heading.
    std::array<QStringList, 7> m_calendar;
    double m_calendar_height = 0;
    std::array<TaskForm, 7> m_forms{};
    // Per day, the tasks that go on each page: the first of them and how many.
    std::array<std::vector<std::pair<std::size_t, std::size_t>>, 7> m_chunks;
    std::vector<std::vector<TaskPlace>> m_pages;
    int m_first = 0;
    int m_last = 3600;
};
