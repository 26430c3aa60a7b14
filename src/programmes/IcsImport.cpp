/*
 * Turns the events of an iCalendar text into calendar exceptions for one programme, or refuses the
 * whole text by throwing at the first thing wrong. The raw lines are checked first, which yields
 * line numbers for messages; libical then parses the same text into a tree. From that tree the
 * dates replaced by single-occurrence events are gathered before the events are walked, since a
 * replacement may stand ahead of its series. An event then gives one span of dates, or one for
 * each accepted occurrence of its rule. The total number of dates is limited across all events,
 * and the result is sorted by first date.
 */
#include "programmes/IcsImport.h"

#include "programmes/AtomicFile.h"
#include "programmes/ProgrammeNames.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <libical/ical.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

using Kind = ProgrammeError::Kind;

[[noreturn]] void refuse(const std::string& what) {
    throw ProgrammeError(Kind::BadIcs, what);
}

// What the file's own lines say before libical reads it: the checks that can name a line, and
// the line each top-level event begins on (libical keeps the file's order of components).
struct RawFile {
    // One entry for each VEVENT directly inside a VCALENDAR; ics_exceptions pairs entry i with the
    // i-th event libical returns.
    std::vector<int> event_lines;
};

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through untouched.
std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Splits at line feeds (a carriage return before one is dropped); the unfolded content lines
// keep the number of the line they start on.
RawFile check_raw(const std::string& content) {
    if (content.size() > kMaxIcsFileBytes)
        refuse("the file is larger than " + std::to_string(kMaxIcsFileBytes / (1024 * 1024)) + " MiB");
    std::vector<std::pair<int, std::string>> logical;
    std::size_t start = 0;
    int number = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        // The limit applies to a line as it stands in the file, before folded lines are joined.
        if (line.size() > kMaxIcsLineBytes)
            refuse("line " + std::to_string(number) + " is longer than " + std::to_string(kMaxIcsLineBytes) + " bytes");
        // A zero byte has to be refused here because libical gets the text as a C string, which
        // would end at that byte.
        if (line.find('\0') != std::string::npos || !is_utf8_text(line))
            refuse("line " + std::to_string(number) + " is not UTF-8 text");
        // A line that starts with a space or tab continues the one before, and just that one
        // character is dropped: "SUMMARY:Spring" followed by " break" becomes
        // "SUMMARY:Springbreak". Blank lines are skipped but still counted in number.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !logical.empty())
            logical.back().second += line.substr(1);
        else if (!line.empty())
            logical.push_back({number, line});
    }

    RawFile raw;
    std::vector<std::pair<std::string, int>> open;
    for (const auto& [line, text] : logical) {
        const auto colon = text.find(':');
        // The name ends at the first ';' or ':', so "DTSTART;VALUE=DATE:20270315" gives DTSTART.
        // If neither is there, the whole text is taken and the missing colon refuses the line
        // below.
        const auto name_end = std::min(colon, text.find(';'));
        const std::string name = upper(text.substr(0, name_end));
        const bool name_ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        });
        if (colon == std::string::npos || !name_ok)
            refuse("line " + std::to_string(line) + " is not an iCalendar line (NAME:VALUE)");
        const std::string value = upper(text.substr(colon + 1));
        // Applies whenever nothing is open, so after one calendar is closed only another
        // BEGIN:VCALENDAR may follow.
        if (open.empty() && !(name == "BEGIN" && value == "VCALENDAR"))
            refuse("line " + std::to_string(line) + ": an iCalendar file starts with BEGIN:VCALENDAR");
        if (name == "BEGIN") {
            // The outermost component can only be a VCALENDAR, so a depth of one means the event
            // lies directly in a calendar.
            if (value == "VEVENT" && open.size() == 1)
                raw.event_lines.push_back(line);
            open.push_back({value, line});
        } else if (name == "END") {
            // open is a stack of component names with their lines; an END must match the innermost
            // one.
            if (open.empty() || open.back().first != value)
                refuse("line " + std::to_string(line) + ": END:" + value + " does not close BEGIN:" +
                       (open.empty() ? std::string("(nothing)")
                                     : open.back().first + " of line " + std::to_string(open.back().second)));
            open.pop_back();
        }
    }
    if (!open.empty())
        refuse("line " + std::to_string(open.back().second) + ": BEGIN:" + open.back().first + " is never closed");
    if (logical.empty())
        refuse("the file is empty: an iCalendar file starts with BEGIN:VCALENDAR");
    if (raw.event_lines.size() > kMaxIcsEvents)
        refuse("the file has " + std::to_string(raw.event_lines.size()) + " events; at most " +
               std::to_string(kMaxIcsEvents) + " are imported at once");
    return raw;
}

