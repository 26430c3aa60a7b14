#pragma once
// The lock a program holds while it changes a library's programmes or calendar: an advisory
// flock(2) on the working schedule's directory, so nothing new appears in a site that never uses
// programmes. Waits for another holder up to the schedule's own busy wait (5 s), then throws
// ProgrammeError (Busy). Released when the object ends.
// Threading: one object per thread; the lock is per open file description, so two objects in one
// program exclude each other too.

#include <string>

inline constexpr int kLibraryLockWaitMs = 5000;

class LibraryLock {
public:
    explicit LibraryLock(const std::string& directory, int wait_ms = kLibraryLockWaitMs);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

private:
    int m_fd = -1;
};
