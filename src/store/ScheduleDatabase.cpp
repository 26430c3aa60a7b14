#include "store/ScheduleDatabase.h"

#include "store/Statements.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finalizes itself, or goes back to its connection's cache; binds every value so no value can
// change what a statement does.
class Statement {
public:
    Statement(sqlite3* db, std::string_view text) : m_db(db) {
        if (sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(std::string("statement rejected: ") + sqlite3_errmsg(db));
    }
    // A statement kept prepared by the connection: editing runs the same few texts again and again.
    Statement(sqlite3* db, std::string_view text, StatementCache& cache) : m_db(db), m_cache(&cache) {
        m_text = std::string(text);
        m_stmt = cache.take(m_text);
        if (!m_stmt &&
            sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(std::string("statement rejected: ") + sqlite3_errmsg(db));
    }
    ~Statement() {
        if (m_cache && m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
            m_cache->give_back(std::move(m_text), m_stmt);
        } else {
            sqlite3_finalize(m_stmt);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const SqlValue& v) {
        int rc;
        if (const auto* s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(m_stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_int64(m_stmt, index, std::get<long long>(v));
        if (rc != SQLITE_OK)
            throw DatabaseError(std::string("bind failed: ") + sqlite3_errmsg(m_db));
    }
    void bind_all(const std::vector<SqlValue>& values) {
        if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(m_stmt))
            throw DatabaseError("wrong number of values for the statement");
        for (std::size_t i = 0; i < values.size(); ++i)
            bind(static_cast<int>(i + 1), values[i]);
    }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw DatabaseError(std::string("statement failed: ") + sqlite3_errmsg(m_db));
    }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    StatementCache* m_cache = nullptr;
    std::string m_text;
};

std::string table_of(std::string_view statement) {
    // Catalogue statements name one table after FROM.
    static constexpr std::string_view kFrom = " FROM ";
    auto p = statement.find(kFrom);
    if (p == std::string_view::npos)
        throw DatabaseError("statement names no table");
    p += kFrom.size();
    auto e = statement.find(' ', p);
    return std::string(statement.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
}

void exec_plain(sqlite3* db, const char* text) {
    char* err = nullptr;
    if (sqlite3_exec(db, text, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

void sync_path(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        throw DatabaseError("cannot open " + path + " to sync it");
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0 && flags != O_RDONLY)
        throw DatabaseError("cannot sync " + path);
}

std::string parent_dir(const std::string& path) {
    const auto p = path.rfind('/');
    if (p == std::string::npos)
        return ".";
    return p == 0 ? "/" : path.substr(0, p);
}

} // namespace

// ---- StatementCache ----

sqlite3_stmt* StatementCache::take(const std::string& text) {
    auto it = m_statements.find(text);
    if (it == m_statements.end())
        return nullptr;
    sqlite3_stmt* st = it->second;
    m_statements.erase(it);
    return st;
}

void StatementCache::give_back(std::string text, sqlite3_stmt* statement) {
    // Kept small: the catalogue and the row writes of a few tables.
    if (m_statements.size() >= 64 || !m_statements.emplace(std::move(text), statement).second)
        sqlite3_finalize(statement);
}

void StatementCache::clear() {
    for (auto& [text, st] : m_statements)
        sqlite3_finalize(st);
    m_statements.clear();
}

StatementCache::~StatementCache() {
    clear();
}

// ---- ResultSet ----

bool ResultSet::at_end() const {
    return !m_open || m_pos >= m_rows.size();
}

void ResultSet::move_next() {
    if (at_end())
        throw DatabaseError("move past the end of the result");
    ++m_pos;
}

int ResultSet::find_field(std::string_view field) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].size() == field.size() && strncasecmp(m_columns[i].data(), field.data(), field.size()) == 0)
            return static_cast<int>(i);
    return -1;
}

int ResultSet::column_index(std::string_view field) const {
    const int i = find_field(field);
    if (i < 0)
        throw DatabaseError("no field " + std::string(field) + " in " + m_table);
    return i;
}

const ResultSet::Row& ResultSet::readable_row() const {
    if (at_end())
        throw DatabaseError("no current row");
    return m_rows[m_pos];
}

ResultSet::Row& ResultSet::target_row() {
    if (m_new)
        return *m_new;
    if (at_end())
        throw DatabaseError("no current row");
    return m_rows[m_pos];
}

std::string ResultSet::get(std::string_view field) const {
    const int i = column_index(field);
    const auto& v = readable_row().values[i];
    if (!v)
        throw DatabaseError("field " + std::string(field) + " holds no value");
    return *v;
}

const std::optional<std::string>& ResultSet::value_at(int index) const {
    const Row& row = readable_row();
    if (index < 0 || index >= static_cast<int>(row.values.size()))
        throw DatabaseError("no field at " + std::to_string(index) + " in " + m_table);
    return row.values[static_cast<std::size_t>(index)];
}

bool ResultSet::is_null(std::string_view field) const {
    const int i = column_index(field);
    return !readable_row().values[i];
}

long long ResultSet::row_key() const {
    if (m_new)
        throw DatabaseError("a new row has no key before it is saved");
    return readable_row().rowid;
}

void ResultSet::put(std::string_view field, const std::string& text) {
    if (!m_open)
        throw DatabaseError("result set is not open");
    const int i = column_index(field);
    Row& row = target_row();
    // Writing back what the row already holds changes nothing: a renumbering then touches only
    // the rows whose numbers really move.
    if (!m_new && !row.changed[i] && row.values[i] && *row.values[i] == text)
        return;
    row.values[i] = text;
    row.changed[i] = true;
}

void ResultSet::add_row() {
    if (!m_open)
        throw DatabaseError("result set is not open");
    Row row;
    row.values.assign(m_columns.size(), std::nullopt);
    row.changed.assign(m_columns.size(), false);
    m_new = std::move(row);
}

void ResultSet::save_row() {
    if (!m_open || !m_db || !m_db->m_db)
        throw DatabaseError("result set is not open");
    Row& row = target_row();
    std::vector<std::string> cols;
    std::vector<SqlValue> values;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (!row.changed[i])
            continue;
        cols.push_back(m_columns[i]);
        values.emplace_back(*row.values[i]);
    }
    if (m_new) {
        Statement st(m_db->m_db, insert_row_sql(m_table, cols), *m_db->m_cache);
        st.bind_all(values);
        st.step();
        row.rowid = sqlite3_last_insert_rowid(m_db->m_db);
        std::fill(row.changed.begin(), row.changed.end(), false);
        m_new.reset();
        return;
    }
    if (cols.empty())
        return;
    values.emplace_back(row.rowid);
    Statement st(m_db->m_db, update_row_sql(m_table, cols), *m_db->m_cache);
    st.bind_all(values);
    st.step();
    if (sqlite3_changes(m_db->m_db) != 1)
        throw DatabaseError("the row no longer exists");
    std::fill(row.changed.begin(), row.changed.end(), false);
}

void ResultSet::release() {
    m_open = false;
    m_rows.clear();
    m_columns.clear();
    m_table.clear();
    m_new.reset();
    m_pos = 0;
}

// ---- ScheduleDatabase ----

ScheduleDatabase::ScheduleDatabase(std::string password)
    : m_password(std::move(password)), m_cache(std::make_unique<StatementCache>()) {
    m_result.m_db = this;
}

ScheduleDatabase::~ScheduleDatabase() {
    disconnect();
}

void ScheduleDatabase::raise(const char* what) const {
    throw DatabaseError(std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "not connected"));
}

