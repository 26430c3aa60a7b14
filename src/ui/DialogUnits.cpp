#include "ui/DialogUnits.h"

#include <QFontMetrics>

namespace {
// a * b / c rounded half away from zero, for non-negative a and b and positive c.
int mul_div(int a, int b, int c) {
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
} // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    // The average of 52 letters, rounded to a whole pixel.
    m_base_x = (fm.horizontalAdvance(kAlphabet) / 26 + 1) / 2;
    m_base_y = fm.height();
}

int DialogUnits::x(int units) const {
    return mul_div(units, m_base_x, 4);
}
int DialogUnits::y(int units) const {
    return mul_div(units, m_base_y, 8);
}

QRect DialogUnits::rect(int x0, int y0, int width, int height) const {
    return QRect(x(x0), y(y0), x(width), y(height));
}

QFont dialog_font(const QStringList& families, int point_size, int dpi) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(mul_div(point_size, dpi, 72));
    return font;
}
