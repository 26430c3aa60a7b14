#include "ui/TypedTimeEdit.h"

#include "schedule/TypedTime.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>

namespace {

constexpr qsizetype kLongestTyped = 8; // "08:30:00"

bool is_time_character(const QString& text) {
    if (text.size() != 1)
        return false;
    const QChar c = text.front();
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(':') || c == QLatin1Char('.');
}

bool is_step_key(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

TypedTimeEdit::TypedTimeEdit(QTime time, QWidget* parent) : QTimeEdit(time, parent) {
    // A time set by the program or stepped ends a refusal: the field shows a time again.
    connect(this, &QTimeEdit::timeChanged, this, [this] {
        if (!m_typing)
            clear_refused();
    });
}

bool TypedTimeEdit::whole_field_selected() const {
    const QLineEdit* edit = lineEdit();
    return edit->hasSelectedText() && edit->selectedText() == edit->text();
}

void TypedTimeEdit::show_typed() {
    QLineEdit* edit = lineEdit();
    // Unheard by the picker, whose reading of the sections would put its time back at once.
    const QSignalBlocker blocker(edit);
    edit->setText(m_typed);
    edit->setCursorPosition(static_cast<int>(m_typed.size()));
}

void TypedTimeEdit::stop_typing() {
    m_typing = false;
    m_typed.clear();
    // The time the picker holds, in its own form.
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void TypedTimeEdit::set_refused(const QString& why) {
    if (!m_refused)
        m_tooltip = toolTip();
    m_refused = true;
    setStyleSheet(QStringLiteral("QTimeEdit { background: #ffb0b0; color: #800000; }"));
    setToolTip(why);
    if (isVisible())
        QToolTip::showText(mapToGlobal(rect().bottomLeft()), why, this);
}

void TypedTimeEdit::clear_refused() {
    if (!m_refused)
        return;
    m_refused = false;
    setStyleSheet(QString());
    setToolTip(m_tooltip);
    QToolTip::hideText();
}

bool TypedTimeEdit::commit_typing() {
    if (!m_typing)
        return true;
    std::string why;
    const bool with_seconds = displayFormat().contains(QLatin1String("ss"));
    const auto t = parse_typed_time(m_typed.toStdString(), with_seconds, &why);
    if (!t) {
        set_refused(QString::fromStdString(why));
        return false;
    }
    m_typing = false;
    m_typed.clear();
    clear_refused();
    const QTime time(t->hour, t->minute, t->second);
    if (this->time() == time)
        stop_typing();
    else
        setTime(time);
    return true;
}

void TypedTimeEdit::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const int key = event->key();
    if (m_typing) {
        if (plain && is_time_character(event->text())) {
            if (m_typed.size() < kLongestTyped)
                m_typed += event->text();
            show_typed();
        } else if (key == Qt::Key_Backspace) {
            m_typed.chop(1);
            show_typed();
        } else if (key == Qt::Key_Escape) {
            stop_typing();
            clear_refused();
            selectAll();
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter takes the typed time; it does not end the window as it does elsewhere.
            if (commit_typing())
                selectAll();
        } else if (is_step_key(key)) {
            if (commit_typing())
                QTimeEdit::keyPressEvent(event);
        } else {
            // Any other key ends the typing first.
            if (commit_typing())
                QTimeEdit::keyPressEvent(event);
            return;
        }
        event->accept();
        return;
    }
    // A digit typed with the whole field selected, or with the cursor merely placed in it (a click
    // into the field that had the focus already, where the picker's own typing takes no digit),
    // starts a time of its own. A section selected by a double click keeps the picker's typing.
    const bool cursor_only = !lineEdit()->hasSelectedText();
    if (plain && is_time_character(event->text()) && (whole_field_selected() || cursor_only)) {
        m_typing = true;
        m_typed = event->text();
        show_typed();
        event->accept();
        return;
    }
    if (is_step_key(key) && whole_field_selected())
        lineEdit()->setCursorPosition(m_step_cursor);
    QTimeEdit::keyPressEvent(event);
}

bool TypedTimeEdit::focusNextPrevChild(bool next) {
    if (!m_typing)
        return QTimeEdit::focusNextPrevChild(next);
    // Taken here or, refused, kept marked as the focus leaves.
    commit_typing();
    return QAbstractSpinBox::focusNextPrevChild(next);
}

void TypedTimeEdit::mousePressEvent(QMouseEvent* event) {
    // A click in the field ends the typing: the time is taken, or, refused, given up for the
    // time the picker holds, which the click then edits as ever.
    if (m_typing && !commit_typing()) {
        stop_typing();
        clear_refused();
    }
    QTimeEdit::mousePressEvent(event);
}

void TypedTimeEdit::focusInEvent(QFocusEvent* event) {
    QTimeEdit::focusInEvent(event);
    if (m_typing)
        return;
    // After a click has placed the cursor: the section under it is the one Up and Down step.
    QTimer::singleShot(0, this, [this] {
        if (!hasFocus() || m_typing)
            return;
        m_step_cursor = lineEdit()->cursorPosition();
        selectAll();
    });
}

void TypedTimeEdit::focusOutEvent(QFocusEvent* event) {
    if (m_typing && !commit_typing()) {
        // The refused text stays in the field, marked, until it is mended or given up: the
        // picker's own focus-out would put the old time back without a word.
        QWidget::focusOutEvent(event);
        return;
    }
    QTimeEdit::focusOutEvent(event);
}
