#include "store/ScheduleDatabase.h"

#include <sqlite3.h>

#include <strings.h>

// ---- ScheduleDatabase ----

ScheduleDatabase::ScheduleDatabase(std::string password)
    : m_password(std::move(password)), m_cache(std::make_unique<StatementCache>()) {}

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
    // Passive: it never waits for another program, and copies every commit no reader still needs
    // in the log.
    int in_log = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &in_log, &copied);
    return rc == SQLITE_OK && copied == in_log;
}

void ScheduleDatabase::disconnect() {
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
    Statement st(m_db, statement, *m_cache);
    st.bind_all(values);
    if (!st.step())
        throw DatabaseError("the count returned no row");
    return sqlite3_column_int64(st.get(), 0);
}

Statement ScheduleDatabase::select(std::string_view statement, const std::vector<SqlValue>& values) {
    if (!m_db)
        raise("query");
    Statement st(m_db, statement, *m_cache);
    st.bind_all(values);
    return st;
}

long long ScheduleDatabase::last_insert_key() const {
    if (!m_db)
        raise("last insert");
    return sqlite3_last_insert_rowid(m_db);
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
