#include "ZoneButtonFactory.h"

#include <QPushButton>

QAbstractButton* create_zone_button(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("zone%1").arg(id));
    return button;
}
