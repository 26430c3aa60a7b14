#pragma once
// A month or a year of days, each filled with the colour of the programme that runs on it, and a
// selected date or range of dates. The view knows programmes only as indexes: whoever shows it says
// which index a date has (0 is the normal programme) and which colour each index is drawn in.
// The keyboard works as in a date picker: arrows move by a day or a week, Page Up and Page Down by
// a month, Home and End to the ends of the month; with Shift held the selection grows from where
// it started. A drag with the mouse selects a range as well.
// Threading: interface thread only.

#include <QColor>
#include <QDate>
#include <QWidget>

#include <functional>
#include <vector>

class CalendarView : public QWidget {
    Q_OBJECT
public:
    enum class Span { Month, Year };
    // The programme index of a date; called only for the dates in sight.
    using ProgrammeOf = std::function<int(const QDate&)>;
    // The text shown when the pointer rests on a date.
    using Describe = std::function<QString(const QDate&)>;

    explicit CalendarView(QWidget* parent = nullptr);

    void set_programme_of(ProgrammeOf programme_of);
    void set_describe(Describe describe) { m_describe = std::move(describe); }
    // Colour i is programme i's; a programme without a colour of its own is drawn grey.
    void set_colours(std::vector<QColor> colours);
    QColor colour_of(int programme) const;
    // The days are drawn again, asking programme_of anew (after the calendar changed).
    void refresh() { update(); }

    Span span() const { return m_span; }
    void set_span(Span span);
    // Brings the month (Month) or the year (Year) of `date` into sight.
    void show_date(const QDate& date);
    QDate first_shown() const { return m_first; }
    QDate last_shown() const;

    // The selection always holds at least the current date; its ends in date order.
    QDate selection_first() const { return std::min(m_anchor, m_current); }
    QDate selection_last() const { return std::max(m_anchor, m_current); }
    QDate current_date() const { return m_current; }
    // Selects from `anchor` to `current` (either order) and brings `current` into sight.
    void select(const QDate& anchor, const QDate& current);

    // The date drawn under a point of the view, or a null date.
    QDate date_at(const QPoint& point) const;
    // Where a date is drawn; empty when it is not in sight.
    QRect cell_rect(const QDate& date) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A distinct light colour for each programme index, the normal programme's (0) white.
    static QColor default_colour(int programme);

Q_SIGNALS:
    void selection_changed(const QDate& first, const QDate& last);
    // Enter, or a double click, on the current date.
    void activated(const QDate& date);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Grid {
        int columns;   // months side by side
        int cell;      // a day's square, pixels
        QSize month;   // a month's block: a title line, the weekday line and six weeks
        QPoint origin; // the first month's top left corner
    };
    Grid grid() const;
    // The view's size when each day is a square of `cell` pixels.
    QSize size_for(int cell) const;
    int months_shown() const { return m_span == Span::Year ? 12 : 1; }
    QRect month_rect(const Grid& g, int month_index) const;
    void move_current(const QDate& to, bool extend);
    void paint_month(QPainter& p, const Grid& g, int month_index) const;

    Span m_span = Span::Year;
    QDate m_first;
    QDate m_anchor;
    QDate m_current;
    bool m_dragging = false;
    ProgrammeOf m_programme_of;
    Describe m_describe;
    std::vector<QColor> m_colours;
};
