/*
 * Finds, makes, renames and deletes the schedule files that belong to a working schedule. No
 * listing is kept in memory: list() reads the directory and the .name file afresh each time, and
 * find() goes through list(). create, rename and remove take the library's lock before they look a
 * name up and keep it to their end, so two programs that both take it cannot act on the same stale
 * answer. rename and remove load the calendar before they touch a file, and ask for the
 * programme's own hold last, just before its file moves or goes.
 */
#include "programmes/ProgrammeLibrary.h"

#include "programmes/AtomicFile.h"
#include "programmes/Calendar.h"
#include "programmes/LibraryLock.h"
#include "programmes/ProgrammeNames.h"
#include "store/DatabaseError.h"
#include "store/ScheduleDatabase.h"
#include "store/Schema.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = ProgrammeError::Kind;

namespace {

std::string in_quotes(const std::string& name) {
    return "\"" + name + "\"";
}

// A rename or an unlink is a change to the directory, and syncing the directory is what makes it
// last through a power cut. This is best effort: if the directory cannot be opened or synced, the
// change stands and nothing is reported.
void sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A programme another program edits (it holds the programme), or one with a log beside it (a
// write under way, or one a killed program left to be rolled back): a file renamed or deleted under
// that program would leave it editing a file nobody finds again. The hold returned keeps others
// from taking the programme until the rename or the delete is done.
ProgrammeHold refuse_open_file(const Programme& p) {
    std::optional<ProgrammeHold> hold = ProgrammeHold::exclusive(p.path);
    std::error_code ec;
    if (!hold || fs::exists(p.path + "-wal", ec) || fs::exists(p.path + "-shm", ec) ||
        fs::exists(p.path + "-journal", ec))
        throw ProgrammeError(Kind::InUse, "the programme " + in_quotes(p.name) + " is open in another program");
    // The move sets the m_fd left in the optional to -1, so its destructor does not close the
    // descriptor the caller now owns.
    return std::move(*hold);
}

// A rename and the calendar that follows it happen together or not at all.
void save_or_undo(const Calendar& calendar, const std::string& path, const std::function<void()>& undo) {
    try {
        calendar.save(path);
    } catch (const ProgrammeError&) {
        // undo must run before the error goes on, because the caller takes a ProgrammeError to
        // mean that nothing has changed.
        undo();
        throw;
    }
}

void check_name(const std::string& name) {
    if (const std::string why = programme_name_problem(name); !why.empty())
        throw ProgrammeError(Kind::InvalidName, in_quotes(name) + " cannot be a programme's name: " + why);
}

} // namespace

ProgrammeLibrary::ProgrammeLibrary(std::string working_path, std::string password)
    : m_working_path(std::move(working_path)), m_password(std::move(password)) {}

std::string ProgrammeLibrary::directory() const {
    return parent_directory(m_working_path) + "/" + kProgrammesDirName;
}

std::string ProgrammeLibrary::calendar_path() const {
    return parent_directory(m_working_path) + "/" + kCalendarFileName;
}

std::string ProgrammeLibrary::working_name() const {
    std::string text;
    try {
        if (!read_whole_file(m_working_path + ".name", text, 4096))
            return kDefaultWorkingName;
    } catch (const ProgrammeError&) {
        return kDefaultWorkingName;
    }
    // rename writes the name with a line end, which programme_name_problem would refuse as a
    // control character. It is stripped first: "Summer\n" gives "Summer".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return programme_name_problem(text).empty() ? text : std::string(kDefaultWorkingName);
}

std::vector<Programme> ProgrammeLibrary::list() const {
    std::vector<Programme> others;
    std::error_code ec;
    const std::string name_of_working = working_name();
    // A missing directory sets ec at once, so the loop is skipped and only the working schedule is
    // listed. Inside the loop increment sets ec anew, so an error from looking at one entry skips
    // that entry without ending the listing.
    for (fs::directory_iterator it(directory(), ec), end; !ec && it != end; it.increment(ec)) {
        // Only regular files: a link could lead outside the directory.
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        const auto name = programme_name_of_file(it->path().filename().string());
        // A file that has the working schedule's display name is left out, so that the name leads
        // to the working schedule alone.
        if (name && !same_programme_name(*name, name_of_working))
            others.push_back({*name, it->path().string(), false});
    }
    std::sort(others.begin(), others.end(), [](const Programme& a, const Programme& b) {
        // Names that differ only in letter case compare equal here and fall back to byte order,
        // which keeps the order fixed: "Abc" comes before "abc", and find("ABC") gives "Abc".
        const int c = QString::fromUtf8(a.name).compare(QString::fromUtf8(b.name), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    std::vector<Programme> all{{name_of_working, m_working_path, true}};
    all.insert(all.end(), others.begin(), others.end());
    return all;
}

std::optional<Programme> ProgrammeLibrary::find(const std::string& name) const {
    for (const auto& p : list())
        if (same_programme_name(p.name, name))
            return p;
    return std::nullopt;
}

std::string ProgrammeLibrary::path_of(const std::string& name) const {
    // Checked before the search, so that a malformed name is reported as InvalidName and not as
    // UnknownProgramme.
    check_name(name);
    const auto p = find(name);
    if (!p)
        throw ProgrammeError(Kind::UnknownProgramme, "there is no programme " + in_quotes(name));
    return p->path;
}

std::string ProgrammeLibrary::file_problem(const std::string& path) const {
    ScheduleDatabase db(m_password);
    try {
        db.connect(path);
        // The zone rows are looked at only after the schema has passed, since they can be read
        // only from tables that are there.
        if (std::string why = schedule_schema_problem(db); !why.empty())
            return why;
        return zone_rows_problem(db);
    } catch (const DatabaseError&) {
        return "cannot be opened with the configured password";
    }
}

Programme ProgrammeLibrary::create(const std::string& name, const std::optional<std::string>& from) {
    check_name(name);
    // Taken before find, so that two programs creating the same name cannot both see it as free.
    LibraryLock lock(parent_directory(m_working_path));
    if (const auto taken = find(name))
        throw ProgrammeError(Kind::NameTaken, "there is already a programme " + in_quotes(taken->name));
    std::optional<Programme> source;
    if (from) {
        source = find(*from);
        if (!source)
            throw ProgrammeError(Kind::UnknownProgramme, "there is no programme " + in_quotes(*from));
        if (const std::string why = file_problem(source->path); !why.empty())
            throw ProgrammeError(Kind::InvalidFile, "cannot use the programme " + in_quotes(source->name) + " (" +
                                                        source->path + "): " + why);
    }
    std::error_code ec;
    // A directory that already exists is no error here, so the first programme makes it and later
    // ones pass through.
    fs::create_directory(directory(), ec);
    if (ec)
        throw ProgrammeError(Kind::FileFailed, "cannot make the directory " + directory() + ": " + ec.message());
    const std::string dest = directory() + "/" + programme_file_name(name);

    std::string blank;
    try {
        ScheduleDatabase db(m_password);
        if (source) {
            db.connect(source->path);
        } else {
            // A new schedule is made under a name no programme has, then copied in place like any
            // other, so that the programme appears whole or not at all.
            blank = directory() + "/.vestomark-new-XXXXXX";
            // mkstemp serves only to find an unused name; its empty file is removed again before
            // create_schedule_database gets the path. The name lacks the .mdb ending, so list()
            // does not take the file for a programme while it exists.
            const int fd = ::mkstemp(blank.data());
            if (fd < 0)
                throw DatabaseError("cannot create a file in " + directory());
            ::close(fd);
            ::unlink(blank.c_str());
            create_schedule_database(blank, m_password);
            db.connect(blank);
        }
        db.export_copy(dest);
        db.disconnect();
    } catch (const DatabaseError& e) {
        // db belongs to the try block, so it is already destroyed here and the files can go. blank
        // is declared outside the block for this clean-up, and is empty when a source was copied,
        // so the source's files are never touched.
        if (!blank.empty())
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                ::unlink((blank + suffix).c_str());
        throw ProgrammeError(Kind::FileFailed, "cannot write the programme " + in_quotes(name) + ": " + e.what());
    }
    if (!blank.empty())
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            ::unlink((blank + suffix).c_str());
    return {name, dest, false};
}

void ProgrammeLibrary::rename(const std::string& old_name, const std::string& new_name) {
    check_name(new_name);
    LibraryLock lock(parent_directory(m_working_path));
    const auto old = find(old_name);
    if (!old)
        throw ProgrammeError(Kind::UnknownProgramme, "there is no programme " + in_quotes(old_name));
    // Finding the programme itself under the new name is allowed, so a change of letter case alone
    // goes through: "summer" to "Summer" finds the same path.
    if (const auto taken = find(new_name); taken && taken->path != old->path)
        throw ProgrammeError(Kind::NameTaken, "there is already a programme " + in_quotes(taken->name));
    if (old->name == new_name)
        return;
    // Read before anything moves: a calendar that cannot be read cannot follow the rename.
    Calendar calendar = Calendar::load(calendar_path());
    // Asked before rename_programme, after which the calendar in memory no longer holds the old
    // name. When it is false the calendar file is not rewritten at all.
    const bool named = calendar.naming(old->name).has_value();
    calendar.rename_programme(old->name, new_name);

    if (old->working) {
        const std::string name_file = m_working_path + ".name";
        std::string previous;
        // The old content is kept so that the undo below can put it back exactly, line end
        // included.
        const bool had_name = read_whole_file(name_file, previous, 4096);
        write_file_atomically(name_file, new_name + "\n");
        if (named)
            save_or_undo(calendar, calendar_path(), [&] {
                // With no .name file before, the name shown was the default, so deleting the new
                // file brings it back.
                if (had_name)
                    write_file_atomically(name_file, previous);
                else
                    ::unlink(name_file.c_str());
            });
        return;
    }
    // Reached only for programmes other than the working schedule, whose file stays where it is
    // and needs no hold to be renamed.
    const ProgrammeHold hold = refuse_open_file(*old);
    const std::string dest = directory() + "/" + programme_file_name(new_name);
    // Never over a file that appeared meanwhile.
    if (::renameat2(AT_FDCWD, old->path.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) != 0)
        throw ProgrammeError(Kind::FileFailed,
                             "cannot rename the programme " + in_quotes(old->name) + ": " + std::strerror(errno));
    sync_directory(directory());
    if (named)
        save_or_undo(calendar, calendar_path(), [&] {
            ::rename(dest.c_str(), old->path.c_str());
            // The way back is synced too, so that a power cut does not leave the new file name
            // with a calendar that still has the old one.
            sync_directory(directory());
        });
}

void ProgrammeLibrary::remove(const std::string& name) {
    check_name(name);
    LibraryLock lock(parent_directory(m_working_path));
    const auto p = find(name);
    if (!p)
        throw ProgrammeError(Kind::UnknownProgramme, "there is no programme " + in_quotes(name));
    if (p->working)
        throw ProgrammeError(Kind::InUse,
                             "the programme " + in_quotes(p->name) + " is the working schedule and cannot be deleted");
    // Loaded before anything is deleted: if the load throws, the programme's file is still there.
    const Calendar calendar = Calendar::load(calendar_path());
    if (const auto e = calendar.naming(p->name))
        throw ProgrammeError(Kind::InUse, "the programme " + in_quotes(p->name) + " is named by the calendar (" +
                                              calendar_range_text(e->first, e->last) +
                                              (e->line ? ", line " + std::to_string(e->line) : "") +
                                              "); remove its dates from the calendar first");
    // Lives to the end of the function, past the unlink and the sync, and is released before the
    // library's lock because it was made after it.
    const ProgrammeHold hold = refuse_open_file(*p);
    if (::unlink(p->path.c_str()) != 0)
        throw ProgrammeError(Kind::FileFailed,
                             "cannot delete the programme " + in_quotes(p->name) + ": " + std::strerror(errno));
    sync_directory(directory());
}
