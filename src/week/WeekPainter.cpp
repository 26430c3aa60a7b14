/*
 * Lays out a week of tasks as seven day columns over one time axis and paints it page by page. The
 * geometry is worked out in the constructor: fonts, then measures, then lay_out, which fixes
 * header, footer and grid, picks a form for each day and fills m_pages with task rectangles. The
 * paint methods read that stored layout, and task_at searches the same rectangles, so a click
 * finds what was drawn. single_page_height builds a throwaway painter to learn how tall a page
 * must be to hold the whole week.
 */
#include "week/WeekPainter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDays = 7;
// Unreadable rows listed under a day before the rest are counted.
constexpr std::size_t kListedUnreadable = 3;
// Lines a day's calendar programme and note may take in its heading; the last ends in an ellipsis
// when even they are not enough.
constexpr int kCalendarLines = 3;

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

int seconds_of(const TimeValue& t) {
    return t.hour * 3600 + t.minute * 60 + t.second;
}

QString hh_mm(const std::optional<TimeValue>& t) {
    return t ? QString::asprintf("%02d:%02d", t->hour, t->minute) : QStringLiteral("--:--");
}

QString hh_mm_ss(const TimeValue& t) {
    return QString::asprintf("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

// Bound to the device, so that a point size turns into pixels at that device's resolution; metrics
// taken with the same device then match what is drawn.
QFont font_of(double points, bool bold, const QPaintDevice& device) {
    QFont f;
    // The package's sans serif, and its CJK font for Chinese remarks.
    f.setFamilies(
        {QStringLiteral("Liberation Sans"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return QFont(f, &device);
}

// What a day lists under its column: its upload state, then the rows that could not be read.
QString footer_text(const WeekDay& day) {
    QStringList lines;
    if (!day.upload.empty())
        lines << qs(day.upload);
    for (std::size_t i = 0; i < day.unreadable.size() && i < kListedUnreadable; ++i)
        lines << qs(day.unreadable[i]);
    if (day.unreadable.size() > kListedUnreadable)
        lines << QStringLiteral("and %1 more rows of %2 could not be read")
                     .arg(day.unreadable.size() - kListedUnreadable)
                     .arg(qs(day_title(day.day)));
    return lines.join(QLatin1Char('\n'));
}

// The day's calendar text as it is drawn: marked when the date runs another programme.
QString calendar_shown(const WeekDay& day) {
    return day.other_programme ? QStringLiteral("\u2260 ") + qs(day.calendar) : qs(day.calendar);
}

// text broken into lines of width at word boundaries (inside a word that is longer), at most
// max_lines of them.
QStringList wrapped(const QString& text, const QFont& font, const QPaintDevice& device, double width, int max_lines) {
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF fm(font, &device);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last line allowed takes all the text still left, and elidedText shortens it when
        // that is too wide. With three lines allowed, text that needs five shows two whole lines
        // and a third ending in an ellipsis.
        if (lines.size() + 1 == max_lines) {
            lines << fm.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QString task_heading(const WeekTask& t, const QString& separator) {
    QStringList parts{qs(t.media)};
    if (!t.mode.empty())
        parts << qs(t.mode);
    if (!t.track.empty())
        parts << QStringLiteral("#") + qs(t.track);
    return parts.join(separator);
}

QString zones_text(const WeekTask& t) {
    return t.zones.empty() ? QStringLiteral("no zone") : QStringLiteral("Z ") + qs(t.zones);
}

QString remark_text(const WeekTask& t) {
    QString remark = qs(t.remark);
    return remark.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

} // namespace

WeekPainter::Fonts WeekPainter::make_fonts(const QPaintDevice& device) {
    return {font_of(13, true, device),  font_of(8.5, true, device),  font_of(6.5, false, device),
            font_of(6.5, true, device), font_of(6.5, false, device), font_of(6.5, true, device)};
}

// Turns the font heights into the sizes the layout works with. unit is one point in device pixels,
// so the gaps keep their proportion to the type at any resolution: at 96 dpi it is 1.33 and the
// margin 24 pixels.
WeekPainter::Metrics WeekPainter::measure(const Fonts& fonts, const QPaintDevice& device) {
    Metrics m;
    m.unit = device.logicalDpiY() / 72.0;
    m.margin = 18 * m.unit;
    m.line = QFontMetricsF(fonts.day, &device).height();
    m.small_line = QFontMetricsF(fonts.small, &device).height();
    m.task_line = QFontMetricsF(fonts.task, &device).height();
    // The same sum paint_header walks down: title, gap, day name, label, ON/OFF line, gap. The
    // calendar lines are added later by lay_out. A line added in one place must be added in the
    // other.
    m.header = QFontMetricsF(fonts.title, &device).height() + 4 * m.unit + m.line + 2 * m.small_line + 4 * m.unit;
    m.axis_width = QFontMetricsF(fonts.small, &device).horizontalAdvance(QStringLiteral("00:00")) + 6 * m.unit;
    m.block_height = 2 * m.task_line + 3 * m.unit;
    m.row_height = m.task_line + 1 * m.unit;
    return m;
}

// measure reads m_fonts, so the class must declare m_fonts before m_m: members are initialised in
// the order of their declaration, not in the order written here.
WeekPainter::WeekPainter(const WeekSheet& sheet, const QPaintDevice& device, QSizeF page)
    : m_sheet(sheet), m_device(device), m_page(page), m_fonts(make_fonts(device)), m_m(measure(m_fonts, device)) {
    lay_out();
}

double WeekPainter::single_page_height(const WeekSheet& sheet, const QPaintDevice& device, double width) {
    // The footer's height depends on the width: lay out once on a page of any height to learn it.
    const WeekPainter probe(sheet, device, QSizeF(width, 1000 * device.logicalDpiY() / 72.0));
    std::size_t most = 0;
    for (const WeekDay& day : sheet.days)
        most = std::max(most, day.tasks.size());
    // Rows for the densest day and one to spare, but at least the height of twelve blocks: 40
    // tasks ask for 41 rows. On a page of the returned height that day fits as rows, so no second
    // page arises.
    const double grid =
        std::max(static_cast<double>(most) * probe.m_m.row_height + probe.m_m.row_height, 12 * probe.m_m.block_height);
    return 2 * probe.m_m.margin + probe.m_m.header + probe.m_m.footer + grid;
}

// Maps a second of the day linearly onto the grid, m_first at its top and m_last at its bottom. On
// an axis from 06:00 to 18:00, 09:00 lies a quarter of the way down. lay_out must have set the
// grid and both ends before this is called.
double WeekPainter::axis_y(int second) const {
    const double span = std::max(1, m_last - m_first);
    return m_grid.top() + (second - m_first) * m_grid.height() / span;
}

// The order of the steps matters: the calendar text sets the header height, the day notes set the
// footer height, both together set the grid, the times set the axis, and the grid height decides
// the forms and pages. Later steps read what earlier ones stored.
void WeekPainter::lay_out() {
    const double left = m_m.margin + m_m.axis_width;
    const double width = std::max(1.0, m_page.width() - m_m.margin - left);
    const double column = width / kDays;
    // The headings grow by the longest calendar text of the week.
    qsizetype calendar_lines = 0;
    for (std::size_t d = 0; d < m_sheet.days.size(); ++d) {
        const WeekDay& day = m_sheet.days[d];
        // Wrapped in the font paint_header will use, since bold runs wider, and two units narrower
        // than the area it draws in, which is the column less four units.
        m_calendar[d] = wrapped(calendar_shown(day), day.other_programme ? m_fonts.bold_small : m_fonts.small, m_device,
                                column - 6 * m_m.unit, kCalendarLines);
        calendar_lines = std::max(calendar_lines, m_calendar[d].size());
    }
    m_calendar_height = calendar_lines > 0 ? static_cast<double>(calendar_lines) * m_m.small_line + 2 * m_m.unit : 0;
    // Adds to what measure set, so running lay_out twice on one painter would count the calendar
    // lines twice.
    m_m.header += m_calendar_height;
    // The footer: each day's cell as tall as its wrapped text, then the legend and the file line.
    double cell = 0;
    const QFontMetricsF small(m_fonts.small, &m_device);
    for (const WeekDay& day : m_sheet.days) {
        const QString text = footer_text(day);
        if (!text.isEmpty())
            cell = std::max(
                cell, small.boundingRect(QRectF(0, 0, column - 4 * m_m.unit, 1e6), Qt::TextWordWrap, text).height());
    }
    // Two small lines for the legend and the file line, and eight units of gaps. paint_footer
    // starts the cells three units below the grid, which leaves five between the tallest cell and
    // the legend.
    m_m.footer = cell + 2 * m_m.small_line + 8 * m_m.unit;
    const double top = m_m.margin + m_m.header;
    // A page too short for its header and footer still gets a grid two rows high, so the height
    // stays positive for the divisions and comparisons below.
    const double bottom = std::max(top + m_m.row_height * 2, m_page.height() - m_m.margin - m_m.footer);
    m_grid = QRectF(left, top, width, bottom - top);
    for (int d = 0; d < kDays; ++d)
        m_columns[static_cast<std::size_t>(d)] = QRectF(left + d * column, top, column, m_grid.height());

    // The axis: whole hours around every power time and every task.
    int lo = 24 * 3600;
    // Starting with lo above hi marks that no time has been seen; such a week gets an axis from
    // 06:00 to 18:00.
    int hi = 0;
    auto take = [&](int s) {
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    };
    for (const WeekDay& day : m_sheet.days) {
        if (day.power_on)
            take(seconds_of(*day.power_on));
        if (day.power_off)
            take(seconds_of(*day.power_off));
        for (const WeekTask& t : day.tasks)
            take(seconds_of(t.time));
    }
    if (lo > hi) {
        lo = 6 * 3600;
        hi = 18 * 3600;
    }
    // The start rounds down and the end up to a whole hour: times from 07:20 to 16:05 give 07:00
    // to 17:00, while an end at exactly 16:00 stays. One lone time at 08:00 would leave no span,
    // so the axis is widened to 09:00.
    m_first = lo / 3600 * 3600;
    m_last = std::min(24 * 3600, (hi + 3599) / 3600 * 3600);
    if (m_last - m_first < 3600)
        m_last = m_first + 3600;

    const double height = m_grid.height();
    std::size_t pages = 1;
    for (std::size_t d = 0; d < m_sheet.days.size(); ++d) {
        const std::size_t n = m_sheet.days[d].tasks.size();
        auto& chunks = m_chunks[d];
        chunks.clear();
        // The roomiest form that fits is taken for each day on its own. In a grid 700 high with
        // blocks of 25 and rows of 12, 28 tasks stand as blocks, 29 to 58 as rows, and 59 go over
        // pages. An empty day also gets one chunk, of no tasks, so that each day has at least one.
        if (static_cast<double>(n) * m_m.block_height <= height) {
            m_forms[d] = TaskForm::Block;
            chunks.emplace_back(0, n);
        } else if (static_cast<double>(n) * m_m.row_height <= height) {
            m_forms[d] = TaskForm::Row;
            chunks.emplace_back(0, n);
        } else {
            // Rows that go on over pages keep a line free above and below for the page references.
            m_forms[d] = TaskForm::Row;
            // In that grid 58 rows fit, less two for the references, so 59 tasks become chunks of
            // 56 and 3. The minimum of one keeps the loop moving on a very low grid.
            const auto per_page = static_cast<std::size_t>(std::max(1.0, std::floor(height / m_m.row_height) - 2));
            for (std::size_t first = 0; first < n; first += per_page)
                chunks.emplace_back(first, std::min(per_page, n - first));
        }
        pages = std::max(pages, chunks.size());
    }
    // Page c holds chunk c of each day that has one; a day in a single chunk has its tasks on the
    // first page alone.
    m_pages.assign(pages, {});
    for (std::size_t d = 0; d < m_sheet.days.size(); ++d)
        for (std::size_t c = 0; c < m_chunks[d].size(); ++c)
            place_day(d, m_chunks[d][c].first, m_chunks[d][c].second,
                      m_forms[d] == TaskForm::Block ? m_m.block_height : m_m.row_height, m_pages[c]);
}

// Appends to out a rectangle for each of count tasks from first on, stacked in list order. For a
// day on one page lay_out has made sure that count times height fits the column, which is what
// keeps the upward pass from rising past the top.
void WeekPainter::place_day(std::size_t day, std::size_t first, std::size_t count, double height,
                            std::vector<TaskPlace>& out) const {
    const QRectF& column = m_columns[day];
    const std::vector<WeekTask>& tasks = m_sheet.days[day].tasks;
    const double x = column.left() + 4 * m_m.unit;
    const double w = column.width() - 5 * m_m.unit;
    const bool paged = m_chunks[day].size() > 1;
    std::vector<double> ys(count);
    if (paged) {
        // A page of a day too long for one: the rows one under the other.
        for (std::size_t i = 0; i < count; ++i)
            ys[i] = column.top() + height * static_cast<double>(i + 1);
    } else {
        // At their times, pushed down past the block above, then up from the bottom as far as needed.
        double next = column.top();
        // Each block wants its first text line centred on its time. With a height of 20 in a
        // column from 0 to 100, wishes of 10, 15 and 95 become 10, 30 and 95.
        for (std::size_t i = 0; i < count; ++i) {
            const double at = axis_y(seconds_of(tasks[first + i].time)) - m_m.task_line / 2;
            ys[i] = std::max(at, next);
            next = ys[i] + height;
        }
        double limit = column.bottom();
        // Working back from the bottom, 95 becomes 80 so as to end at 100, while 30 and 10 already
        // clear it and stay.
        for (std::size_t i = count; i-- > 0;) {
            ys[i] = std::min(ys[i], limit - height);
            limit = ys[i];
        }
    }
    // The stored index counts within the day's whole task list, not within the page. The 0.8 units
    // taken off the height leave a gap between neighbours.
    for (std::size_t i = 0; i < count; ++i)
        out.push_back({day, first + i, QRectF(x, ys[i], w, height - 0.8 * m_m.unit),
                       paged ? ys[i] : axis_y(seconds_of(tasks[first + i].time))});
}

// point is in the coordinates of the page as laid out, and page counts from 0. A point between
// blocks, or a page out of range, gives nullptr. The result points into m_pages and is valid no
// longer than this painter.
const TaskPlace* WeekPainter::task_at(int page, QPointF point) const {
    if (page < 0 || page >= page_count())
        return nullptr;
    for (const TaskPlace& place : m_pages[static_cast<std::size_t>(page)])
        if (place.rect.contains(point))
            return &place;
    return nullptr;
}

void WeekPainter::paint(QPainter& p, int page) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(QPointF(0, 0), m_page), Qt::white);
    paint_header(p, page);
    paint_axis(p);
    for (std::size_t d = 0; d < m_sheet.days.size(); ++d)
        paint_day(p, page, d);
    if (page >= 0 && page < page_count())
        for (const TaskPlace& place : m_pages[static_cast<std::size_t>(page)])
            paint_task(p, place);
    paint_footer(p, page);
    p.restore();
}

void WeekPainter::paint_header(QPainter& p, int page) const {
    const double u = m_m.unit;
    const QRectF title(m_m.margin, m_m.margin, m_page.width() - 2 * m_m.margin,
                       QFontMetricsF(m_fonts.title, &m_device).height());
    p.setPen(Qt::black);
    p.setFont(m_fonts.title);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, qs(m_sheet.title));
    p.setFont(m_fonts.day);
    QString right = qs(m_sheet.subtitle);
    if (page_count() > 1)
        right += QStringLiteral("   page %1 of %2").arg(page + 1).arg(page_count());
    p.drawText(title, Qt::AlignRight | Qt::AlignVCenter, right);

    const double y = title.bottom() + 4 * u;
    for (std::size_t d = 0; d < m_sheet.days.size(); ++d) {
        const WeekDay& day = m_sheet.days[d];
        const QRectF c = m_columns[d].adjusted(2 * u, 0, -2 * u, 0);
        p.setFont(m_fonts.day);
        p.drawText(QRectF(c.left(), y, c.width(), m_m.line), Qt::AlignLeft | Qt::AlignVCenter, qs(day.name));
        p.setFont(m_fonts.small);
        const QFontMetricsF fm(m_fonts.small, &m_device);
        p.drawText(QRectF(c.left(), y + m_m.line, c.width(), m_m.small_line), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(qs(day.label), Qt::ElideRight, c.width()));
        double line_y = y + m_m.line + m_m.small_line;
        const QStringList& calendar = m_calendar[d];
        if (!calendar.isEmpty()) {
            const QRectF box(c.left(), line_y, c.width(), static_cast<double>(calendar.size()) * m_m.small_line);
            p.setFont(day.other_programme ? m_fonts.bold_small : m_fonts.small);
            if (day.other_programme)
                p.fillRect(box.adjusted(-1 * u, 0, 1 * u, 0), Qt::black);
            p.setPen(day.other_programme ? Qt::white : Qt::black);
            for (qsizetype i = 0; i < calendar.size(); ++i)
                p.drawText(
                    QRectF(c.left(), line_y + static_cast<double>(i) * m_m.small_line, c.width(), m_m.small_line),
                    Qt::AlignLeft | Qt::AlignVCenter, calendar[i]);
            p.setPen(Qt::black);
        }
        // Moves down by the week's tallest calendar text, not this day's, so that the ON/OFF lines
        // stand level across the columns.
        line_y += m_calendar_height;
        p.setFont(m_fonts.bold_small);
        p.drawText(QRectF(c.left(), line_y, c.width(), m_m.small_line), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ON %1  OFF %2").arg(hh_mm(day.power_on), hh_mm(day.power_off)));
    }
}

void WeekPainter::paint_axis(QPainter& p) const {
    const double u = m_m.unit;
    const int hours = std::max(1, (m_last - m_first) / 3600);
    // Every hour labelled while the labels have room, else every second, third... hour.
    int step = 1;
    // A label needs 1.4 small lines of room. With hours 10 high and small lines of 12 it needs
    // 16.8, so step becomes 2 and 06:00 is followed by 08:00.
    while (step < 24 && m_grid.height() / hours * step < 1.4 * m_m.small_line)
        ++step;
    p.setFont(m_fonts.small);
    for (int h = 0; h <= hours; h += step) {
        const int second = m_first + h * 3600;
        const double y = axis_y(second);
        p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0.4 * u, Qt::DotLine));
        p.drawLine(QPointF(m_grid.left(), y), QPointF(m_grid.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(m_m.margin, y - m_m.small_line / 2, m_m.axis_width - 3 * u, m_m.small_line),
                   Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%02d:00", second / 3600));
    }
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.6 * u));
    // Without this the frame would be filled with whatever brush the painter carries, over the
    // hour lines just drawn.
    p.setBrush(Qt::NoBrush);
    p.drawRect(m_grid);
    for (std::size_t d = 1; d < m_columns.size(); ++d)
        p.drawLine(m_columns[d].topLeft(), m_columns[d].bottomLeft());
}

void WeekPainter::paint_day(QPainter& p, int page, std::size_t d) const {
    const double u = m_m.unit;
    const WeekDay& day = m_sheet.days[d];
    const QRectF& c = m_columns[d];
    const auto& chunks = m_chunks[d];
    const auto chunk = static_cast<std::size_t>(page);
    p.setFont(m_fonts.small);
    p.setPen(Qt::black);
    // A day over several pages gets its page references and no power lines: its rows do not stand
    // at their times, so a line among them would say nothing true.
    if (chunks.size() > 1) {
        const QRectF top(c.left() + 4 * u, c.top(), c.width() - 5 * u, m_m.row_height);
        // page counts from 0, so as it stands it is already the printed number of the page before,
        // and page + 2 is that of the page after.
        if (chunk > 0 && chunk < chunks.size())
            p.drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("\u2026 continued from page %1").arg(page));
        if (chunk + 1 < chunks.size()) {
            const double y = c.top() + m_m.row_height * static_cast<double>(chunks[chunk].second + 1);
            p.drawText(QRectF(top.left(), y, top.width(), m_m.row_height), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("continues on page %1 \u2026").arg(page + 2));
        }
        return;
    }
    if (page == 0 && day.tasks.empty()) {
        QFont f = m_fonts.small;
        f.setItalic(true);
        p.setFont(f);
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.drawText(QRectF(c.left(), c.top() + 6 * u, c.width(), m_m.small_line), Qt::AlignHCenter,
                   QStringLiteral("no tasks"));
    }
    // A one-page day has its tasks on the first page, so its power lines belong there too; on
    // later pages its column stays blank.
    if (page != 0)
        return;
    // Power on as a solid line, power off as a dashed one, each with its time at the column's right.
    const std::pair<const std::optional<TimeValue>*, Qt::PenStyle> marks[] = {{&day.power_on, Qt::SolidLine},
                                                                              {&day.power_off, Qt::DashLine}};
    for (const auto& [time, style] : marks) {
        if (!*time)
            continue;
        const double y = axis_y(seconds_of(**time));
        p.setPen(QPen(Qt::black, 1.2 * u, style, Qt::FlatCap));
        p.drawLine(QPointF(c.left() + 1 * u, y), QPointF(c.right() - 1 * u, y));
    }
}

void WeekPainter::paint_task(QPainter& p, const TaskPlace& place) const {
    const double u = m_m.unit;
    const WeekDay& day = m_sheet.days[place.day];
    const WeekTask& t = day.tasks[place.task];
    const bool outside = day.outside_power(t.time);
    const QRectF& r = place.rect;
    const QRectF& column = m_columns[place.day];
    // A tick at the task's time on the column's edge, joined to the block where it had to move. Rows
    // that go on over pages stand in order, not at their times.
    if (m_chunks[place.day].size() == 1) {
        p.setPen(QPen(Qt::black, 0.5 * u));
        p.drawLine(QPointF(column.left(), place.time_y), QPointF(column.left() + 2.5 * u, place.time_y));
        const double anchor = r.top() + m_m.task_line / 2;
        if (std::abs(anchor - place.time_y) > 0.5 * u)
            p.drawLine(QPointF(column.left() + 2.5 * u, place.time_y), QPointF(r.left(), anchor));
    }

    p.setPen(QPen(Qt::black, 0.6 * u, outside ? Qt::DashLine : Qt::SolidLine));
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawRect(r);
    double text_left = r.left() + 1.5 * u;
    if (outside) {
        // The hatched edge takes four units of the box, so the text starts after it instead of
        // under it.
        const QRectF edge(r.left(), r.top(), 4 * u, r.height());
        p.fillRect(edge, QBrush(Qt::black, Qt::BDiagPattern));
        text_left = edge.right() + 1 * u;
    }
    const double text_width = std::max(0.0, r.right() - 1 * u - text_left);
    const QFontMetricsF bold(m_fonts.task_bold, &m_device);
    const QFontMetricsF plain(m_fonts.task, &m_device);
    const QString time = hh_mm_ss(t.time);
    const double time_width = bold.horizontalAdvance(time + QLatin1Char(' '));
    const QRectF first(text_left, r.top() + 0.5 * u, text_width, m_m.task_line);
    p.setPen(Qt::black);
    p.setFont(m_fonts.task_bold);
    p.drawText(first, Qt::AlignLeft | Qt::AlignVCenter, time);
    p.setFont(m_fonts.task);
    const QRectF rest(first.left() + time_width, first.top(), std::max(0.0, text_width - time_width), m_m.task_line);
    if (form(place.day) == TaskForm::Row) {
        // One line: what plays and where before the remark, which is what gives way.
        const QString what = task_heading(t, QStringLiteral(" ")) + QLatin1Char(' ') + zones_text(t);
        // What the heading and zones leave over goes to the remark; when they fill the line, its
        // width is 0.
        const double what_width = std::min(rest.width(), plain.horizontalAdvance(what + QLatin1Char(' ')));
        p.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter, plain.elidedText(what, Qt::ElideRight, rest.width()));
        const QRectF remark(rest.left() + what_width, rest.top(), rest.width() - what_width, rest.height());
        p.drawText(remark, Qt::AlignLeft | Qt::AlignVCenter,
                   plain.elidedText(remark_text(t), Qt::ElideRight, remark.width()));
        return;
    }
    p.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
               plain.elidedText(task_heading(t, QStringLiteral(" \u00b7 ")), Qt::ElideRight, rest.width()));
    const QString remark = remark_text(t);
    p.drawText(QRectF(text_left, first.bottom(), text_width, m_m.task_line), Qt::AlignLeft | Qt::AlignVCenter,
               plain.elidedText(remark.isEmpty() ? zones_text(t) : zones_text(t) + QStringLiteral("  ") + remark,
                                Qt::ElideRight, text_width));
}

