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
// connected, when the file cannot be opened (one message names the file and the cause: the
// window's loads that follow find nothing and need not say it again) or its zone values break
// the zone rules (zone_values_problem), which would show a zone closed while its bit is sent:
// that file is refused as OPEN refuses a file, with "can not open the file".
bool connect_main_database(ScheduleDatabase& db, const std::string& path, MessageService& messages);

// Connects source to the file at path and proves it can become a schedule: it opens with the
// password, holds the schedule's tables and usable zone rows, and nothing the program does not
// know (triggers, views, other tables). Throws DatabaseError naming what is wrong.
void prove_schedule_file(ScheduleDatabase& source, const std::string& path);

// Brings the content of the schedule file chosen into the schedule file at schedule, safely
// against every other connection to it: through live when it is connected to that file, else
// through a connection of its own (ScheduleDatabase::bring_in), or, when schedule is no database
// of this password (missing, emptied, another kind), by a keyed copy renamed into place
// (ScheduleDatabase::export_copy). The chosen file is proved first (prove_schedule_file) and only
// read. Throws DatabaseError with the fault; on failure the schedule is as it was.
void bring_in_schedule_file(const std::string& chosen, const std::string& schedule, const std::string& password,
                            ScheduleDatabase* live = nullptr);

enum class OpenOutcome {
    NotADatabase, // the chosen file was refused; nothing was touched
    CopyFailed,   // the target was left as it was (the message names the cause)
    Copied,       // the target now holds the chosen database
};

// OPEN: the chosen database file's content brought into the program's own database file
// (target) through db, its connection, as bring_in_schedule_file does. The chosen file being the
// target itself throws ConfigurationError with the refusal. After CopyFailed and Copied the
// caller reconnects db to the target (a target that did not connect has been replaced).
OpenOutcome replace_database(ScheduleDatabase& db, const std::string& chosen, const std::string& target,
                             const std::string& password, MessageService& messages);

// SAVE's copy of the open database to a chosen path (".mdb" rule applied). Returns the path
// written, or an empty text when nothing was written (the message has been shown).
std::string save_database_copy(ScheduleDatabase& db, const std::string& chosen, const std::string& database_path,
                               MessageService& messages);
