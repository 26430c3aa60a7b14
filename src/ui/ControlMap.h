#pragma once
// The controls of a window by their control ids, so that tests and the key handling can reach each
// one by id; the windows' own code holds typed pointers to them.
// Threading: interface thread only.

#include <QWidget>

#include <map>

using ControlMap = std::map<int, QWidget*>;

// Records the control under its id and names it after the id ("ctl1042").
inline void register_control(ControlMap& controls, int id, QWidget* widget) {
    widget->setProperty("controlId", id);
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    controls[id] = widget;
}

inline QWidget* find_control(const ControlMap& controls, int id) {
    const auto it = controls.find(id);
    return it == controls.end() ? nullptr : it->second;
}