void WeekPainter::paint_footer(QPainter& p, int page) const {
    const double u = m_m.unit;
    p.setFont(m_fonts.small);
    p.setPen(Qt::black);
    const double top = m_grid.bottom() + 3 * u;
    for (std::size_t d = 0; d < m_sheet.days.size(); ++d) {
        const QRectF& c = m_columns[d];
        p.drawText(QRectF(c.left() + 2 * u, top, c.width() - 4 * u, m_m.footer), Qt::TextWordWrap | Qt::AlignTop,
                   footer_text(m_sheet.days[d]));
    }
    const double width = m_page.width() - 2 * m_m.margin;
    const QFontMetricsF fm(m_fonts.small, &m_device);
    const double legend_y = m_page.height() - m_m.margin - 2 * m_m.small_line;
    QString legend = QStringLiteral("Solid line: power on.  Dashed line: power off.  Hatched edge, dashed outline: "
                                    "outside the day's power times.  Z: zones.  #: track.");
    if (std::any_of(m_sheet.days.begin(), m_sheet.days.end(), [](const WeekDay& d) { return d.other_programme; }))
        legend += QStringLiteral("  \u2260, white on black: the calendar runs another programme that day.");
    if (!m_sheet.device.empty())
        legend += QStringLiteral("  Upload state for %1.").arg(qs(m_sheet.device));
    p.drawText(QRectF(m_m.margin, legend_y, width, m_m.small_line), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(legend, Qt::ElideRight, width));
    QString line = QStringLiteral("printed %1").arg(qs(m_sheet.printed));
    if (page_count() > 1)
        line += QStringLiteral("  \u00b7  page %1 of %2").arg(page + 1).arg(page_count());
    // The print line on the right keeps its full width and eight units of gap. The file name gets
    // the rest, shortened in its middle so that the start of the path and the name at its end stay
    // readable.
    const double line_width = fm.horizontalAdvance(line) + 8 * u;
    const QRectF row(m_m.margin, legend_y + m_m.small_line, width, m_m.small_line);
    p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, line);
    p.drawText(QRectF(row.left(), row.top(), std::max(0.0, width - line_width), row.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(QStringLiteral("File: ") + qs(m_sheet.file), Qt::ElideMiddle, width - line_width));
}
