#pragma once
// A zone button of the AREA box: a push button that draws itself in one of two states, closed
// (pink, black caption) or open (light green, blue caption, focus rectangle, dark frame). The state
// is only what the window sets: a click never flips it by itself, so the button cannot show a
// state other than its zone's.
// Threading: interface thread only.

#include <QPushButton>

class CStateButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kClosed = 1;
    static constexpr int kOpen = 3;

    explicit CStateButton(const QString& text, QWidget* parent = nullptr);

    int state() const { return m_state; }
    bool is_open() const { return m_state == kOpen; }
    // kClosed or kOpen (anything else is taken as kClosed); repaints when the state changes.
    void set_state(int state);

    // Colours of the two looks.
    static const QColor kClosedFill;
    static const QColor kOpenFill;
    static const QColor kClosedCaption;
    static const QColor kOpenCaption;
    static const QColor kFrameTopLeft;
    static const QColor kFrameBottomRight;
    // The focus rectangle of the open look lies this far inside the button on every side.
    static constexpr int kFocusInset = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_state = kClosed;
};
