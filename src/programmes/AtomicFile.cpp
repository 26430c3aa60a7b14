/*
 * Replaces a file by writing and syncing a temporary one beside it and renaming that over the
 * target, so a reader finds the old content or the new, not a mixture. The reader loads a file
 * whole, up to a size limit. A failed create, write, rename or read is thrown as ProgrammeError.
 */
#include "programmes/AtomicFile.h"

#include "programmes/ProgrammeError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw ProgrammeError(ProgrammeError::Kind::FileFailed, what + ": " + std::strerror(errno));
}

} // namespace

std::string parent_directory(const std::string& path) {
    const auto p = path.rfind('/');
    if (p == std::string::npos)
        return ".";
    // "/a" gives "/", where substr(0, 0) would be empty; "a/b" gives "a".
    return p == 0 ? "/" : path.substr(0, p);
}

void write_file_atomically(const std::string& path, const std::string& content) {
    std::error_code ec;
    std::string target = path;
    // A rename would replace the link itself, so the file behind it becomes the target; a dangling
    // link is replaced.
    if (std::filesystem::is_symlink(target, ec) && std::filesystem::exists(target, ec))
        target = std::filesystem::canonical(target, ec).string();
    const std::string dir = parent_directory(target);
    // Same directory as the target, because rename cannot cross file systems.
    std::string tmp = dir + "/.vestomark-write-XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        fail("cannot create a file in " + dir);
    // A file that is replaced keeps the permissions it had.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // Kept because close and unlink may overwrite errno before fail() reads it.
    const int write_errno = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = ok ? errno : write_errno;
        ::unlink(tmp.c_str());
        errno = err;
        fail("cannot write " + target);
    }
    // Syncing the directory makes the rename itself durable; by now the new file is in place, so
    // failure is ignored.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool read_whole_file(const std::string& path, std::string& content, std::size_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is an answer, not an error, and content stays untouched.
        if (errno == ENOENT)
            return false;
        fail("cannot read " + path);
    }
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            fail("cannot read " + path);
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        // Checked per chunk, so an oversized file is not loaded whole; exactly max_bytes still
        // passes.
        if (content.size() > max_bytes) {
            ::close(fd);
            throw ProgrammeError(ProgrammeError::Kind::FileFailed,
                                 "cannot read " + path + ": larger than " + std::to_string(max_bytes) + " bytes");
        }
    }
    ::close(fd);
    return true;
}