void ScheduleDatabase::connect(const std::string& path) {
    open_keyed(path, true);
}

void ScheduleDatabase::connect_new(const std::string& path) {
    open_keyed(path, false);
}

void ScheduleDatabase::open_keyed(const std::string& path, bool prove) {
    disconnect();
    sqlite3* db = nullptr;
    // Never create: a missing file must fail here.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw DatabaseError("cannot open the database: " + msg);
    }
    try {
        if (sqlite3_key(db, m_password.data(), static_cast<int>(m_password.size())) != SQLITE_OK)
            throw DatabaseError("cannot key the database");
        sqlite3_busy_timeout(db, 5000);
        // Statement and savepoint journals stay in memory: they never need to outlive the
        // connection, and written to disk each would be encrypted page by page.
        exec_plain(db, "PRAGMA temp_store = MEMORY");
        // A wrong key or a file of another kind passes open and key and fails at the first read.
        // An empty file takes any key and holds nothing: it is no schedule database either.
        if (prove) {
            Statement probe(db, "SELECT count(*) FROM sqlite_master");
            if (!probe.step() || sqlite3_column_int64(probe.get(), 0) == 0)
                throw DatabaseError("cannot read the database");
        }
    } catch (const DatabaseError&) {
        sqlite3_close(db);
        throw DatabaseError("cannot open the database: wrong password or not a schedule database");
    }
    m_db = db;
    m_path = path;
    // Every commit synced before it returns, in either journal mode: a committed edit survives a
    // killed program and a power loss alike.
    exec_plain(db, "PRAGMA synchronous = FULL");
    m_write_ahead_log = journal_mode_is_wal(db, "PRAGMA journal_mode");
}

