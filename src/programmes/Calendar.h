#pragma once
// The calendar: dated exceptions to the working schedule. Every date no exception names takes the
// working schedule (the normal programme); an exception names a single date or an inclusive range
// of dates, a programme and an optional note.
//
// The file "calendar" beside the working schedule holds one exception a line, UTF-8:
//   2027-03-15..2027-03-19<TAB>Exam week<TAB>Exams of the spring term
//   2027-12-24<TAB>Holiday
// Blank lines and lines starting with '#' are ignored (and not kept when the program writes the
// file). Dates are YYYY-MM-DD; a range's end may not be before its start; two lines may not
// share a date (the file says one programme per date, never which of two wins). A note is
// printable text of at most 200 characters.
// Held as exceptions sorted by date that never overlap: add() replaces what it covers.
// Threading: a Calendar is a value; use each from one thread at a time.

#include "programmes/ProgrammeError.h"

#include <QDate>

#include <optional>
#include <string>
#include <vector>

inline constexpr std::size_t kMaxNoteLength = 200;

struct CalendarException {
    QDate first;
    QDate last; // == first for a single date
    std::string programme;
    std::string note;
    int line = 0; // the line of the file it was read from; 0 when not read from a file

    bool operator==(const CalendarException& o) const {
        return first == o.first && last == o.last && programme == o.programme && note == o.note;
    }
};

struct CalendarProblem {
    int line; // 1-based line of the file
    std::string what;
};

// What the calendar says of one date.
struct CalendarDay {
    QDate date;
    std::string programme; // the exception's programme; empty for the normal programme
    std::string note;
    bool exception() const { return !programme.empty(); }
};

class Calendar {
public:
    // Reads a calendar file's text. The lines that are wrong are listed in problems (when given)
    // and left out; without problems, the first wrong lines throw ProgrammeError (BadCalendar),
    // whose text names each line and what is wrong with it.
    static Calendar parse(const std::string& text, std::vector<CalendarProblem>* problems = nullptr);
    // The file at path; a missing file is an empty calendar. Bad lines throw as parse does;
    // a file that cannot be read throws ProgrammeError (FileFailed).
    static Calendar load(const std::string& path);
    // The text of the file (a heading comment, then one line per exception in date order).
    std::string text() const;
    // Writes text() to path atomically: a temporary file in the same directory, synced, renamed
    // over path, the directory synced. Throws ProgrammeError (FileFailed); path is unchanged then.
    void save(const std::string& path) const;

    // Sorted by first date; never overlapping.
    const std::vector<CalendarException>& exceptions() const { return m_exceptions; }
    bool empty() const { return m_exceptions.empty(); }

    // Why the exception cannot be added (an invalid date, an end before the start, an invalid
    // programme name, a note too long or not printable), or empty text.
    static std::string exception_problem(const QDate& first, const QDate& last, const std::string& programme,
                                         const std::string& note);
    // Names first..last for the programme; the dates it covers leave the exceptions that named
    // them (a range is cut around them). Throws ProgrammeError (BadCalendar) for exception_problem.
    void add(const QDate& first, const QDate& last, const std::string& programme, const std::string& note = {});
    // The dates first..last go back to the normal programme. Returns whether any was named.
    bool remove(const QDate& first, const QDate& last);
    // Every exception naming the programme (letter case ignored) is renamed / removed.
    void rename_programme(const std::string& old_name, const std::string& new_name);
    // The first exception naming the programme (letter case ignored), or nothing.
    std::optional<CalendarException> naming(const std::string& programme) const;

    // What the calendar says of the date (a binary search).
    CalendarDay resolve(const QDate& date) const;
    // resolve() for every date from..to (empty when to is before from).
    std::vector<CalendarDay> resolve_range(const QDate& from, const QDate& to) const;

private:
    std::vector<CalendarException> m_exceptions;
};

// "YYYY-MM-DD", or "YYYY-MM-DD..YYYY-MM-DD" when last is another date.
std::string calendar_range_text(const QDate& first, const QDate& last);
// "YYYY-MM-DD" of a date that exists, else nothing.
std::optional<QDate> parse_calendar_date(const std::string& text);
// "DATE" or "DATE..DATE" (the end not before the start), else nothing.
std::optional<std::pair<QDate, QDate>> parse_calendar_range(const std::string& text);
