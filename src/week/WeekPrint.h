#pragma once
// The week on paper and in pictures: every page of the week painter on a paged device (a printer
// or a PDF), a PDF file on A4 or Letter in landscape, and a picture of the whole week on one page.
// Threading: the thread of the QGuiApplication (fonts and paint devices are its).

#include "week/WeekSheet.h"

#include <QString>

#include <string>

class QPagedPaintDevice;

enum class Paper { A4, Letter };

// Whether path names the sheet's schedule file: the writers below refuse it, so that no output
// ever takes the schedule's place.
bool is_schedule_file(const WeekSheet& sheet, const QString& path);

// Paints every page; false when the device would not start painting (a file that cannot be
// written, a printer that went away).
bool print_week(const WeekSheet& sheet, QPagedPaintDevice& device);

// Writes the week as a PDF in landscape. False when the file could not be written (or is the
// schedule's).
bool write_week_pdf(const WeekSheet& sheet, const QString& path, Paper paper);

// Writes the week as a PNG picture, `width` pixels wide at 150 dots per inch and as tall as it
// takes to show every task on one page (at least the height of a landscape A4 page).
bool write_week_png(const WeekSheet& sheet, const QString& path, int width = 1754);
