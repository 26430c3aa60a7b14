#include "store/Schema.h"

#include "store/DatabaseError.h"
#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"
#include "store/Statements.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Text columns compare without regard to letter case; steptitle and MusicTable.ID are whole numbers.
// SendMessageTable has no index: it never holds more than 7 x 99 rows, a scan of them costs less
// than keeping an index on (week, steptitle) current through every renumbering (measured).
const char* const kCreateTables = R"(
CREATE TABLE SendMessageTable (
    Address   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Len       TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Control   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    week      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    weektitle TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    step      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    steptitle INTEGER,
    Hours     TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Minutes   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Second    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    media     TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Music     TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    mode      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    zone      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    PlayTime  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    remark    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    roombits  TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE PreSendTable (
    week       TEXT NOT NULL COLLATE NOCASE,
    Address    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Len        TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Control    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    AllSteps   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    H_PowerOn  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    M_PowerOn  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    H_PowerOff TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    M_PowerOff TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE ZoneStateTable (
    ZoneName TEXT NOT NULL COLLATE NOCASE,
    Close    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Open     TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE MediaTable (
    Media    TEXT NOT NULL COLLATE NOCASE,
    MediaHex TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    IsUse    TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE modeTable (
    mode    TEXT NOT NULL COLLATE NOCASE,
    modeHex TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    remark  TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE TABLE MusicTable (
    ID       INTEGER NOT NULL,
    MusicID  TEXT NOT NULL COLLATE NOCASE,
    MusicHex TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    IsUse    TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
)";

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

class Db {
public:
    Db(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            std::string msg = m_db ? sqlite3_errmsg(m_db) : "cannot open";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DatabaseError(msg);
        }
    }
    // Works on a connection someone else owns.
    explicit Db(sqlite3* borrowed) : m_db(borrowed), m_owned(false) {}
    ~Db() {
        if (m_owned)
            sqlite3_close(m_db);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    void key(const std::string& password) {
        if (sqlite3_key(m_db, password.data(), static_cast<int>(password.size())) != SQLITE_OK)
            throw DatabaseError("cannot key the database");
    }
    void exec(const char* text) {
        char* err = nullptr;
        if (sqlite3_exec(m_db, text, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            throw DatabaseError(msg);
        }
    }
    // Runs a statement with text values bound in order.
    void run(const char* text, const std::vector<std::string>& values) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, text, -1, &st, nullptr) != SQLITE_OK)
            throw DatabaseError(sqlite3_errmsg(m_db));
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw DatabaseError(sqlite3_errmsg(m_db));
    }
    long long count(const char* text, const std::vector<std::string>& values = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, text, -1, &st, nullptr) != SQLITE_OK)
            throw DatabaseError(sqlite3_errmsg(m_db));
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        const long long n = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW)
            throw DatabaseError(sqlite3_errmsg(m_db));
        return n;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_owned = true;
};

void fill_defaults(Db& db) {
    for (int d = 1; d <= 7; ++d)
        db.run("INSERT INTO PreSendTable (week, Address, Len, Control, AllSteps, H_PowerOn, M_PowerOn, H_PowerOff, "
               "M_PowerOff) VALUES (?1, '0xfe,', '0x07,', '0x0a,', '0x00,', '0x00,', '0x00,', '0x00,', '0x00,')",
               {format_item(d)});
    for (int z = 1; z <= 24; ++z)
        db.run("INSERT INTO ZoneStateTable (ZoneName, Close, Open) VALUES (?1, '0x00,', ?2)",
               {std::to_string(z), format_item(1 << ((z - 1) % 8))});
    const std::vector<std::pair<const char*, int>> media = {
        {"close", 0x01}, {"CD", 0x02}, {"Tune", 0x03}, {"MP3", 0x05}, {"AUX", 0x09}};
    for (const auto& [name, code] : media)
        db.run("INSERT INTO MediaTable (Media, MediaHex, IsUse) VALUES (?1, ?2, 'true')", {name, format_item(code)});
    const std::vector<std::tuple<const char*, int, const char*>> modes = {
        {"ONE", 0x00, "MP3"}, {"REPEAT", 0x01, "MP3"}, {"ALL", 0x02, "MP3"},
        {"REPEAT ALL", 0x03, "MP3"}, {"AM", 0x05, "Tune"}, {"FM", 0x06, "Tune"}};
    for (const auto& [name, code, remark] : modes)
        db.run("INSERT INTO modeTable (mode, modeHex, remark) VALUES (?1, ?2, ?3)", {name, format_item(code), remark});
    for (int t = 1; t <= 255; ++t)
        db.run("INSERT INTO MusicTable (ID, MusicID, MusicHex, IsUse) VALUES (?1, ?2, ?3, 'true')",
               {std::to_string(t), std::to_string(t), format_item(t)});
}

} // namespace

void create_schedule_database(const std::string& path, const std::string& password) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        throw DatabaseError(path + " exists; it is not overwritten");
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string tmpl = dir + "/.vestomark-new-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw DatabaseError("cannot create a file in " + dir + ": " + std::strerror(errno));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    try {
        {
            Db db(tmpl, SQLITE_OPEN_READWRITE);
            db.key(password);
            db.exec("BEGIN");
            db.exec(kCreateTables);
            fill_defaults(db);
            db.exec("COMMIT");
        }
        // link() refuses an existing name, so a file made meanwhile is never replaced.
        if (::link(tmpl.c_str(), path.c_str()) != 0)
            throw DatabaseError("cannot create " + path + ": " + std::strerror(errno));
        ::unlink(tmpl.c_str());
    } catch (...) {
        ::unlink(tmpl.c_str());
        throw;
    }
}

std::string schedule_schema_problem(ScheduleDatabase& connected) {
    if (!connected.connected())
        return "not connected";
    connected.result().release();
    Db db(connected.handle());
    for (const auto& [table, columns] : kRequiredColumns) {
        const std::string probe = std::string("SELECT ") + columns + " FROM \"" + table + "\" LIMIT 0";
        try {
            db.count((std::string("SELECT count(*) FROM (") + probe + ")").c_str());
        } catch (const DatabaseError&) {
            return std::string("table ") + table + " is missing or incomplete";
        }
    }
    for (int d = 1; d <= 7; ++d)
        if (db.count("SELECT count(*) FROM PreSendTable WHERE week = ?1", {format_item(d)}) != 1)
            return "day header " + format_item(d) + " is missing";
    return {};
}

std::string zone_rows_problem(ScheduleDatabase& connected) {
    if (!connected.connected())
        return "not connected";
    constexpr int kZones = 24;
    for (int zone = 1; zone <= kZones; ++zone) {
        const std::string name = "zone " + std::to_string(zone);
        try {
            // The row the editor reads: the first one of that zone.
            ResultSet& r = connected.query(sql::kOneZone, {std::to_string(zone)});
            ReleaseOnExit release(r);
            if (r.at_end())
                return name + " has no row";
            for (const char* field : {"Close", "Open"}) {
                std::string value;
                try {
                    value = r.get(field);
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
    return {};
}

bool is_schedule_database(const std::string& path, const std::string& password, std::string* reason) {
    auto fail = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("not a readable file");
    ScheduleDatabase db(password);
    try {
        db.connect(path);
    } catch (const DatabaseError&) {
        return fail("cannot be opened with the configured password");
    }
    const std::string problem = schedule_schema_problem(db);
    return problem.empty() ? true : fail(problem);
}