// A commit in a write-ahead log syncs the log once; the rollback journal syncs the journal, the
// file and the journal's removal, four syncs an edit (measured: bench_store's BM_Commit_*). The
// mode is kept in the file, so a file is switched once, by the first transaction on it: a
// connection that only reads (OPEN's proof of a chosen file, a copy's source) leaves the file's
// bytes alone. While another program holds the file the switch waits like any write and may not
// happen: the connection then keeps the rollback journal, as durable, only slower.
bool ScheduleDatabase::journal_mode_is_wal(sqlite3* db, const char* pragma) {
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        wal = strcasecmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    return wal;
}

bool ScheduleDatabase::checkpoint() {
    if (!m_db)
        raise("checkpoint");
    if (!m_write_ahead_log)
        return true;
    m_result.release();
    // Passive: it never waits for another program, and copies every commit no reader still needs
    // in the log.
    int in_log = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &in_log, &copied);
    return rc == SQLITE_OK && copied == in_log;
}

void ScheduleDatabase::disconnect() {
    m_result.release();
    m_cache->clear();
    if (m_db) {
        // The file alone complete once the program no longer has it open. The last connection to
        // the file checkpoints on closing as well; this one may not be the last (a dialog's), and
        // a checkpoint another program's reader holds back is done by whoever closes last.
        checkpoint();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_write_ahead_log = false;
        m_switch_tried = false;
    }
    m_savepoint_depth = 0;
}

int ScheduleDatabase::execute(std::string_view statement, const std::vector<SqlValue>& values) {
    if (!m_db)
        raise("execute");
    Statement st(m_db, statement, *m_cache);
    st.bind_all(values);
    while (st.step()) {
    }
    return sqlite3_changes(m_db);
}

void ScheduleDatabase::execute_script(std::string_view statements) {
    if (!m_db)
        raise("execute");
    exec_plain(m_db, std::string(statements).c_str());
}

long long ScheduleDatabase::count(std::string_view statement, const std::vector<SqlValue>& values) {
    if (!m_db)
        raise("count");
    m_result.release();
    Statement st(m_db, statement, *m_cache);
    st.bind_all(values);
    if (!st.step())
        throw DatabaseError("the count returned no row");
    return sqlite3_column_int64(st.get(), 0);
}

ResultSet& ScheduleDatabase::query(std::string_view statement, const std::vector<SqlValue>& values) {
    m_result.release();
    if (!m_db)
        raise("query");
    Statement st(m_db, statement, *m_cache);
    st.bind_all(values);
    ResultSet& rs = m_result;
    rs.m_table = table_of(statement);
    const int n = sqlite3_column_count(st.get());
    // Column 0 is the row key every catalogue query selects first.
    for (int i = 1; i < n; ++i)
        rs.m_columns.emplace_back(sqlite3_column_name(st.get(), i));
    while (st.step()) {
        ResultSet::Row row;
        row.rowid = sqlite3_column_int64(st.get(), 0);
        row.values.reserve(n - 1);
        for (int i = 1; i < n; ++i) {
            if (sqlite3_column_type(st.get(), i) == SQLITE_NULL) {
                row.values.emplace_back(std::nullopt);
            } else {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), i));
                row.values.emplace_back(std::string(t, sqlite3_column_bytes(st.get(), i)));
            }
        }
        row.changed.assign(n - 1, false);
        rs.m_rows.push_back(std::move(row));
    }
    rs.m_pos = 0;
    rs.m_open = true;
    return rs;
}

