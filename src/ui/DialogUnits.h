#pragma once
// Dialog units to pixels. The windows' layouts are written in dialog units: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an eighth of its height.
// Threading: a value type; safe anywhere.

#include <QFont>
#include <QRect>

class DialogUnits {
public:
    // Base units of the font: average width of "A".."Z""a".."z" and the line height, in pixels.
    explicit DialogUnits(const QFont& font);
    DialogUnits(int base_x, int base_y) : m_base_x(base_x), m_base_y(base_y) {}

    int base_x() const { return m_base_x; }
    int base_y() const { return m_base_y; }
    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;

private:
    int m_base_x;
    int m_base_y;
};

// A font of the given point size on a display of dpi dots per inch, sized in whole pixels, as the
// windows' layouts expect.
QFont dialog_font(const QStringList& families, int point_size, int dpi);
