#include "programmes/LibraryLock.h"

#include "programmes/ProgrammeError.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