// Lets a unique_ptr own the parsed tree, so that it is freed when refuse() throws partway through.
// The component pointers gathered from the tree are valid only while the root lives.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// A date as the event means it: a UTC time on this machine's calendar, any other time or date
// as it is written (a TZID time is its zone's wall clock).
std::optional<QDate> local_date(const icaltimetype& t) {
    // A null time has month and day zero, which QDate does not accept, so it gives nothing here.
    const QDate written(t.year, t.month, t.day);
    if (!written.isValid())
        return std::nullopt;
    if (t.is_date || !icaltime_is_utc(t))
        return written;
    // The date can shift: 23:30 UTC on 2027-03-15 is already 2027-03-16 on a machine one hour
    // ahead of UTC.
    return QDateTime(written, QTime(t.hour, t.minute, t.second), Qt::UTC).toLocalTime().date();
}

bool at_midnight(const icaltimetype& t) {
    return !t.is_date && t.hour == 0 && t.minute == 0 && t.second == 0;
}

std::string printable_note(const char* summary) {
    if (!summary)
        return {};
    QString note;
    // Length is counted in code points, as note_problem() in the calendar counts it, so the cut
    // note fits its limit. Characters that are not printable are dropped without a space in their
    // place.
    for (const uint c : QString::fromUtf8(summary).toUcs4())
        if (QChar::isPrint(c) && static_cast<std::size_t>(note.toUcs4().size()) < kMaxNoteLength)
            note += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    return note.trimmed().toStdString();
}

std::string date_text(const icaltimetype& t) {
    char buf[32];
    // Prints the raw numbers, because a QDate made from a date that does not exist would give
    // empty text in the message.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

struct EventContext {
    std::string who; // "the event at line N (UID x)"
};

// Both ends are included; a single day has first equal to last.
struct Span {
    QDate first;
    QDate last;
};

// The dates the event's first occurrence covers.
Span event_span(icalcomponent* event, const EventContext& ctx, icaltimetype& start) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        refuse(ctx.who + " has no date (DTSTART)");
    start = icalproperty_get_dtstart(dtstart);
    const auto first = local_date(start);
    if (icaltime_is_null_time(start) || !first)
        refuse(ctx.who + ": its DTSTART " + date_text(start) + " is not a date");

    icaltimetype end = icaltime_null_time();
    if (icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY))
        end = icalproperty_get_dtend(dtend);
    else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY))
        end = icaltime_add(start, icalproperty_get_duration(duration));
    if (icaltime_is_null_time(end))
        return {*first, *first};
    const auto end_date = local_date(end);
    if (!end_date)
        refuse(ctx.who + ": its end " + date_text(end) + " is not a date");
    // An all-day event's end is the day after its last; a timed event ending at midnight does not
    // touch the day that begins then.
    QDate last = *end_date;
    // An all-day event from 2027-03-15 with DTEND 2027-03-20 ends on 2027-03-19, and one timed
    // from 22:00 on 2027-03-15 to 00:00 on 2027-03-16 ends on 2027-03-15. The test against first
    // keeps an event whose end equals its start at one day, instead of moving its end before its
    // start.
    if ((end.is_date || at_midnight(end)) && last > *first)
        last = last.addDays(-1);
    if (last < *first)
        refuse(ctx.who + " ends before it starts");
    return {*first, last};
}

// The dates an occurrence starting at t covers, given the first occurrence's length in days.
Span occurrence_span(const icaltimetype& t, qint64 length) {
    const QDate first = *local_date(t);
    return {first, first.addDays(length)};
}

// Exclusions are held as dates without times, so one removes whatever occurrences of the event
// start on that date. An EXDATE that gives no valid date is passed over.
std::set<QDate> excluded_dates(icalcomponent* event) {
    std::set<QDate> dates;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
        if (const auto d = local_date(icalproperty_get_exdate(p)))
            dates.insert(*d);
    return dates;
}

// libical records a line it could not parse as an X-LICERROR property on the component. Empty text
// means there is none, so a property without text needs a stand-by message.
std::string first_error(icalcomponent* component) {
    icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
    if (!p)
        return {};
    const char* text = icalproperty_get_xlicerror(p);
    return text ? text : "a malformed line";
}

} // namespace

