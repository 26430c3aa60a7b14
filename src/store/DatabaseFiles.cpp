/*
 * Decides which file on disk a schedule database operation may touch, then hands the reading and
 * writing to ScheduleDatabase. The two functions that replace a schedule keep one order: refuse a
 * chosen file that is the target itself, prove it through a separate read-only connection, and
 * only then write. That write goes through a connection already open on the target, or else
 * through export_copy. Saving runs the other way, from the open database to a path that is first
 * completed, compared and resolved.
 */
#include "store/DatabaseFiles.h"

#include "store/ScheduleStore.h"
#include "store/Schema.h"

#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

bool is_same_file(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    struct stat sa {
    }, sb{};
    // stat follows symbolic links, so a link and its target, or two hard links to one file,
    // compare equal here although their texts differ.
    const bool a_exists = ::stat(a.c_str(), &sa) == 0;
    const bool b_exists = ::stat(b.c_str(), &sb) == 0;
    if (a_exists && b_exists)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (a_exists != b_exists)
        return false;
    std::error_code ea, eb;
    // Made absolute first, because weakly_canonical may leave a relative path relative when
    // nothing of it exists; "new.mdb" would then differ from its own full path.
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && ca == cb;
}

std::string with_database_extension(const std::string& path) {
    static const std::string kExtension = ".mdb";
    // The length test comes first because the subtraction below is unsigned and would wrap for a
    // shorter path. The comparison is by case: "a.MDB" becomes "a.MDB.mdb".
    if (path.size() >= kExtension.size() &&
        path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0)
        return path;
    return path + kExtension;
}

std::string single_root_separator(const std::string& path) {
    const unsigned char drive = path.empty() ? 0 : static_cast<unsigned char>(path[0]);
    // Only a drive letter qualifies, so an absolute POSIX path (which starts with '/') never changes.
    if (path.size() > 4 && std::isalpha(drive) && drive < 0x80 && path.compare(1, 3, ":\\\\") == 0) {
        // Index 3 is the second backslash, after the letter, the colon and the first one. A bare
        // root of exactly four characters fails the length test above and stays as it is.
        std::string fixed = path;
        fixed.erase(3, 1);
        return fixed;
    }
    return path;
}

std::string resolve_write_target(const std::string& path) {
    std::error_code ec;
    // is_symlink looks at the link itself while exists follows it, so a dangling link is returned
    // unchanged. Without this step a copy renamed into place would replace the link instead of the
    // file behind it.
    if (fs::is_symlink(path, ec) && fs::exists(path, ec)) {
        const fs::path real = fs::canonical(path, ec);
        if (!ec)
            return real.string();
    }
    return path;
}

bool connect_main_database(ScheduleDatabase& db, const std::string& path, MessageService& messages) {
    try {
        // connect drops any earlier connection before it tries the new file, so a failure leaves
        // db unconnected.
        db.connect(path);
    } catch (const DatabaseError& e) {
        const std::string cause = fault_text(e.fault());
        messages.show_message("Database Initialization Error!\n\n" + path + ": " +
                              (cause.empty() ? std::string("cannot be opened") : cause) + ".");
        return false;
    }
    if (zone_values_problem(ScheduleStore(db).zone_rows()).empty())
        return true;
    db.disconnect();
    messages.show_message("can not open the file");
    return false;
}

void prove_schedule_file(ScheduleDatabase& source, const std::string& path) {
    // The connection stays open on success, since the callers then copy from this same source. The
    // three checks below all run before the first result is looked at, and the first one with text
    // is reported.
    source.connect(path, ScheduleDatabase::Use::ReadOnly);
    // Its zone rows are part of the proof: the reload gives every zone its closed value from
    // them, and a zone left without one would keep its old value unseen.
    for (const auto& problem :
         {schedule_schema_problem(source), unknown_schema_objects(source), zone_rows_problem(source)})
        if (!problem.empty())
            throw DatabaseError(path + ": " + problem, DatabaseFault::NotAScheduleFile);
}

void bring_in_schedule_file(const std::string& chosen, const std::string& schedule, const std::string& password,
                            ScheduleDatabase* live) {
    if (is_same_file(chosen, schedule))
        throw DatabaseError(chosen + " is the schedule itself");
    ScheduleDatabase source(password);
    prove_schedule_file(source, chosen);
    // A live connection to some other file must not be used: bring_in replaces the whole database
    // of the connection it is called on.
    if (live && live->connected() && is_same_file(live->path(), schedule))
        live->bring_in(source);
    else
        source.export_copy(schedule);
}

OpenOutcome replace_database(ScheduleDatabase& db, const std::string& chosen, const std::string& target,
                             const std::string& password, MessageService& messages) {
    if (is_same_file(chosen, target))
        throw ConfigurationError("Open operation failed! Reasons for your choice of database file path is invalid, "
                                 "please choose other paths of the database file!");

    // The chosen file is proved before the current database is touched, so a wrong file never
    // costs the schedule.
    ScheduleDatabase source(password);
    try {
        prove_schedule_file(source, chosen);
    } catch (const DatabaseError&) {
        messages.show_message("can not open the file");
        return OpenOutcome::NotADatabase;
    }
    try {
        // The path of db is not compared with target here, so the caller must pass the connection
        // that belongs to target.
        if (db.connected())
            db.bring_in(source);
        else
            source.export_copy(target);
    } catch (const DatabaseError& e) {
        messages.show_message(with_cause("Can not open the file!", e));
        return OpenOutcome::CopyFailed;
    }
    return OpenOutcome::Copied;
}

std::string save_database_copy(ScheduleDatabase& db, const std::string& chosen, const std::string& database_path,
                               MessageService& messages) {
    // Completed before the comparison, so that choosing "plan" while "plan.mdb" is open is
    // recognised as the open database.
    const std::string path = with_database_extension(chosen);
    if (is_same_file(path, database_path)) {
        messages.show_message("The path selected is invalid, please try again, or save to another path!");
        return {};
    }
    const std::string target = resolve_write_target(path);
    try {
        db.export_copy(target);
    } catch (const DatabaseError& e) {
        messages.show_message(with_cause("can not open the file", e));
        return {};
    }
    return target;
}
