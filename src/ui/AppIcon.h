#pragma once
// The application icon, drawn rather than shipped: a loudspeaker with sound waves.
// Threading: interface thread only (uses QPixmap).

#include <QIcon>

QIcon application_icon();
