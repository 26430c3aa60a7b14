#include "ui/StateButton.h"

#include <QPainter>

const QColor CStateButton::kClosedFill(250, 180, 200);
const QColor CStateButton::kOpenFill(210, 255, 210);
const QColor CStateButton::kClosedCaption(0, 0, 0);
const QColor CStateButton::kOpenCaption(0, 0, 255);
const QColor CStateButton::kFrameTopLeft(51, 51, 51);
const QColor CStateButton::kFrameBottomRight(0, 0, 0);

namespace {

// One ring of an edge: the top and left lines in one colour, the bottom and right in another.
// r is inclusive of its last column and row; the bottom-right colour wins the two shared corners.
void draw_ring(QPainter& p, const QRect& r, const QColor& top_left, const QColor& bottom_right) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.setPen(top_left);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottom_right);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// A classic raised edge on all four sides: a raised outer ring (3-D light above and left,
// darkest shadow below and right) around a raised inner ring (highlight, shadow).
void draw_raised_edge(QPainter& p, const QRect& r, const QPalette& pal) {
    draw_ring(p, r, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
    draw_ring(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
}

// A dotted focus rectangle: every other pixel of the outline inverted, so it shows on any fill.
void draw_focus_rect(QPainter& p, const QRect& r) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(Qt::black);
    auto dot = [&](int x, int y) {
        if (((x - r.left()) + (y - r.top())) % 2 == 0)
            p.drawPoint(x, y);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        if (r.bottom() != r.top())
            dot(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        dot(r.left(), y);
        if (r.right() != r.left())
            dot(r.right(), y);
    }
    p.restore();
}

} // namespace

CStateButton::CStateButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // The button paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CStateButton::set_state(int state) {
    const int s = state == kOpen ? kOpen : kClosed;
    if (s == m_state)
        return;
    m_state = s;
    update();
}

void CStateButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect client = rect();
    const bool open = m_state == kOpen;

    p.fillRect(client, open ? kOpenFill : kClosedFill);
    if (open)
        draw_focus_rect(p, client.adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset));
    draw_raised_edge(p, client, palette());
    if (open)
        draw_ring(p, client, kFrameTopLeft, kFrameBottomRight);

    p.setPen(open ? kOpenCaption : kClosedCaption);
    p.setFont(font());
    p.drawText(QRect(0, 0, client.right() + 1, client.bottom() + 1),
               Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
