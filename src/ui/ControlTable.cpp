/*
 * Builds a window's child widgets from table rows: make creates the widget for a row's kind, and
 * make_controls scales the row's place from dialog units to pixels and enters the widget in the id
 * map unless its id is 0. The parent's font is measured on each call, so it has to be set before
 * the tables are made. The parent owns the widgets; the map only points at them.
 */
#include "ui/ControlTable.h"

#include "ui/TypedTimeEdit.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

#include <algorithm>

namespace {

QWidget* make(QWidget& parent, const ControlRow& row) {
    const QString caption = QString::fromUtf8(row.caption ? row.caption : "");
    switch (row.kind) {
    case ControlKind::Button: {
        auto* b = new QPushButton(caption, &parent);
        if (row.flags & kNoAutoDefault)
            b->setAutoDefault(false);
        if (row.flags & kExclusive) {
            b->setCheckable(true);
            b->setAutoExclusive(true);
            b->setAutoDefault(false);
        }
        if (row.flags & kDefault)
            b->setDefault(true);
        return b;
    }
    case ControlKind::Label: {
        auto* l = new QLabel(caption, &parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    }
    case ControlKind::Group:
        return new QGroupBox(caption, &parent);
    case ControlKind::TimePicker:
        return new TypedTimeEdit(QTime(0, 0, 0), &parent);
    case ControlKind::DropDown:
        return new QComboBox(&parent);
    }
    return nullptr;
}

} // namespace

// With a line of 16 pixels the closed box is 25 high; a height of 86 in r then leaves 61, room for
// 3 entries. At least one entry stays visible, however small r is.
void place_drop_down(QWidget& box, QRect r, int line) {
    const int closed = line + 9;
    box.setGeometry(r.x(), r.y(), r.width(), closed);
    if (auto* list = qobject_cast<QComboBox*>(&box))
        list->setMaxVisibleItems(std::max(1, (r.height() - closed) / std::max(1, line)));
}

void make_controls(const ControlPlace& place, std::span<const ControlRow> rows) {
    const int line = QFontMetrics(place.parent.font()).height();
    for (const ControlRow& row : rows) {
        QWidget* w = make(place.parent, row);
        const QRect r = place.units.rect(row.x, row.y, row.width, row.height);
        if (row.kind == ControlKind::DropDown)
            place_drop_down(*w, r, line);
        else
            w->setGeometry(r);
        if (row.id != 0)
            register_control(place.ids, row.id, w);
        if (row.flags & kBelow)
            w->lower();
        // An explicit hide also keeps the control hidden when the parent is shown later.
        if (row.flags & kHidden)
            w->hide();
    }
}