std::vector<CalendarException> ics_exceptions(const std::string& content, const std::string& programme,
                                              const QDate& from, const QDate& to) {
    const RawFile raw = check_raw(content);
    // libical would abort the program on an error otherwise; its errors are read from the
    // components it returns.
    icalerror_set_errors_are_fatal(0);
    const std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(content.c_str()));
    icalerror_clear_errno();
    if (!root)
        refuse("the file cannot be read as iCalendar");

    std::vector<icalcomponent*> calendars;
    // A single calendar comes back as the root itself; several come back as children of a wrapping
    // component, which the loop below covers.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT)
        calendars.push_back(root.get());
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
        calendars.push_back(c);
    if (calendars.empty())
        refuse("the file holds no VCALENDAR");

    std::vector<icalcomponent*> events;
    for (icalcomponent* cal : calendars) {
        if (const std::string why = first_error(cal); !why.empty())
            refuse("the file is malformed: " + why);
        for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
            events.push_back(e);
    }

    // Occurrences moved or cancelled by a RECURRENCE-ID event leave their master's series.
    std::map<std::string, std::set<QDate>> overridden;
    // Status is not looked at here, so a cancelled replacement still takes its original date out
    // of the series although the main loop then skips it. A weekly occurrence moved from
    // 2027-03-22 to 2027-03-23 is left out of the series on the 22nd, and the replacement event
    // supplies the 23rd.
    for (icalcomponent* e : events)
        if (icalproperty* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
            if (const char* uid = icalcomponent_get_uid(e))
                if (const auto d = local_date(icalproperty_get_recurrenceid(rid)))
                    overridden[uid].insert(*d);

    std::vector<CalendarException> found;
    std::size_t dates = 0;
    const auto keep = [&](const Span& span, const std::string& note, const EventContext& ctx) {
        // Adds 1 because both ends count: 2027-03-15..2027-03-19 is 4 days apart but 5 dates.
        // Dates shared by several events are counted for each of them.
        dates += static_cast<std::size_t>(span.first.daysTo(span.last) + 1);
        if (dates > kMaxIcsDates)
            refuse(ctx.who + " brings the dates to more than " + std::to_string(kMaxIcsDates) +
                   "; the file is too large to import at once");
        found.push_back({span.first, span.last, programme, note, 0});
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        icalcomponent* event = events[i];
        const char* uid = icalcomponent_get_uid(event);
        EventContext ctx;
        ctx.who = "the event" + (i < raw.event_lines.size() ? " at line " + std::to_string(raw.event_lines[i]) : "") +
                  (uid && *uid ? std::string(" (UID ") + uid + ")" : "");
        // Tested before the status, so a malformed event refuses the file even when it is
        // cancelled.
        if (const std::string why = first_error(event); !why.empty())
            refuse(ctx.who + " is malformed: " + why);
        if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED)
            continue;
        icaltimetype start{};
        const Span span = event_span(event, ctx, start);
        const std::string note = printable_note(icalcomponent_get_summary(event));
        icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
        // from and to are not applied to an event without a rule: it is kept whatever its dates.
        if (!rrule) {
            keep(span, note, ctx);
            continue;
        }
        const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
        if (rule.freq == ICAL_NO_RECURRENCE)
            refuse(ctx.who + ": its RRULE cannot be read");
        std::set<QDate> skipped = excluded_dates(event);
        if (uid && overridden.count(uid))
            skipped.insert(overridden[uid].begin(), overridden[uid].end());
        const qint64 length = span.first.daysTo(span.last);
        icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
        if (!it)
            refuse(ctx.who + ": its RRULE cannot be expanded");
        // A rule may repeat every second for ever: the walk ends past `to` or after a bounded
        // number of steps, whichever comes first.
        long steps = 0;
        // Occurrences come in ascending order, so the first one that starts after to ends the
        // walk. Steps spent on occurrences before from count towards the limit too.
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && steps < 1000000;
             t = icalrecur_iterator_next(it), ++steps) {
            const auto day = local_date(t);
            if (!day || *day > to)
                break;
            const Span occurrence = occurrence_span(t, length);
            // An occurrence that began before from but reaches it is kept whole, not cut: with
            // from on 2027-03-17, 2027-03-15..2027-03-19 stays as it is. Exclusions are matched
            // against the start day alone.
            if (occurrence.last < from || skipped.count(*day))
                continue;
            // keep() throws when there are too many dates, and the iterator is a raw pointer that
            // has to be freed before the exception leaves.
            try {
                keep(occurrence, note, ctx);
            } catch (...) {
                icalrecur_iterator_free(it);
                throw;
            }
        }
        icalrecur_iterator_free(it);
    }
    // Exceptions with the same first date stay in the order their events have in the file.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

std::vector<CalendarException> read_ics_file(const std::string& path, const std::string& programme, const QDate& from,
                                             const QDate& to) {
    std::string content;
    try {
        if (!read_whole_file(path, content, kMaxIcsFileBytes))
            throw ProgrammeError(Kind::FileFailed, "cannot read " + path + ": no such file");
    } catch (const ProgrammeError& e) {
        // A read failure that left more than the limit in content is reported as BadIcs with the
        // size message; other errors, the missing file above among them, go on unchanged.
        if (e.kind() == Kind::FileFailed && content.size() > kMaxIcsFileBytes)
            refuse("the file is larger than " + std::to_string(kMaxIcsFileBytes / (1024 * 1024)) + " MiB");
        throw;
    }
    return ics_exceptions(content, programme, from, to);
}
