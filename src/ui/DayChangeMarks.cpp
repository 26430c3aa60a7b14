/*
 * Turns the recorded changes into the tooltips and markers of the day controls. make_day_markers
 * places empty labels, and show_day_changes fills the control and the label of the same index, so
 * both arrays must keep one order. DayChangeTooltips calls the same function from an event filter,
 * without markers, when a control is about to show its tooltip.
 */
#include "ui/DayChangeMarks.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// A round marker of that size, drawn at twice the size for sharp edges on scaled screens.
QPixmap marker(DayState state, int size) {
    if (state == DayState::Unchanged)
        return {};
    // At size 9 the pixmap has 18 by 18 device pixels, but the painter still works in 0 to 9: the
    // circle spans 1 to 8, which leaves room for the pen.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, size - 2, size - 2);
    if (state == DayState::Changed) {
        p.setPen(QPen(QColor(0x9a, 0x5b, 0x00), 1));
        p.setBrush(QColor(0xf0, 0xa0, 0x20));
    } else {
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.5));
        p.setBrush(Qt::NoBrush);
    }
    p.drawEllipse(r);
    return pixmap;
}

} // namespace

DayMarkers make_day_markers(const DayButtons& days, QWidget* parent) {
    DayMarkers markers{};
    for (std::size_t i = 0; i < days.size(); ++i) {
        const QRect box = days[i]->geometry();
        const int size = days[i]->fontMetrics().xHeight() + 3;
        markers[i] = new QLabel(parent);
        // QRect::bottom() is y + height - 1, so + 1 is the first row below the box: y 20 and
        // height 14 give 34.
        markers[i]->setGeometry(box.x() + 2, box.bottom() + 1, size, size);
    }
    return markers;
}

void show_day_changes(const DayButtons& days, const RecordedChanges& changes, const DayMarkers* markers,
                      const DayDueTexts* due) {
    for (std::size_t i = 0; i < days.size(); ++i) {
        const DayChange* change = i < changes.days.size() ? &changes.days[i] : nullptr;
        std::string text = !changes.record_problem.empty()
                               ? "the upload record cannot be read: " + changes.record_problem
                           : change ? change_text(*change)
                                    : std::string();
        // A record problem drops the due text too and, further down, clears the marker.
        if (due && !(*due)[i].empty() && changes.record_problem.empty())
            text = (*due)[i] + "\n" + text;
        days[i]->setToolTip(QString::fromStdString(text));
        if (!markers)
            continue;
        QLabel* mark = (*markers)[i];
        mark->setToolTip(days[i]->toolTip());
        mark->setPixmap(change && changes.record_problem.empty() ? marker(change->state, mark->width()) : QPixmap());
    }
}

DayChangeTooltips::DayChangeTooltips(const DayButtons& days, std::function<RecordedChanges()> read, QObject* parent)
    : QObject(parent), m_days(days), m_read(std::move(read)) {
    for (QAbstractButton* day : m_days)
        day->installEventFilter(this);
}

bool DayChangeTooltips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The filter runs before the control handles the event, so the tip then shown is already
        // the new one.
        const DayDueTexts due = m_read_due ? m_read_due() : DayDueTexts{};
        show_day_changes(m_days, m_read(), nullptr, &due);
    }
    return QObject::eventFilter(watched, event);
}
