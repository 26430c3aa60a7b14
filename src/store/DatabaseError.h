#pragma once
#include <stdexcept>
#include <string>

// What a user can do something about when the schedule store fails; Other for everything else
// (a rejected statement, a missing row), which only the caller's own message describes.
enum class DatabaseFault {
    Other,
    NoSuchFile,
    NotAScheduleFile, // another kind of file, a wrong password, or a directory, FIFO, device
    Busy,             // another program holds the schedule for longer than the busy wait
    ReadOnly,         // the file, its folder or its medium cannot be written
    DiskFull,
    InputOutput,
    ForeignLog, // a log beside the file that another program or an earlier run left
};

// Raised by every failed operation of the schedule store. Callers catch it and show their own
// fixed message, adding fault_text where it names a cause; the text is for developers and never
// holds the password.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& what, DatabaseFault fault = DatabaseFault::Other)
        : std::runtime_error(what), m_fault(fault) {}
    DatabaseFault fault() const { return m_fault; }

private:
    DatabaseFault m_fault;
};

// How long a connection waits for another program that holds the schedule, before it fails Busy.
inline constexpr int kBusyWaitMs = 5000;

// The cause as a user reads it ("the disk is full", ...), or empty text for Other.
std::string fault_text(DatabaseFault fault);

// The fault an SQLite result code stands for.
DatabaseFault fault_of_result(int sqlite_result);

// A fixed message with the cause of error added after it (after an empty line) where a user can
// act on it; the text alone otherwise.
std::string with_cause(const std::string& text, const DatabaseError& error);
