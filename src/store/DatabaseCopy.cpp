// The copies OPEN and SAVE write: a consistent, keyed snapshot of an open database, made whole on
// disk before it replaces anything.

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

std::string parent_dir(const std::string& path) {
    const auto p = path.rfind('/');
    if (p == std::string::npos)
        return ".";
    return p == 0 ? "/" : path.substr(0, p);
}
} // namespace

void ScheduleDatabase::export_copy(const std::string& dest_path) {
    if (!m_db)
        raise("copy");
    const std::string dir = parent_dir(dest_path);
    std::string tmpl = dir + "/.vestomark-copy-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw DatabaseError("cannot create a file in " + dir);
    // mkstemp's 0600 stays: a copy is as private as the schedule it copies.
    ::close(fd);
    const std::string tmp = tmpl;
    bool attached = false;
    try {
        // The copy reads everything committed through the log as well; the file itself is made
        // complete too, as it is before anything else copies it.
        checkpoint();
        Statement attach(m_db, "ATTACH DATABASE ?1 AS vm_copy KEY ?2");
        attach.bind_all({tmp, m_password});
        attach.step();
        attached = true;
        // One statement: a consistent snapshot, encrypted with the same key.
        exec_plain(m_db, "SELECT sqlcipher_export('vm_copy')");
        exec_plain(m_db, "DETACH DATABASE vm_copy");
        attached = false;
        sync_path(tmp, O_RDONLY);
        if (::rename(tmp.c_str(), dest_path.c_str()) != 0)
            throw DatabaseError("cannot replace " + dest_path + ": " + std::strerror(errno));
        sync_path(dir, O_RDONLY);
    } catch (...) {
        if (attached)
            sqlite3_exec(m_db, "DETACH DATABASE vm_copy", nullptr, nullptr, nullptr);
        ::unlink(tmp.c_str());
        throw;
    }
}
