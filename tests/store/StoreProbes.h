#pragma once
// What the store's tests share: rows written and read straight through a connection, the file's
// bytes and the logs beside it, and a program killed at a chosen point.

#include "store/ScheduleDatabase.h"
#include "store/Statements.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline void add_task(ScheduleDatabase& db, const std::string& week, const std::string& steptitle,
                     const std::string& time, const std::string& remark = "") {
    const std::string none;
    db.execute(sql::kNewTask, {none, none, none, week, none, none, steptitle, none, none, none, none, none, none, none,
                               time, remark, none});
}

inline std::vector<std::string> column(ScheduleDatabase& db, std::string_view statement, std::vector<SqlValue> values,
                                       const char* field) {
    std::vector<std::string> out;
    for (Statement rs = db.select(statement, values); rs.step();)
        out.push_back(rs.text(field));
    return out;
}

inline QByteArray file_bytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs work in a child process and kills it (SIGKILL) once work has returned: a program killed at
// that very point. Whether the child was killed there.
inline bool killed_once_ready(const std::function<void()>& work) {
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        work();
        const char done = 1;
        (void)!::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool got_ready = child > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    if (child > 0)
        ::kill(child, SIGKILL);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && got_ready && WIFSIGNALED(status);
}

inline std::string select_integrity(ScheduleDatabase& db) {
    Statement st(db.handle(), "PRAGMA integrity_check");
    return st.step() ? std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))) : std::string();
}

// The logs SQLite may keep beside a database file that are there now.
inline QStringList logs_beside(const std::string& path) {
    QStringList found;
    for (const char* log : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(QString::fromStdString(path + log)))
            found << log;
    return found;
}
