#pragma once
// The program's logging categories. Only warnings show by default; a technician turns on more
// with QT_LOGGING_RULES, e.g. QT_LOGGING_RULES="vestomark.link.debug=true" to see every frame
// with its write outcome, or "vestomark.*.debug=true" for everything. Messages go to standard
// error, which the journal keeps when the program runs under systemd.
//   vestomark.link    the serial line: opening, locking, closing, every frame written
//   vestomark.upload  upload sessions: days begun and ended, outcomes, the upload record
//   vestomark.store   schedule and programme files the programs open
//   vestomark.due     what is due on each device, and why
// Threading: the categories may be used from any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(log_link)
Q_DECLARE_LOGGING_CATEGORY(log_upload)
Q_DECLARE_LOGGING_CATEGORY(log_store)
Q_DECLARE_LOGGING_CATEGORY(log_due)
