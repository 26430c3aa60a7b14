#pragma once
// The lock a program holds while it changes a library's programmes or calendar: an advisory
// flock(2) on the working schedule's directory, so nothing new appears in a site that never uses
// programmes. Waits for another holder up to the schedule's own busy wait (5 s), then throws
// ProgrammeError (Busy). Released when the object ends.
// Threading: one object per thread; the lock is per open file description, so two objects in one
// program exclude each other too.

#include <optional>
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

// What a program holds while it edits a programme: a shared flock(2) on a small lock file of that
// programme's own beside it (".NAME.mdb.lock" in programmes/). Rename and delete take it
// exclusively without waiting and refuse while anybody holds it, so that no program is left editing a
// file nobody finds again. The lock is never on the schedule file itself: closing any descriptor of
// a database file would drop the locks SQLite holds on it in this process. Where the lock file
// cannot be made (a read-only folder, where nothing can be renamed or deleted either) the hold
// holds nothing. The last holder removes the lock file, so holding leaves nothing behind.
class ProgrammeHold {
public:
    ProgrammeHold() = default;
    explicit ProgrammeHold(const std::string& programme_path);
    ~ProgrammeHold();
    ProgrammeHold(ProgrammeHold&& other) noexcept;
    ProgrammeHold& operator=(ProgrammeHold&& other) noexcept;

    // The hold taken exclusively, without waiting, for a rename or a delete; nullopt while another
    // program holds the programme.
    static std::optional<ProgrammeHold> exclusive(const std::string& programme_path);

private:
    void release();

    int m_fd = -1;
    std::string m_path;
};

// The lock file of the programme at programme_path.
std::string programme_hold_path(const std::string& programme_path);
