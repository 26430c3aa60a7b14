// The copies OPEN and SAVE write: a consistent, keyed snapshot of an open database, brought into
// a database file through SQLite, or made whole on disk before it replaces another kind of file.

#include "store/FileChecks.h"
#include "store/ScheduleDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
void sync_path(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        throw DatabaseError("cannot open " + path + " to sync it");
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0 && flags != O_RDONLY)
        throw DatabaseError("cannot sync " + path);
}

DatabaseFault fault_of_errno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return DatabaseFault::NoSuchFile;
    case EISDIR:
        return DatabaseFault::NotAScheduleFile;
    case ENOSPC:
    case EDQUOT:
        return DatabaseFault::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return DatabaseFault::ReadOnly;
    default:
        return DatabaseFault::InputOutput;
    }
}
} // namespace

void ScheduleDatabase::bring_in(ScheduleDatabase& source) {
    if (!m_db || !source.m_db)
        raise("copy");
    if (m_read_only)
        throw DatabaseError("the database is read-only", DatabaseFault::ReadOnly);
    m_cache->clear(); // prepared statements would hold the old schema
    sqlite3_backup* backup = sqlite3_backup_init(m_db, "main", source.m_db, "main");
    if (!backup)
        raise("copy");
    // One step copies every page inside one write transaction of the destination; its busy
    // handler waits for other connections as a commit does.
    int rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = finished;
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw DatabaseError(std::string("cannot copy into the database: ") + sqlite3_errstr(rc), fault_of_result(rc));
}

void ScheduleDatabase::export_copy(const std::string& dest_path) {
    if (!m_db)
        raise("copy");
    ScheduleDatabase dest(m_password);
    try {
        dest.connect(dest_path);
    } catch (const DatabaseError& e) {
        // Only a file that is no database of this password is replaced; one that is busy, or
        // holds a log, is left to whoever has it.
        if (e.fault() != DatabaseFault::NoSuchFile && e.fault() != DatabaseFault::NotAScheduleFile)
            throw;
    }
    if (dest.connected()) {
        dest.bring_in(*this);
        return;
    }
    // A new file renamed under a log of the old one would take the log's pages when next opened.
    if (log_beside(dest_path))
        throw DatabaseError("a log lies beside " + dest_path, DatabaseFault::ForeignLog);
    const std::string dir = parent_folder(dest_path);
    std::string tmpl = dir + "/.vestomark-copy-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw DatabaseError("cannot create a file in " + dir + ": " + std::strerror(errno), fault_of_errno(errno));
    // mkstemp's 0600 stays: a copy is as private as the schedule it copies.
    ::close(fd);
    const std::string tmp = tmpl;
    try {
        // Keyed before the first page arrives: a copy is never written in plain text.
        {
            ScheduleDatabase copy(m_password);
            copy.connect_new(tmp);
            copy.bring_in(*this);
        }
        sync_path(tmp, O_RDONLY);
        if (::rename(tmp.c_str(), dest_path.c_str()) != 0)
            throw DatabaseError("cannot replace " + dest_path + ": " + std::strerror(errno), fault_of_errno(errno));
        sync_path(dir, O_RDONLY);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}
