#pragma once
// The schedule database's files: the main window's connection at start-up, and the copies OPEN and
// SAVE make. Paths are raw file-system bytes throughout; the caller names every file.
// Threading: all functions are to be called from the interface thread.

#include "services/ConfigurationError.h"
#include "services/Services.h"
#include "store/ScheduleDatabase.h"

#include <string>

// Whether two paths name one file: the same text, or the same device and inode, or (when neither
// exists yet) the same path once links and dots are resolved.
bool is_same_file(const std::string& a, const std::string& b);

// ".mdb" appended unless the path already ends with exactly ".mdb".
std::string with_database_extension(const std::string& path);

// A path that comes back from a file dialog as a drive letter, a colon and two backslashes is
// used with one backslash. POSIX paths never have that shape and pass unchanged.
std::string single_root_separator(const std::string& path);

// The file a replacing write must go to: a symbolic link to an existing file is followed, so the
// file it points to is written and the link stays.
std::string resolve_write_target(const std::string& path);

// The main window's connection at start-up to its own database file. False, with db not
// connected, when the file cannot be opened (nothing is said: the loads that follow say it) or its
// zone values break the zone rules (zone_values_problem), which would show a zone closed while its
// bit is sent: that file is refused as OPEN refuses a file, with "can not open the file".
bool connect_main_database(ScheduleDatabase& db, const std::string& path, MessageService& messages);

enum class OpenOutcome {
    NotADatabase, // the chosen file was refused; nothing was touched, db stays connected
    CopyFailed,   // db was disconnected and the target left as it was
    Copied,       // db was disconnected and the target now holds the chosen database
};

// OPEN's copy of a chosen database file over the program's own database file (target). The
// chosen file must open with the password and hold the schedule's tables before anything changes.
// The chosen file being the target itself throws ConfigurationError with the refusal.
// After CopyFailed and Copied the caller reconnects db to the target.
OpenOutcome replace_database(ScheduleDatabase& db, const std::string& chosen, const std::string& target,
                             const std::string& password, MessageService& messages);

// SAVE's copy of the open database to a chosen path (".mdb" rule applied). Returns the path
// written, or an empty text when nothing was written (the message has been shown).
std::string save_database_copy(ScheduleDatabase& db, const std::string& chosen, const std::string& database_path,
                               MessageService& messages);
