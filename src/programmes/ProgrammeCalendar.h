#pragma once
// The calendar of a library, read and changed under the library's lock, and a date's programme
// with its file: what the command line and the windows use, and what a due upload asks.
// Threading: as ProgrammeLibrary.

#include "programmes/Calendar.h"
#include "programmes/ProgrammeLibrary.h"

#include <functional>

// A date's programme as the library has it.
struct ResolvedDay {
    CalendarDay day;
    std::string programme; // the exception's programme, or the working schedule's name
    std::string path;      // its file; empty when the calendar names a programme that no longer exists
    std::string problem;   // why path is empty, e.g. "the calendar names the unknown programme \"X\""
};

// The library's calendar (Calendar::load of calendar_path()).
Calendar load_calendar(const ProgrammeLibrary& library);

// Why the calendar cannot serve the library: its lines that name no programme of the library
// (each "calendar line N: unknown programme \"X\""), or an empty list.
std::vector<CalendarProblem> calendar_name_problems(const Calendar& calendar, const ProgrammeLibrary& library);

// The date's programme and file.
ResolvedDay resolve_day(const Calendar& calendar, const ProgrammeLibrary& library, const QDate& date);

// Reads the calendar, lets change alter it, and writes it atomically, all under the library's
// lock, so that no other program's change between the read and the write is lost. change may
// throw (ProgrammeError): the file is then left as it was. Programme names change() adds must
// name programmes of the library (checked before writing: UnknownProgramme).
// Returns the calendar as written.
Calendar change_calendar(const ProgrammeLibrary& library, const std::function<void(Calendar&)>& change);
