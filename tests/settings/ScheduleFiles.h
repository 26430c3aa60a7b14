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
    auto& rs = db.query(sql::kAllTasks);
    rs.add_row();
    rs.put("week", "0x01,");
    rs.put("steptitle", "1");
    rs.put("PlayTime", "08:00:00");
    rs.put("remark", remark);
    rs.save_row();
    rs.release();
}

inline void add_marked_task(const std::string& path, const std::string& remark,
                            const std::string& password = kTestPassword) {
    ScheduleDatabase db(password);
    db.connect(path);
    add_marked_task(db, remark);
}

inline std::vector<std::string> task_remarks(ScheduleDatabase& db) {
    std::vector<std::string> out;
    auto& rs = db.query(sql::kAllTasksOrdered);
    for (; !rs.at_end(); rs.move_next())
        out.push_back(rs.get("remark"));
    rs.release();
    return out;
}

// The remarks of a file's tasks, read with the password; throws DatabaseError if it does not open.
inline std::vector<std::string> task_remarks(const std::string& path, const std::string& password = kTestPassword) {
    ScheduleDatabase db(password);
    db.connect(path);
    return task_remarks(db);
}
