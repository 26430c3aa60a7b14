/*
 * Labels a week sheet with what the calendar runs on each date. label_calendar_week sets the dates
 * first, so a calendar or library that fails to load still leaves them in place. Its result is the
 * error text, empty on success.
 */
#include "week/WeekCalendar.h"

#include "programmes/ProgrammeCalendar.h"
#include "programmes/ProgrammeNames.h"

#include <vector>

QDate monday_of(const QDate& date) {
    // Qt counts Monday as 1 and Sunday as 7: a Sunday goes back six days, a Monday stays.
    return date.addDays(1 - date.dayOfWeek());
}

std::string calendar_text(const std::string& programme, const std::string& note) {
    return note.empty() ? programme : programme + " (" + note + ")";
}

std::string label_calendar_week(WeekSheet& sheet, const QDate& monday, const ProgrammeLibrary& library) {
    label_week(sheet, monday);
    Calendar calendar;
    std::vector<Programme> programmes;
    try {
        calendar = load_calendar(library);
        programmes = library.list();
    } catch (const ProgrammeError& e) {
        for (WeekDay& day : sheet.days) {
            day.calendar = "the calendar cannot be read";
            day.other_programme = true;
        }
        return e.what();
    }
    // A site that keeps no programmes and no calendar sees the dates alone, as before.
    if (calendar.empty() && programmes.size() <= 1)
        return {};
    const std::vector<CalendarDay> dates = calendar.resolve_range(monday, monday.addDays(6));
    for (std::size_t d = 0; d < sheet.days.size() && d < dates.size(); ++d) {
        WeekDay& day = sheet.days[d];
        std::string name = dates[d].exception() ? dates[d].programme : library.working_name();
        // A date without an exception runs the working programme, so only a name from an exception
        // must be found in the library.
        bool known = !dates[d].exception();
        // The library's own spelling of the name the calendar gives.
        for (const Programme& p : programmes)
            if (dates[d].exception() && same_programme_name(p.name, name)) {
                name = p.name;
                known = true;
            }
        day.calendar = calendar_text(name, dates[d].note);
        if (!known)
            day.calendar += " \u2013 no such programme";
        // A name the library lacks is marked even when it matches the sheet's.
        day.other_programme = !known || !same_programme_name(name, sheet.programme);
    }
    return {};
}