long long ScheduleDatabase::last_insert_key() const {
    if (!m_db)
        raise("last insert");
    return sqlite3_last_insert_rowid(m_db);
}

void ScheduleDatabase::export_copy(const std::string& dest_path) {
    if (!m_db)
        raise("copy");
    const std::string dir = parent_dir(dest_path);
    std::string tmpl = dir + "/.vestomark-copy-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw DatabaseError("cannot create a file in " + dir);
    // mkstemp's 0600 stays: a copy is as private as the schedule it copies.
    ::close(fd);
    const std::string tmp = tmpl;
    bool attached = false;
    try {
        m_result.release();
        // The copy reads everything committed through the log as well; the file itself is made
        // complete too, as it is before anything else copies it.
        checkpoint();
        Statement attach(m_db, "ATTACH DATABASE ?1 AS vm_copy KEY ?2");
        attach.bind_all({tmp, m_password});
        attach.step();
        attached = true;
        // One statement: a consistent snapshot, encrypted with the same key.
        exec_plain(m_db, "SELECT sqlcipher_export('vm_copy')");
        exec_plain(m_db, "DETACH DATABASE vm_copy");
        attached = false;
        sync_path(tmp, O_RDONLY);
        if (::rename(tmp.c_str(), dest_path.c_str()) != 0)
            throw DatabaseError("cannot replace " + dest_path + ": " + std::strerror(errno));
        sync_path(dir, O_RDONLY);
    } catch (...) {
        if (attached)
            sqlite3_exec(m_db, "DETACH DATABASE vm_copy", nullptr, nullptr, nullptr);
        ::unlink(tmp.c_str());
        throw;
    }
}

// ---- Transaction ----

// The outermost level is a real transaction, whose rollback writes nothing. Rolling back to an
// outermost savepoint and releasing it commits the pages the changes touched: each is encrypted
// anew with a fresh random IV, so the file's bytes change although its content did not.
// BEGIN IMMEDIATE takes the file's write lock at once, waiting up to the busy timeout while
// another program writes: a transaction never starts on a view of the file that another program's
// commit makes stale before its first write (in a write-ahead log that write would fail at once,
// without waiting). Readers are not held up by it. Inner levels are savepoints.
Transaction::Transaction(ScheduleDatabase& db) : m_db(db) {
    if (!db.m_db)
        db.raise("transaction");
    if (db.m_savepoint_depth > 0)
        m_name = "vm_sp" + std::to_string(db.m_savepoint_depth);
    else if (!db.m_write_ahead_log && !db.m_switch_tried) {
        db.m_switch_tried = true;
        db.m_write_ahead_log = ScheduleDatabase::journal_mode_is_wal(db.m_db, "PRAGMA journal_mode = WAL");
    }
    exec_plain(db.m_db, m_name.empty() ? "BEGIN IMMEDIATE" : ("SAVEPOINT " + m_name).c_str());
    ++db.m_savepoint_depth;
}

Transaction::~Transaction() {
    if (m_done || !m_db.m_db)
        return;
    if (m_name.empty()) {
        // Fails harmlessly when SQLite has already rolled the transaction back itself.
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(m_db.m_db, ("ROLLBACK TO " + m_name).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db.m_db, ("RELEASE " + m_name).c_str(), nullptr, nullptr, nullptr);
    }
    --m_db.m_savepoint_depth;
}

void Transaction::commit() {
    if (m_done)
        return;
    exec_plain(m_db.m_db, m_name.empty() ? "COMMIT" : ("RELEASE " + m_name).c_str());
    m_done = true;
    --m_db.m_savepoint_depth;
}
