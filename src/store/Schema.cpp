/*
 * Creates new schedule databases and examines existing ones. A new file is built under a temporary
 * name, filled in one transaction and only then given its real name, so a failure leaves no
 * half-made schedule at the requested path. The checks answer with a reason, or with empty text
 * when they find nothing: one covers tables, columns and day headers, one unknown objects, one the
 * zone rows. is_schedule_database runs just the first of these, on a read-only connection of its
 * own; the others are separate calls for a database that is already connected. The required tables
 * listed here serve both the first check and the second.
 */
#include "store/Schema.h"

#include "protocol/HexText.h"
#include "store/DatabaseError.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"
#include "store/Statements.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// The columns every reader relies on, per table.
const std::vector<std::pair<const char*, const char*>> kRequiredColumns = {
    {"SendMessageTable", "Address, Len, Control, week, weektitle, step, steptitle, Hours, Minutes, Second, media, "
                         "Music, mode, zone, PlayTime, remark, roombits"},
    {"PreSendTable", "week, Address, Len, Control, AllSteps, H_PowerOn, M_PowerOn, H_PowerOff, M_PowerOff"},
    {"ZoneStateTable", "ZoneName, Close, Open"},
    {"MediaTable", "Media, MediaHex, IsUse"},
    {"modeTable", "mode, modeHex, remark"},
    {"MusicTable", "ID, MusicID, MusicHex, IsUse"},
};

// Needs the tables to exist already, and relies on the caller's transaction to make all the rows
// appear together.
void fill_defaults(ScheduleDatabase& db) {
    for (int d = 1; d <= 7; ++d)
        db.execute(sql::kNewDayHeader, {format_item(d)});
    // The bit restarts in each group of eight: zone 1 gets 0x01, zone 8 gets 0x80 and zone 9 gets
    // 0x01 again. That gives every zone a bit of its own within its group, as zone_values_problem
    // demands.
    for (int z = 1; z <= 24; ++z)
        db.execute(sql::kNewZone, {std::to_string(z), format_item(1 << ((z - 1) % 8))});
    const std::vector<std::pair<const char*, int>> media = {
        {"close", 0x01}, {"CD", 0x02}, {"Tune", 0x03}, {"MP3", 0x05}, {"AUX", 0x09}};
    for (const auto& [name, code] : media)
        db.execute(sql::kNewMedia, {std::string(name), format_item(code)});
    const std::vector<std::tuple<const char*, int, const char*>> modes = {
        {"ONE", 0x00, "MP3"},        {"REPEAT", 0x01, "MP3"}, {"ALL", 0x02, "MP3"},
        {"REPEAT ALL", 0x03, "MP3"}, {"AM", 0x05, "Tune"},    {"FM", 0x06, "Tune"}};
    for (const auto& [name, code, remark] : modes)
        db.execute(sql::kNewMode, {std::string(name), format_item(code), std::string(remark)});
    // Tracks start at 1 because 0x00 is the code of no track, and stop at 255, the largest value
    // of one byte.
    for (int t = 1; t <= 255; ++t)
        db.execute(sql::kNewTrack, {std::to_string(t), std::to_string(t), format_item(t)});
}

} // namespace

void create_schedule_database(const std::string& path, const std::string& password) {
    struct stat st {};
    // lstat does not follow links, so even a symbolic link that points nowhere counts as an
    // existing file.
    if (::lstat(path.c_str(), &st) == 0)
        throw DatabaseError(path + " exists; it is not overwritten");
    const auto slash = path.rfind('/');
    // The temporary file goes into the target's own directory because link() cannot cross file
    // systems. "week.db" gives ".", "/week.db" gives "/" and "/a/week.db" gives "/a".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string tmpl = dir + "/.vestomark-new-XXXXXX";
    // mkstemp writes the chosen name back into tmpl, so from here on tmpl names the real file.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw DatabaseError("cannot create a file in " + dir + ": " + std::strerror(errno));
    // mkstemp's 0600 stays: the schedule is the user's alone (its log files follow the file).
    ::close(fd);
    try {
        {
            // The inner block ends the transaction and the connection before the file is linked to
            // its final name.
            ScheduleDatabase db(password);
            db.connect_new(tmpl);
            Transaction tx(db);
            db.execute_script(sql::kCreateTables);
            fill_defaults(db);
            tx.commit();
        }
        // link() refuses an existing name, so a file made meanwhile is never replaced.
        if (::link(tmpl.c_str(), path.c_str()) != 0)
            throw DatabaseError("cannot create " + path + ": " + std::strerror(errno));
        ::unlink(tmpl.c_str());
    } catch (...) {
        ::unlink(tmpl.c_str());
        // A failed link() also lands here, so the temporary name is removed on every failure
        // before the error goes on to the caller.
        throw;
    }
}

