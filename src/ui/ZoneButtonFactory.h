#pragma once
// Makes the main window's zone buttons (ids 1011..1034, texts "1".."24"): CStateButtons, drawn closed
// until the window shows their zone open.
// Threading: interface thread only.

#include <QString>

class QAbstractButton;
class QWidget;

QAbstractButton* create_zone_button(QWidget* parent, int id, const QString& text);
