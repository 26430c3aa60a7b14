#pragma once
// Helpers of the command line's tests on schedule databases: a task list cell as the program
// prints it, and the worked example added through the program.

#include "CliRun.h"
#include "Fakes.h"
#include "LinkTestSupport.h"
#include "TestDb.h"
#include "schedule/ScheduleEditor.h"
#include "store/ScheduleDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <set>
#include <sqlite3.h>

inline QString escaped(const std::string& cell) {
    QString out;
    for (const QChar c : qs(cell)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Wednesday of the worked example: three earlier tasks, then 14:30:05 on CD.
inline void add_worked_example(const Schedule& s) {
    for (const char* t : {"08:00:00", "09:00:00", "10:00:00"})
        s.ok({"add", "WED", "--time", t, "--media", "MP3"});
    const QString step = s.ok({"add", "wednesday", "--time", "14:30:05", "--media", "CD", "--mode", "ALL", "--track",
                               "12", "--zones", "3,9,17", "--power-on", "06:30", "--power-off", "22:00"});
    QCOMPARE(step, QString("4\n"));
}
