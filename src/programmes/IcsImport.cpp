#include "programmes/IcsImport.h"

#include "programmes/AtomicFile.h"
#include "programmes/ProgrammeCalendar.h"
#include "programmes/ProgrammeLibrary.h"

std::vector<CalendarException> ics_exceptions(const std::string&, const std::string&, const QDate&, const QDate&) {
    throw ProgrammeError(ProgrammeError::Kind::BadIcs, "not built yet");
}

std::vector<CalendarException> read_ics_file(const std::string& path, const std::string& programme, const QDate& from,
                                             const QDate& to) {
    std::string content;
    if (!read_whole_file(path, content, kMaxIcsFileBytes))
        throw ProgrammeError(ProgrammeError::Kind::FileFailed, "cannot read " + path + ": no such file");
    return ics_exceptions(content, programme, from, to);
}

std::vector<CalendarException> import_ics(const ProgrammeLibrary& library, const std::string& ics_path,
                                          const std::string& programme, const QDate& today) {
    const std::string name = library.find(programme) ? library.find(programme)->name : programme;
    if (!library.find(programme))
        throw ProgrammeError(ProgrammeError::Kind::UnknownProgramme, "there is no programme \"" + programme + "\"");
    const auto added = read_ics_file(ics_path, name, today, today.addYears(1));
    change_calendar(library, [&](Calendar& calendar) {
        for (const auto& e : added)
            calendar.add(e.first, e.last, e.programme, e.note);
    });
    return added;
}
