/*
 * Wraps SQLite's prepared statements: text is compiled or taken from a cache, given its values,
 * stepped row by row and read by column name or position. A Statement is used in the order
 * bind_all(), step(), then the row readers, which refuse to work unless the last step() landed on
 * a row. On destruction the SQLite handle goes back to the StatementCache it was built with, or is
 * finalized if there was none. Failing result codes are sorted into DatabaseFault values, from
 * which with_cause() adds a readable reason to a message.
 */
#include "store/Statement.h"

#include <sqlite3.h>

#include <strings.h>
#include <utility>

namespace {
// Used for error messages only: "SELECT rowid, * FROM MediaTable WHERE ..." gives "MediaTable".
// The search is case-sensitive and takes the first " FROM ".
std::string table_of(std::string_view statement) {
    // Catalogue statements name one table after FROM.
    static constexpr std::string_view kFrom = " FROM ";
    auto p = statement.find(kFrom);
    if (p == std::string_view::npos)
        return "the result";
    p += kFrom.size();
    auto e = statement.find(' ', p);
    // With no space after the name, the statement ends with it and the rest is taken.
    return std::string(statement.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
}

// The length is passed along, so the view need not end in a zero byte. SQLite compiles just the
// first statement of the text; the caller owns the handle.
sqlite3_stmt* prepared(sqlite3* db, std::string_view text) {
    sqlite3_stmt* st = nullptr;
    // Preparing reads the schema, so a busy, unreadable or foreign file fails here already.
    if (const int rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &st, nullptr);
        rc != SQLITE_OK)
        throw DatabaseError(std::string("statement rejected: ") + sqlite3_errmsg(db), fault_of_result(rc));
    return st;
}
} // namespace

DatabaseFault fault_of_result(int sqlite_result) {
    // Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY. Without the mask such codes would end up as Other.
    switch (sqlite_result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseFault::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DatabaseFault::ReadOnly;
    case SQLITE_FULL:
        return DatabaseFault::DiskFull;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return DatabaseFault::NotAScheduleFile;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        return DatabaseFault::InputOutput;
    default:
        return DatabaseFault::Other;
    }
}

// Other yields an empty string, which with_cause() takes as having nothing to add. The wait is
// divided as whole numbers, so 2500 ms would read as 2 s.
std::string fault_text(DatabaseFault fault) {
    switch (fault) {
    case DatabaseFault::NoSuchFile:
        return "no such file or folder";
    case DatabaseFault::NotAScheduleFile:
        return "not a schedule file (or another password)";
    case DatabaseFault::Busy:
        return "another program holds the schedule (waited " + std::to_string(kBusyWaitMs / 1000) + " s)";
    case DatabaseFault::ReadOnly:
        return "the schedule is read-only";
    case DatabaseFault::DiskFull:
        return "the disk is full";
    case DatabaseFault::InputOutput:
        return "the file could not be read or written (input/output error)";
    case DatabaseFault::ForeignLog:
        return "a log file that another program or an earlier run left lies beside it";
    case DatabaseFault::Other:
        break;
    }
    return {};
}

std::string with_cause(const std::string& text, const DatabaseError& error) {
    const std::string cause = fault_text(error.fault());
    return cause.empty() ? text : text + "\n\n" + cause + ".";
}

// ---- StatementCache ----

sqlite3_stmt* StatementCache::take(const std::string& text) {
    auto it = m_statements.find(text);
    if (it == m_statements.end())
        return nullptr;
    sqlite3_stmt* st = it->second;
    m_statements.erase(it);
    return st;
}

// Takes ownership in either case. The handle is finalized when 64 are already kept, or when a twin
// with the same text came back first; those already in the map stay.
void StatementCache::give_back(std::string text, sqlite3_stmt* statement) {
    // Kept small: the catalogue's statements.
    if (m_statements.size() >= 64 || !m_statements.emplace(std::move(text), statement).second)
        sqlite3_finalize(statement);
}

// Reaches only the handles now in the map, not those lent to live Statements. It has to run while
// the connection is open, since sqlite3_close() refuses to close one that still has unfinalized
// statements.
void StatementCache::clear() {
    for (auto& [text, st] : m_statements)
        sqlite3_finalize(st);
    m_statements.clear();
}

StatementCache::~StatementCache() {
    clear();
}

// ---- Statement ----

Statement::Statement(sqlite3* db, std::string_view text) : m_db(db), m_stmt(prepared(db, text)) {}

// If preparing throws, the destructor does not run, so nothing is handed to the cache.
Statement::Statement(sqlite3* db, std::string_view text, StatementCache& cache)
    : m_db(db), m_cache(&cache), m_text(text) {
    m_stmt = cache.take(m_text);
    if (!m_stmt)
        m_stmt = prepared(db, text);
}

