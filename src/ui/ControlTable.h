#pragma once
// Windows' layouts as tables: each row one control, in creation order (which is the tab order and
// the stacking order), with its place in dialog units. Controls that need more than a row says
// are made by the window's own code between two tables.
// Threading: interface thread only.

#include "ui/ControlMap.h"
#include "ui/DialogUnits.h"

#include <span>

enum class ControlKind {
    Button,
    Label, // aligned top left, as the layouts place their texts
    Group,
    TimePicker, // starts at 00:00:00
    DropDown,   // the height is that of its open list
};

enum ControlFlag : unsigned {
    kHidden = 1u << 0,
    kDefault = 1u << 1,       // the window's default command
    kNoAutoDefault = 1u << 2, // Enter elsewhere in the window never presses it
    kExclusive = 1u << 3,     // checkable, one of its siblings checked at a time
    kBelow = 1u << 4,         // drawn under the controls it frames, so that it never takes their clicks
};

// `id` 0: a control nothing reaches by id, and left out of the control map.
struct ControlRow {
    int id;
    ControlKind kind;
    const char* caption;
    int x;
    int y;
    int width;
    int height;
    unsigned flags = 0;
};

struct ControlPlace {
    QWidget& parent;
    const DialogUnits& units;
    ControlMap& ids;
};

// Makes each row's control on the parent, in the rows' order, and registers those with an id.
void make_controls(const ControlPlace& place, std::span<const ControlRow> rows);

// A drop-down list closed to one line in a frame, as tall as a time picker beside it (`line` the
// font's line height), and open to the layout's height `r`.
void place_drop_down(QWidget& box, QRect r, int line);

template <class T>
T* control_of(const ControlMap& ids, int id) {
    return qobject_cast<T*>(find_control(ids, id));
}
