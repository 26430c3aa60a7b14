#include "programmes/LibraryLock.h"

#include "programmes/ProgrammeError.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

LibraryLock::LibraryLock(const std::string& directory, int wait_ms) {
    m_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        throw ProgrammeError(ProgrammeError::Kind::FileFailed,
                             "cannot use the directory " + directory + ": " + std::strerror(errno));
    // flock has no timed wait; polling keeps the wait bounded, as SQLite's busy handler does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int err = errno;
            ::close(m_fd);
            throw ProgrammeError(ProgrammeError::Kind::FileFailed,
                                 "cannot lock the directory " + directory + ": " + std::strerror(err));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(m_fd);
            throw ProgrammeError(ProgrammeError::Kind::Busy,
                                 "the programmes are being changed by another program; try again");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

LibraryLock::~LibraryLock() {
    ::close(m_fd); // releases the lock
}

std::string programme_hold_path(const std::string& programme_path) {
    const std::size_t slash = programme_path.rfind('/');
    const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    return programme_path.substr(0, name_at) + "." + programme_path.substr(name_at) + ".lock";
}

namespace {

// Whether fd is still the file at path: a hold that ended may have removed the lock file between our
// open and our lock, and a lock on a file nobody finds by its name holds nothing.
bool still_at(int fd, const std::string& path) {
    struct stat by_fd {};
    struct stat by_name {};
    return ::fstat(fd, &by_fd) == 0 && ::stat(path.c_str(), &by_name) == 0 && by_fd.st_dev == by_name.st_dev &&
           by_fd.st_ino == by_name.st_ino;
}

} // namespace

ProgrammeHold::ProgrammeHold(const std::string& programme_path) : m_path(programme_hold_path(programme_path)) {
    for (;;) {
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return; // a folder nobody may write: nothing can be renamed or deleted there either
        if (::flock(m_fd, LOCK_SH) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        if (still_at(m_fd, m_path))
            return;
        ::close(m_fd);
    }
}

ProgrammeHold::~ProgrammeHold() {
    release();
}

void ProgrammeHold::release() {
    if (m_fd < 0)
        return;
    // The last holder takes its lock file along, so that holding leaves nothing behind.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && still_at(m_fd, m_path))
        ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

ProgrammeHold::ProgrammeHold(ProgrammeHold&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

ProgrammeHold& ProgrammeHold::operator=(ProgrammeHold&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

std::optional<ProgrammeHold> ProgrammeHold::exclusive(const std::string& programme_path) {
    ProgrammeHold hold;
    hold.m_path = programme_hold_path(programme_path);
    for (;;) {
        hold.m_fd = ::open(hold.m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (hold.m_fd < 0)
            return hold; // nobody holds it
        if (::flock(hold.m_fd, LOCK_EX | LOCK_NB) != 0)
            return std::nullopt;
        if (still_at(hold.m_fd, hold.m_path))
            return hold;
        ::close(hold.m_fd);
    }
}
