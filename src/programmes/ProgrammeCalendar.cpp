/*
 * Joins the calendar file to the programmes of the library: it finds the programme and file a date
 * uses, and rewrites the calendar under the library's lock. The reading functions take no lock and
 * see the library as it is at that moment. Writing goes through change_calendar, which import_ics
 * uses as well, so the check of programme names sits in one place.
 */
#include "programmes/ProgrammeCalendar.h"

#include "programmes/AtomicFile.h"
#include "programmes/IcsImport.h"
#include "programmes/LibraryLock.h"
#include "programmes/ProgrammeNames.h"

#include <set>

namespace {} // namespace

Calendar load_calendar(const ProgrammeLibrary& library) {
    return Calendar::load(library.calendar_path());
}

std::vector<CalendarProblem> calendar_name_problems(const Calendar& calendar, const ProgrammeLibrary& library) {
    const auto programmes = library.list();
    std::vector<CalendarProblem> problems;
    for (const auto& e : calendar.exceptions()) {
        bool known = false;
        for (const auto& p : programmes)
            known = known || same_programme_name(p.name, e.programme);
        if (!known)
            problems.push_back({e.line, "unknown programme \"" + e.programme + "\""});
    }
    return problems;
}

ResolvedDay resolve_day(const Calendar& calendar, const ProgrammeLibrary& library, const QDate& date) {
    ResolvedDay resolved{calendar.resolve(date), {}, {}, {}};
    if (!resolved.day.exception()) {
        resolved.programme = library.working_name();
        resolved.path = library.working_path();
        return resolved;
    }
    resolved.programme = resolved.day.programme;
    // find ignores letter case, but programme keeps the calendar's spelling: with "easter" in the
    // calendar and a programme "Easter", programme is "easter" and path is the file of "Easter".
    if (const auto p = library.find(resolved.day.programme))
        resolved.path = p->path;
    else
        resolved.problem = "the calendar names the unknown programme \"" + resolved.day.programme + "\"";
    return resolved;
}

Calendar change_calendar(const ProgrammeLibrary& library, const std::function<void(Calendar&)>& change) {
    // Held until the function returns. It shuts out a second LibraryLock of the same program too,
    // so a change that called the library's create, rename or remove would wait out the 5 s and
    // get Busy.
    LibraryLock lock(parent_directory(library.working_path()));
    Calendar calendar = load_calendar(library);
    std::set<std::string> before;
    for (const auto& e : calendar.exceptions())
        before.insert(e.programme);
    change(calendar);

    // A name the change brings in must be a programme's, written as the programme writes it; one
    // that was there before may stay, so that a calendar naming a lost programme can be mended.
    const auto programmes = library.list();
    Calendar written;
    for (const auto& e : calendar.exceptions()) {
        // A match takes the library's spelling, so "easter" is written as "Easter". Without a
        // match the name stays as it is, and passes only if before holds it byte for byte.
        std::string name = e.programme;
        bool known = false;
        for (const auto& p : programmes)
            if (same_programme_name(p.name, e.programme)) {
                name = p.name;
                known = true;
            }
        if (!known && !before.count(e.programme))
            throw ProgrammeError(ProgrammeError::Kind::UnknownProgramme,
                                 "there is no programme \"" + e.programme + "\"");
        written.add(e.first, e.last, name, e.note);
    }
    written.save(library.calendar_path());
    return written;
}

std::vector<CalendarException> import_ics(const ProgrammeLibrary& library, const std::string& ics_path,
                                          const std::string& programme, const QDate& today) {
    const auto target = library.find(programme);
    if (!target)
        throw ProgrammeError(ProgrammeError::Kind::UnknownProgramme, "there is no programme \"" + programme + "\"");
    // Read before the lock is taken, so a file that cannot be imported leaves the calendar
    // untouched and keeps no other program waiting.
    const auto added = read_ics_file(ics_path, target->name, today, today.addYears(1));
    change_calendar(library, [&](Calendar& calendar) {
        for (const auto& e : added)
            calendar.add(e.first, e.last, e.programme, e.note);
    });
    return added;
}