std::string schedule_schema_problem(ScheduleDatabase& connected) {
    if (!connected.connected())
        return "not connected";
    for (const auto& [table, columns] : kRequiredColumns) {
        try {
            // The count itself is ignored: the query only has to run, and it fails when the table
            // or one of the listed columns does not exist.
            connected.count(sql::columns_probe(table, columns));
        } catch (const DatabaseError&) {
            return std::string("table ") + table + " is missing or incomplete";
        }
    }
    // Exactly one header per day is required, so a duplicate is refused just like a missing one.
    for (int d = 1; d <= 7; ++d)
        if (connected.count(sql::kCountDayHeaders, {format_item(d)}) != 1)
            return "day header " + format_item(d) + " is missing";
    return {};
}

std::string unknown_schema_objects(ScheduleDatabase& connected) {
    if (!connected.connected())
        return "not connected";
    // Builds a quoted list such as 'A','B' that the query uses twice, for table names and for the
    // tables that indexes belong to. SQLite ignores case in table names, hence the NOCASE
    // comparisons.
    std::string known;
    for (const auto& [table, columns] : kRequiredColumns)
        known += std::string(known.empty() ? "" : ",") + "'" + table + "'";
    // The program's own tables of names, made by the first name given.
    for (const std::string_view table : {sql::kTrackNamesTable, sql::kZoneNamesTable})
        known += ",'" + std::string(table) + "'";
    // Triggers and views run or read whatever they were written to whenever the program's own
    // statements touch their tables; an index is SQLite's own (autoindex) or on a table above.
    const std::string query = "SELECT 0, type, name FROM sqlite_master WHERE type IN ('trigger', 'view') OR "
                              "(type = 'table' AND substr(name, 1, 7) <> 'sqlite_' AND name COLLATE NOCASE NOT IN (" +
                              known + ")) OR (type = 'index' AND tbl_name COLLATE NOCASE NOT IN (" + known +
                              ")) ORDER BY type, name";
    std::string found;
    for (Statement rows = connected.select(query); rows.step();)
        found += (found.empty() ? "" : ", ") + rows.text("type") + " " + rows.text("name");
    return found.empty() ? found : "it holds what the program does not know: " + found;
}

std::string zone_rows_problem(ScheduleDatabase& connected) {
    if (!connected.connected())
        return "not connected";
    constexpr int kZones = 24;
    for (int zone = 1; zone <= kZones; ++zone) {
        const std::string name = "zone " + std::to_string(zone);
        // The inner try names the field that could not be read; the outer one catches a query or
        // step that fails for the whole row.
        try {
            // The row the editor reads: the first one of that zone.
            Statement r = connected.select(sql::kOneZone, {std::to_string(zone)});
            if (!r.step())
                return name + " has no row";
            for (const char* field : {"Close", "Open"}) {
                std::string value;
                try {
                    value = r.text(field);
                } catch (const DatabaseError&) {
                    return name + ": " + field + " is empty (NULL)";
                }
                if (!first_item_value(value))
                    return name + ": " + field + " '" + value + "' is not an item";
            }
        } catch (const DatabaseError&) {
            return name + " cannot be read";
        }
    }
    // Reached only when all 24 rows hold items. The comparison between zones comes last: an Open
    // of "0x03," is an item and passes above, but is refused here for having two bits.
    return zone_values_problem(ScheduleStore(connected).zone_rows());
}

bool is_schedule_database(const std::string& path, const std::string& password, std::string* reason) {
    // Returns false so that each refusal is a single return statement; on success the caller's
    // reason is left untouched.
    auto fail = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    struct stat st {};
    // stat follows links, so a link to a schedule is accepted, while directories and devices are
    // turned away before the database is opened.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("not a readable file");
    ScheduleDatabase db(password);
    try {
        db.connect(path, ScheduleDatabase::Use::ReadOnly);
    } catch (const DatabaseError&) {
        return fail("cannot be opened with the configured password");
    }
    const std::string problem = schedule_schema_problem(db);
    return problem.empty() ? true : fail(problem);
}
