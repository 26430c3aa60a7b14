#pragma once
// Helpers of the command line's upload tests: tasks added through the program, and the frames a
// controller simulator received in a session.

#include "CliRun.h"
#include "LinkTestSupport.h"

#include <QString>
#include <QStringList>

// count tasks on the day, one a minute from 08:00, on MP3 to zone 1.
inline void add_tasks(const Schedule& s, const QString& day, int count) {
    for (int i = 0; i < count; ++i)
        s.ok({"add", day, "--time", QString("08:%1:00").arg(i, 2, 10, QChar('0')), "--media", "MP3", "--zones", "1",
              "--power-on", "06:00", "--power-off", "22:00"});
}

// The frames a controller received from the session's first busy query on, as frames lists them.
inline QStringList session_frames(Controller& c) {
    QStringList received;
    bool started = false;
    for (const auto& f : c.frames()) {
        started = started || f.name == "busy query";
        if (started)
            received << qs(f.hex) + "\t" + qs(f.name);
    }
    return received;
}
