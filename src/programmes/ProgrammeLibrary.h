#pragma once
// The programmes of a working schedule: the working schedule itself (VureVevuDAR.mdb), shown as
// "Normal week" unless its display name has been changed (kept in "<working file>.name" beside
// it), and one schedule database file per further programme in programmes/ beside it. The
// calendar (Calendar.h) is the file "calendar" in the same directory.
//
// Every change is atomic: a new programme is written whole under a temporary name and renamed in
// place; a rename is one rename(2) (plus the calendar's atomic rewrite when it names the
// programme). Changes hold the library's lock (LibraryLock.h), so two programs changing programmes
// or the calendar at once wait for each other as they wait for the schedule's write lock.
// New programmes are copied through the store's copy (ScheduleDatabase::export_copy), never byte
// for byte.
// Threading: a ProgrammeLibrary is used by one thread at a time; several may exist for one
// directory, in one or several programs.

#include "programmes/ProgrammeError.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kDefaultWorkingName = "Normal week";
inline constexpr const char* kCalendarFileName = "calendar";

struct Programme {
    std::string name;
    std::string path;     // the schedule database file
    bool working = false; // the working schedule (the programme the calendar falls back to)
};

class ProgrammeLibrary {
public:
    // working_path: the working schedule's file (the program directory's VureVevuDAR.mdb, or
    // what --db names). The password is the schedule database's.
    ProgrammeLibrary(std::string working_path, std::string password);

    const std::string& working_path() const { return m_working_path; }
    // "<dir of the working schedule>/programmes", "<dir>/calendar".
    std::string directory() const;
    std::string calendar_path() const;

    // The working schedule's display name: the content of its .name file, or "Normal week" when
    // there is none (or it does not hold a valid name).
    std::string working_name() const;

    // The working schedule first, then the other programmes sorted by name. A missing programmes/
    // is an empty library. Files there that no valid name derives are not programmes.
    std::vector<Programme> list() const;
    // The programme of that name (letter case ignored), or nothing.
    std::optional<Programme> find(const std::string& name) const;
    // find(name)'s file; throws ProgrammeError (UnknownProgramme) when there is none.
    std::string path_of(const std::string& name) const;

    // Why the file cannot be a programme: the check OPEN makes of a chosen file (the password,
    // the tables, the zone rows), or empty text when it can. The text is for the command line;
    // the window shows OPEN's own message for it.
    std::string file_problem(const std::string& path) const;

    // A new programme: a copy of `from` (whose file must pass file_problem), or, without `from`,
    // an empty schedule as vestomark-initdb makes it. Refuses an invalid name, a name already
    // used (letter case ignored), including the working schedule's. Returns the new programme.
    Programme create(const std::string& name, const std::optional<std::string>& from = std::nullopt);
    // Gives a programme a new name; the calendar's exceptions follow it. The working schedule's
    // new name is written to its .name file (its file never moves).
    void rename(const std::string& old_name, const std::string& new_name);
    // Deletes a programme's file. Refused for the working schedule and while the calendar names
    // the programme (the error says on which line).
    void remove(const std::string& name);

private:
    std::string m_working_path;
    std::string m_password;
};
