#pragma once
// The dated events of an iCalendar file (RFC 5545, as school holidays are published) as calendar
// exceptions for one programme, read through libical:
//   - an all-day event (DTSTART;VALUE=DATE) covers DTSTART to the day before DTEND (DTEND is
//     exclusive); without DTEND (and without DURATION) it covers DTSTART alone;
//   - a timed event covers the local dates it touches: the wall-clock dates in its TZID's zone,
//     the dates in this machine's zone for a UTC time, the dates as written for a floating time;
//     an end at midnight does not touch the day it begins;
//   - a recurring event (RRULE, EXDATE) gives its occurrences that touch from..to (the coming
//     year);
//   - the note is the event's SUMMARY (control characters dropped, cut to the note's length).
// Refused as a whole, with the line or UID that is wrong: a file that is not UTF-8 text, a line
// longer than 8192 bytes, a file larger than 4 MiB, no VCALENDAR, a malformed line or
// component, an event without a date, a date that does not exist, an end before its start, more
// than 1000 events, more than 5000 dates in all.
// Pure functions (libical keeps its own state per call); safe from any one thread at a time.

#include "programmes/Calendar.h"

#include <string>
#include <vector>

inline constexpr std::size_t kMaxIcsEvents = 1000;
inline constexpr std::size_t kMaxIcsDates = 5000;
inline constexpr std::size_t kMaxIcsLineBytes = 8192;
inline constexpr std::size_t kMaxIcsFileBytes = 4 * 1024 * 1024;

// The exceptions the file's events make (sorted by first date; they may overlap when events do:
// Calendar::add of each in order keeps the later one's note). Throws ProgrammeError (BadIcs).
std::vector<CalendarException> ics_exceptions(const std::string& content, const std::string& programme,
                                              const QDate& from, const QDate& to);

// Reads the file at path (ProgrammeError FileFailed when it cannot be read, BadIcs as above).
std::vector<CalendarException> read_ics_file(const std::string& path, const std::string& programme, const QDate& from,
                                             const QDate& to);

// The whole import: every event of the file becomes an exception of the library's calendar for
// the programme (which must exist), over the year from today, or none does. Returns the
// exceptions added.
class ProgrammeLibrary;
std::vector<CalendarException> import_ics(const ProgrammeLibrary& library, const std::string& ics_path,
                                          const std::string& programme, const QDate& today);