// The source is left with a null handle, which its destructor takes as nothing to release. The
// text moves too, being the key under which the handle goes back to the cache.
Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_cache(other.m_cache),
      m_text(std::move(other.m_text)), m_on_row(other.m_on_row), m_names(std::move(other.m_names)) {}

Statement::~Statement() {
    if (!m_stmt)
        return;
    if (m_cache) {
        // Reset ends the execution, so a half-read query does not hold its read lock while cached.
        // Its result is ignored because it merely repeats an error that step() has already thrown.
        sqlite3_reset(m_stmt);
        // A reset keeps the bound values, so they are cleared separately.
        sqlite3_clear_bindings(m_stmt);
        m_cache->give_back(std::move(m_text), m_stmt);
    } else {
        sqlite3_finalize(m_stmt);
    }
}

// Has to come before the first step(): SQLite rejects binding to a statement that is under way.
void Statement::bind_all(const std::vector<SqlValue>& values) {
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(m_stmt))
        throw DatabaseError("wrong number of values for the statement");
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite counts parameters from 1, so values[0] goes to ?1. SQLITE_TRANSIENT below makes
        // SQLite copy the text, so the caller's values may be gone by the time of step().
        const int index = static_cast<int>(i + 1);
        const SqlValue& v = values[i];
        int rc;
        if (const auto* s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(m_stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else if (const auto* n = std::get_if<long long>(&v))
            rc = sqlite3_bind_int64(m_stmt, index, *n);
        else
            rc = sqlite3_bind_null(m_stmt, index);
        if (rc != SQLITE_OK)
            throw DatabaseError(std::string("bind failed: ") + sqlite3_errmsg(m_db));
    }
}

bool Statement::step() {
    // Cleared first, so that after the last row or a failure the row readers throw instead of
    // reading stale columns.
    m_on_row = false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return m_on_row = true;
    if (rc == SQLITE_DONE)
        return false;
    throw DatabaseError(std::string("statement failed: ") + sqlite3_errmsg(m_db), fault_of_result(rc));
}

void Statement::require_row() const {
    if (!m_on_row)
        throw DatabaseError("no current row");
}

long long Statement::key() const {
    require_row();
    return sqlite3_column_int64(m_stmt, 0);
}

// Needs no current row, as the column names are known once the statement is prepared.
int Statement::find_field(std::string_view field) const {
    if (m_names.empty()) {
        const int n = sqlite3_column_count(m_stmt);
        m_names.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            m_names.emplace_back(sqlite3_column_name(m_stmt, i));
    }
    // Starts at 1 to pass over the row key in column 0. Sizes are compared first because
    // strncasecmp() looks at field.size() characters only: "step" would otherwise match
    // "steptitle". Of two equal names the first wins.
    for (std::size_t i = 1; i < m_names.size(); ++i)
        if (m_names[i].size() == field.size() && strncasecmp(m_names[i].data(), field.data(), field.size()) == 0)
            return static_cast<int>(i);
    return -1;
}

int Statement::field_index(std::string_view field) const {
    const int i = find_field(field);
    if (i < 0)
        throw DatabaseError("no field " + std::string(field) + " in " + table_of(sqlite3_sql(m_stmt)));
    return i;
}

std::optional<std::string> Statement::value_at(int index) const {
    require_row();
    if (index < 0 || index >= sqlite3_column_count(m_stmt))
        throw DatabaseError("no field at " + std::to_string(index) + " in " + table_of(sqlite3_sql(m_stmt)));
    // The type is asked before the text is fetched, because fetching may convert the value and
    // leave its type undefined.
    if (sqlite3_column_type(m_stmt, index) == SQLITE_NULL)
        return std::nullopt;
    // Numbers arrive as their decimal text, so a steptitle of 12 reads "12". The byte count is
    // asked after the text so that it measures that converted form, and it keeps any zero bytes
    // inside the value.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    return std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index)));
}

std::string Statement::text(std::string_view field) const {
    auto v = value_at(field_index(field));
    if (!v)
        throw DatabaseError("field " + std::string(field) + " holds no value");
    return std::move(*v);
}

// An unknown field is reported before a missing row, as in text().
bool Statement::is_null(std::string_view field) const {
    const int i = field_index(field);
    require_row();
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

// Execution stops at the first statement that fails; what earlier ones did stays unless an
// enclosing transaction is rolled back.
void exec_plain(sqlite3* db, const char* text) {
    char* err = nullptr;
    if (const int rc = sqlite3_exec(db, text, nullptr, nullptr, &err); rc != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed.
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DatabaseError(msg, fault_of_result(rc));
    }
}
