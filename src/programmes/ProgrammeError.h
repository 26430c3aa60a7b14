#pragma once
// Raised when a programme, the calendar or an imported calendar file cannot be used or changed.
// what() is a whole sentence for a person (it names the programme, the line or the event); kind()
// lets a caller choose its own text. Nothing has been changed when it is raised.

#include <stdexcept>
#include <string>

class ProgrammeError : public std::runtime_error {
public:
    enum class Kind {
        InvalidName,      // programme_name_problem
        UnknownProgramme, // no programme of that name
        NameTaken,        // a programme of that name exists
        InvalidFile,      // a programme's file fails OPEN's check
        InUse,            // the working schedule, or named by the calendar
        BadCalendar,      // the calendar file has bad lines
        BadIcs,           // an iCalendar file cannot be imported
        Busy,             // another program holds the library's lock longer than the wait
        FileFailed,       // reading or writing a file failed
    };
    ProgrammeError(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
