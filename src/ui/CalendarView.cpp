/*
 * Draws a year or a month of days and lets the user select a range by keyboard or mouse. Painting
 * and hit testing both compute the layout from the widget's present size through grid(), so a
 * click lands on the day drawn there. The selection runs between an anchor and a current day;
 * keys, clicks and drags pass through move_current() to select(), which scrolls if needed and
 * announces the result. Colours, programme indices and tip texts are supplied from outside.
 */
#include "ui/CalendarView.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int kMargin = 6;
constexpr int kRowsPerMonth = 8; // the month's name, the weekdays, six weeks
constexpr int kWeekLength = 7;
constexpr int kPreferredCell = 22;
constexpr int kSmallestCell = 14;

// Light enough that the day's number stays readable on them, and far enough apart to tell six or
// seven programmes at a glance; further programmes get colours spread round the hue circle.
constexpr std::array<QRgb, 8> kProgrammeColours = {0xffffff, 0xffc870, 0x8ecbff, 0xa8e08f,
                                                   0xf5a3c7, 0xcdb2f2, 0xfff27a, 0x98e3dc};

int months_across(CalendarView::Span span) {
    return span == CalendarView::Span::Year ? 4 : 1;
}

// The column of a date in its week (Monday first) and its week's row in its month.
int column_of(const QDate& d) {
    return d.dayOfWeek() - 1;
}
// lead is the number of empty cells before the 1st. August 2026 starts on a Saturday, so lead is 5
// and the 31st falls in row (30 + 5) / 7 = 5, the sixth week.
int week_row_of(const QDate& d) {
    const int lead = QDate(d.year(), d.month(), 1).dayOfWeek() - 1;
    return (d.day() - 1 + lead) / kWeekLength;
}

} // namespace

QColor CalendarView::default_colour(int programme) {
    if (programme >= 0 && programme < static_cast<int>(kProgrammeColours.size()))
        return QColor(kProgrammeColours[static_cast<std::size_t>(programme)]);
    // Steps of the golden ratio keep successive hues well apart: index 8 gives about 0.044, index
    // 9 about 0.662. The index must not be negative here; colour_of() deals with -1.
    const double golden = 0.618033988749895;
    const double hue = std::fmod(0.1 + golden * programme, 1.0);
    return QColor::fromHsvF(static_cast<float>(hue), 0.35f, 1.0f);
}

CalendarView::CalendarView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    m_current = m_anchor = QDate::currentDate();
    show_date(m_current);
}

void CalendarView::set_programme_of(ProgrammeOf programme_of) {
    m_programme_of = std::move(programme_of);
    update();
}

void CalendarView::set_colours(std::vector<QColor> colours) {
    m_colours = std::move(colours);
    update();
}

QColor CalendarView::colour_of(int programme) const {
    // Any index without a colour, -1 included, is painted grey.
    if (programme >= 0 && programme < static_cast<int>(m_colours.size()))
        return m_colours[static_cast<std::size_t>(programme)];
    return QColor(Qt::lightGray);
}

void CalendarView::set_span(Span span) {
    if (span == m_span)
        return;
    m_span = span;
    // Lines the first day shown up with the new span, around the current day. The selection stays
    // and no signal is sent; the size hints change with the span, hence updateGeometry().
    show_date(m_current);
    updateGeometry();
}

void CalendarView::show_date(const QDate& date) {
    if (!date.isValid())
        return;
    // m_first is the first of a month, which the geometry below relies on: 2025-08-17 gives
    // 2025-01-01 in the year view and 2025-08-01 in the month view.
    m_first = m_span == Span::Year ? QDate(date.year(), 1, 1) : QDate(date.year(), date.month(), 1);
    update();
}

QDate CalendarView::last_shown() const {
    return m_first.addMonths(months_shown()).addDays(-1);
}

void CalendarView::select(const QDate& anchor, const QDate& current) {
    if (!anchor.isValid() || !current.isValid())
        return;
    m_anchor = anchor;
    m_current = current;
    // Only the current day is brought into sight; the anchor may stay outside, as when a range is
    // extended over several months.
    if (current < m_first || current > last_shown())
        show_date(current);
    update();
    Q_EMIT selection_changed(selection_first(), selection_last());
}

