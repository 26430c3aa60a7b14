#pragma once
// The file handling shared by the upload record and its index: descriptors that close themselves,
// whole writes and reads, and errors that name the file.
// Threading: free functions on the caller's own descriptors.

#include <string>

// Closes the descriptor (and so drops its lock) on every way out.
class RecordFd {
public:
    explicit RecordFd(int fd) : m_fd(fd) {}
    ~RecordFd();
    RecordFd(const RecordFd&) = delete;
    RecordFd& operator=(const RecordFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens a file of the record (flags as for open(2); O_CLOEXEC is added) without ever waiting: a
// FIFO or device put in its place would block the open or the first read for good. Such a file
// is closed again and -1 returned with errno EINVAL (which open(2) gives for nothing else here).
int open_record_file(const std::string& path, int flags, unsigned mode = 0);
// "<path>: <what>: <strerror(errno)>", or "<path>: <what>: not a regular file" for EINVAL.
std::string record_errno_text(const std::string& path, const char* what);
bool write_all(int fd, const std::string& text);
// The whole file from its first byte; false (errno set) when it could not be read.
bool read_all(int fd, std::string& text);
