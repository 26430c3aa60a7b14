#pragma once
// How the weekday controls show whether each day differs from what a device last received: a
// tooltip with the day's change text and, on the upload dialog, a marker under each day box's
// tick box (an amber dot for a changed day, a grey ring for a day never uploaded to the device,
// nothing for an unchanged one). The captions stay as they are: they name the days, and the day
// boxes have no room to spare for an icon.
// Threading: interface thread only.

#include "link/DayChanges.h"

#include <QObject>

#include <array>
#include <functional>
#include <string>

class QAbstractButton;
class QLabel;
class QWidget;

using DayButtons = std::array<QAbstractButton*, 7>;
using DayMarkers = std::array<QLabel*, 7>;

// The seven day controls of a window (push buttons, tick boxes) as buttons, Monday first.
template <class Button>
DayButtons as_day_buttons(const std::array<Button*, 7>& days) {
    DayButtons buttons{};
    for (std::size_t i = 0; i < days.size(); ++i)
        buttons[i] = days[i];
    return buttons;
}

// A marker for each control, on parent just under the control's left edge, empty until shown.
DayMarkers make_day_markers(const DayButtons& days, QWidget* parent);

// What the calendar makes due on each day's slot (DueNotes.h), Monday first; empty where nothing is.
using DayDueTexts = std::array<std::string, 7>;

// Sets the tooltips (and the markers, when given) of the seven controls, Monday first. A record
// problem takes the place of the change texts, so that an unreadable record is never taken for
// "never uploaded". A day's due text, when given, stands on the line before its change text.
void show_day_changes(const DayButtons& days, const RecordedChanges& changes, const DayMarkers* markers = nullptr,
                      const DayDueTexts* due = nullptr);

// Keeps the tooltips of the seven controls current: each time one of them is about to show its
// tooltip, the changes are read afresh from `read` and shown on all seven.
class DayChangeTooltips : public QObject {
    Q_OBJECT
public:
    DayChangeTooltips(const DayButtons& days, std::function<RecordedChanges()> read, QObject* parent);
    // The due texts are read afresh with the changes from then on.
    void set_due_texts(std::function<DayDueTexts()> read) { m_read_due = std::move(read); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DayButtons m_days;
    std::function<RecordedChanges()> m_read;
    std::function<DayDueTexts()> m_read_due;
};
