#pragma once
// Small helpers for tests that look at schedule database files from outside: raw bytes, a marked
// task, and the remarks of every task.

#include "TestDb.h"
#include "store/ScheduleDatabase.h"
#include "store/Statements.h"

#include <QByteArray>
#include <QFile>

#include <string>
#include <vector>

inline QByteArray file_bytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool write_file(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A Monday task whose remark tells which file it came from.
inline void add_marked_task(ScheduleDatabase& db, const std::string& remark) {
    const std::string none;
    db.execute(sql::kNewTask, {none, none, none, std::string("0x01,"), none, none, std::string("1"), none, none, none,
                               none, none, none, none, std::string("08:00:00"), remark, none});
}

inline void add_marked_task(const std::string& path, const std::string& remark,
                            const std::string& password = kTestPassword) {
    ScheduleDatabase db(password);
    db.connect(path);
    add_marked_task(db, remark);
}

inline std::vector<std::string> task_remarks(ScheduleDatabase& db) {
    std::vector<std::string> out;
    for (Statement rs = db.select(sql::kAllTasksOrdered); rs.step();)
        out.push_back(rs.text("remark"));
    return out;
}

// The remarks of a file's tasks, read with the password; throws DatabaseError if it does not open.
inline std::vector<std::string> task_remarks(const std::string& path, const std::string& password = kTestPassword) {
    ScheduleDatabase db(password);
    db.connect(path);
    return task_remarks(db);
}
