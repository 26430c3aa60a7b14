/*
 * Paints one vector drawing separately at four pixel sizes and gathers the results in a single
 * icon, so small sizes are drawn rather than shrunk from a larger bitmap.
 */
#include "ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
QPixmap draw_icon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given on a 32 by 32 grid: at size 48 the factor is 1.5, so the 30-unit
    // square covers 45 pixels.
    p.scale(size / 32.0, size / 32.0);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6a, 0xa3));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);

    QPainterPath speaker;
    speaker.moveTo(6, 12.5);
    speaker.lineTo(10.5, 12.5);
    speaker.lineTo(16, 7.5);
    speaker.lineTo(16, 24.5);
    speaker.lineTo(10.5, 19.5);
    speaker.lineTo(6, 19.5);
    speaker.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(speaker);

    QPen wave(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, from three o'clock: this runs from -50 to
    // +50 degrees, opening to the right.
    p.drawArc(QRectF(14, 11, 8, 10), -50 * 16, 100 * 16);
    p.drawArc(QRectF(13, 7.5, 13, 17), -50 * 16, 100 * 16);
    return pixmap;
}
} // namespace

QIcon application_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(draw_icon(size));
    return icon;
}
