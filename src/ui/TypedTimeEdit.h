#pragma once
// A time picker that also takes a time typed the ordinary way. Once it has the focus its whole
// field is selected; typing then replaces it ("0830", "830", "8:30", "08:30:00"), Enter, Tab or
// leaving the field takes the time, Escape gives the old one back, and Up and Down step the
// section that was under the cursor. A text that is no time is refused where it stands: the
// field keeps it, marked, with the reason in its tooltip, and the picker's time stays as it was
// until the text is mended or given up. With the cursor inside one section the picker works as
// QTimeEdit always has.
// Threading: interface thread only.

#include <QString>
#include <QTimeEdit>

class TypedTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit TypedTimeEdit(QTime time, QWidget* parent = nullptr);

    // Takes what is being typed. True when nothing is typed or it is a time (now the picker's);
    // false when it is refused (the field shows it marked).
    bool commit_typing();
    // Whether the field holds typed text that is no time.
    bool refused() const { return m_refused; }
    // The text being typed; empty when none is.
    const QString& typed() const { return m_typed; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Tab walks the picker's sections; after typing it leaves the field, as from a line edit.
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool whole_field_selected() const;
    void show_typed();
    void stop_typing();
    void set_refused(const QString& why);
    void clear_refused();

    QString m_typed;
    bool m_typing = false;
    bool m_refused = false;
    // Where the cursor stood when the field was selected whole: the section Up and Down step.
    int m_step_cursor = 0;
    QString m_tooltip;
};
