/*
 * Makes a CStateButton under the given parent and names it by id: 1011 gives "zone1011".
 */
#include "ui/ZoneButtonFactory.h"

#include "ui/StateButton.h"

QAbstractButton* create_zone_button(QWidget* parent, int id, const QString& text) {
    auto* button = new CStateButton(text, parent);
    button->setObjectName(QStringLiteral("zone%1").arg(id));
    return button;
}
