#pragma once
// The week of a date as the calendar has it: each day's date, the programme the calendar gives it
// with the note, and whether that is the programme the sheet shows. The sheet keeps the tasks of
// its own programme; the marks say where the dates run another.
// Threading: as the library (one thread at a time).

#include "programmes/ProgrammeLibrary.h"
#include "week/WeekSheet.h"

#include <QDate>

#include <string>

// The Monday of the week that holds date.
QDate monday_of(const QDate& date);

// "Holiday (Winter break)", or the name alone without a note.
std::string calendar_text(const std::string& programme, const std::string& note);

// Labels the sheet with the week of that Monday (label_week) and, once the site keeps programmes
// or a calendar, each day with its calendar programme from the library. A calendar that cannot be
// read leaves the dates, marks every day as not known, and returns why for the caller to tell;
// otherwise returns empty text.
std::string label_calendar_week(WeekSheet& sheet, const QDate& monday, const ProgrammeLibrary& library);