void CalendarView::move_current(const QDate& to, bool extend) {
    if (!to.isValid())
        return;
    // Extending keeps the anchor: from the 10th, Shift+Right twice selects the 10th to the 12th.
    // Without it both ends move to the new day.
    select(extend ? m_anchor : to, to);
}

// ---- geometry ----

CalendarView::Grid CalendarView::grid() const {
    // The cell is the largest whole number of pixels that fits both ways. Twelve months, four
    // across, take 29.5 by 25 cells, so 900 by 700 pixels allow 30 and 27, and 27 is taken. It is
    // at least 1, since date_at() divides by it. What is left over centres the block.
    const int across = months_across(m_span);
    const int down = months_shown() / across;
    // Half a cell between months, in both directions.
    const double units_wide = across * kWeekLength + (across - 1) * 0.5;
    const double units_high = down * kRowsPerMonth + (down - 1) * 0.5;
    const int cell = std::max(
        1, static_cast<int>(std::min((width() - 2 * kMargin) / units_wide, (height() - 2 * kMargin) / units_high)));
    const int gap = cell / 2;
    const QSize month(kWeekLength * cell, kRowsPerMonth * cell);
    const QSize whole(across * month.width() + (across - 1) * gap, down * month.height() + (down - 1) * gap);
    return Grid{across, cell, month, QPoint((width() - whole.width()) / 2, (height() - whole.height()) / 2)};
}

QRect CalendarView::month_rect(const Grid& g, int month_index) const {
    const int gap = g.cell / 2;
    // Months fill row by row: with four columns, index 5 is column 1, row 1, so June stands below
    // February.
    const int col = month_index % g.columns;
    const int row = month_index / g.columns;
    return QRect(g.origin + QPoint(col * (g.month.width() + gap), row * (g.month.height() + gap)), g.month);
}

QRect CalendarView::cell_rect(const QDate& date) const {
    if (!date.isValid() || date < m_first || date > last_shown())
        return {};
    const Grid g = grid();
    const int index = (date.year() - m_first.year()) * 12 + date.month() - m_first.month();
    const QRect month = month_rect(g, index);
    // The 2 skips the rows of the month's name and the weekdays.
    return QRect(month.left() + column_of(date) * g.cell, month.top() + (2 + week_row_of(date)) * g.cell, g.cell,
                 g.cell);
}

// The reverse of cell_rect(). Margins, gaps, headings and empty cells give an invalid date, which
// callers must check for.
QDate CalendarView::date_at(const QPoint& point) const {
    const Grid g = grid();
    for (int index = 0; index < months_shown(); ++index) {
        const QRect month = month_rect(g, index);
        if (!month.contains(point))
            continue;
        const int col = (point.x() - month.left()) / g.cell;
        const int row = (point.y() - month.top()) / g.cell - 2;
        if (row < 0 || col < 0 || col >= kWeekLength)
            return {};
        const QDate first = m_first.addMonths(index);
        // The first cell can lie before the 1st: in August 2026 it works out as 27 July, which the
        // month check then rejects.
        const QDate d = first.addDays(row * kWeekLength + col - column_of(first));
        return d.month() == first.month() ? d : QDate();
    }
    return {};
}

// The reverse of grid(): a 22-pixel cell in the year view asks for 661 by 562 pixels, margins
// included.
QSize CalendarView::size_for(int cell) const {
    const int across = months_across(m_span);
    const int down = months_shown() / across;
    return QSize(static_cast<int>((across * kWeekLength + (across - 1) * 0.5) * cell) + 2 * kMargin,
                 static_cast<int>((down * kRowsPerMonth + (down - 1) * 0.5) * cell) + 2 * kMargin);
}

QSize CalendarView::sizeHint() const {
    return size_for(kPreferredCell);
}

QSize CalendarView::minimumSizeHint() const {
    return size_for(kSmallestCell);
}

// ---- drawing ----

void CalendarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const Grid g = grid();
    for (int index = 0; index < months_shown(); ++index)
        paint_month(p, g, index);
}

