/*
 * Opens regular files only, and moves whole contents through descriptors despite short transfers
 * and interrupted calls. Failures come back as -1 or false with the reason in errno, which
 * record_errno_text must read before another call changes it.
 */
#include "link/RecordFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RecordFd::~RecordFd() {
    if (m_fd >= 0)
        ::close(m_fd);
}

int open_record_file(const std::string& path, int flags, unsigned mode) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close(), which may itself change errno.
        errno = EINVAL;
        return -1;
    }
    // A regular file never blocks; the flag goes so that nothing later depends on it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string record_errno_text(const std::string& path, const char* what) {
    return path + ": " + what + ": " + (errno == EINVAL ? "not a regular file" : std::strerror(errno));
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take only part of the text: if 10 of 30 bytes went, the next round sends 20
        // from offset 10.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(int fd, std::string& text) {
    text.clear();
    char buf[65536];
    for (;;) {
        // The length read so far is also the file offset, so reading starts at byte 0 wherever the
        // descriptor stands and leaves its position unmoved.
        const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buf, static_cast<std::size_t>(n));
    }
}
