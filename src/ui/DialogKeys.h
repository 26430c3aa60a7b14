#pragma once
// The keys the windows handle themselves.
// Threading: interface thread only.

#include <QKeyEvent>

// Return or Enter (main keyboard or keypad) without a modifier: the hidden default button's key.
inline bool is_plain_enter(const QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