void CalendarView::paint_month(QPainter& p, const Grid& g, int month_index) const {
    const QRect block = month_rect(g, month_index);
    const QDate first = m_first.addMonths(month_index);
    // The program speaks English in its windows: the month and day names do too, whatever the locale.
    const QLocale names = QLocale::c();
    QFont title_font = font();
    title_font.setBold(true);
    // The lower bounds keep the pixel size above zero when the cells become tiny.
    title_font.setPixelSize(std::max(8, g.cell * 11 / 20));
    p.setFont(title_font);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(block.left(), block.top(), block.width(), g.cell), Qt::AlignCenter,
               names.monthName(first.month()) + QLatin1Char(' ') + QString::number(first.year()));

    QFont day_font = font();
    day_font.setPixelSize(std::max(7, g.cell / 2));
    p.setFont(day_font);
    for (int d = 1; d <= kWeekLength; ++d)
        p.drawText(QRect(block.left() + (d - 1) * g.cell, block.top() + g.cell, g.cell, g.cell), Qt::AlignCenter,
                   names.dayName(d, QLocale::ShortFormat).left(2));

    const QDate today = QDate::currentDate();
    const QColor grid_line(0xb0, 0xb0, 0xb0);
    // Taken from the active palette group, so the frame keeps its colour when the window is
    // inactive.
    const QColor selected = palette().color(QPalette::Active, QPalette::Highlight).darker(140);
    for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
        const QRect cell = cell_rect(d);
        // Asked for each day on each repaint, so the callback should be quick. Without one, all
        // days count as programme 0.
        p.fillRect(cell, colour_of(m_programme_of ? m_programme_of(d) : 0));
        p.setPen(grid_line);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        QFont f = day_font;
        f.setBold(d == today);
        f.setUnderline(d == today);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(cell, Qt::AlignCenter, QString::number(d.day()));
        if (d >= selection_first() && d <= selection_last()) {
            // A frame, not a fill: the programme's colour stays visible under the selection.
            p.setPen(QPen(selected, 2));
            p.drawRect(cell.adjusted(1, 1, -2, -2));
        }
        // Marks the day from which the arrow keys move, and only while they would reach this
        // widget.
        if (d == m_current && hasFocus()) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(cell.adjusted(3, 3, -4, -4));
        }
    }
}

// ---- keyboard and mouse ----

void CalendarView::keyPressEvent(QKeyEvent* event) {
    using Step = QDate (*)(const QDate&);
    // Month steps are shortened by Qt where needed: Page Down on 31 January goes to the last day
    // of February.
    static const std::pair<int, Step> kMoves[] = {
        {Qt::Key_Left, [](const QDate& c) { return c.addDays(-1); }},
        {Qt::Key_Right, [](const QDate& c) { return c.addDays(1); }},
        {Qt::Key_Up, [](const QDate& c) { return c.addDays(-kWeekLength); }},
        {Qt::Key_Down, [](const QDate& c) { return c.addDays(kWeekLength); }},
        {Qt::Key_PageUp, [](const QDate& c) { return c.addMonths(-1); }},
        {Qt::Key_PageDown, [](const QDate& c) { return c.addMonths(1); }},
        {Qt::Key_Home, [](const QDate& c) { return QDate(c.year(), c.month(), 1); }},
        {Qt::Key_End, [](const QDate& c) { return QDate(c.year(), c.month(), c.daysInMonth()); }},
    };
    for (const auto& [key, step] : kMoves) {
        if (event->key() == key) {
            move_current(step(m_current), event->modifiers() & Qt::ShiftModifier);
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT activated(m_current);
        // Accepted, so that Enter does not travel on to the dialog. Keys not handled here go to
        // the base class, which lets Escape reach it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CalendarView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QDate d = date_at(event->position().toPoint());
    if (!d.isValid())
        return;
    // A drag starts only on a day; a press on a gap or heading leaves the selection alone.
    m_dragging = true;
    move_current(d, event->modifiers() & Qt::ShiftModifier);
}

void CalendarView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        m_dragging = false;
        return;
    }
    const QDate d = date_at(event->position().toPoint());
    // Acts only when the pointer reaches another day, so selection_changed is not sent for each
    // small movement.
    if (d.isValid() && d != m_current)
        move_current(d, true);
}

void CalendarView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QDate d = date_at(event->position().toPoint());
    // The first press of the double click has already selected the day, so a receiver that reads
    // the selection finds it there.
    if (event->button() == Qt::LeftButton && d.isValid())
        Q_EMIT activated(d);
}

bool CalendarView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QDate d = date_at(help->pos());
        // The cell's rectangle makes Qt hide the tip once the pointer leaves that day.
        if (d.isValid() && m_describe)
            QToolTip::showText(help->globalPos(), m_describe(d), this, cell_rect(d));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
