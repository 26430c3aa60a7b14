#include "store/ScheduleDatabase.h"

#include "store/FileChecks.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- ScheduleDatabase ----

ScheduleDatabase::ScheduleDatabase(std::string password)
    : m_password(std::move(password)), m_cache(std::make_unique<StatementCache>()) {}

ScheduleDatabase::~ScheduleDatabase() {
    disconnect();
}

void ScheduleDatabase::raise(const char* what) const {
    throw DatabaseError(std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "not connected"),
                        m_db ? fault_of_result(sqlite3_extended_errcode(m_db)) : DatabaseFault::Other);
}

void ScheduleDatabase::connect(const std::string& path, Use use) {
    open_keyed(path, true, use);
}

void ScheduleDatabase::connect_new(const std::string& path) {
    open_keyed(path, false, Use::Edit);
}

void ScheduleDatabase::open_keyed(const std::string& path, bool prove, Use use) {
    disconnect();
    // SQLite would open a directory, and a FIFO or device would block the first read for good.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw DatabaseError("cannot open the database: " + std::string(std::strerror(errno)),
                            errno == ENOENT ? DatabaseFault::NoSuchFile : DatabaseFault::InputOutput);
    if (!S_ISREG(st.st_mode))
        throw DatabaseError("cannot open the database: not a regular file", DatabaseFault::NotAScheduleFile);
    if (const std::string log = leftover_log_problem(path); !log.empty())
        throw DatabaseError("cannot open the database: " + log, DatabaseFault::ForeignLog);
    // A change needs the file and, for its journal, the folder. Opened read-only where either
    // cannot be written, the file is read in place and nothing is made beside it; every change
    // then fails as read-only, never halfway.
    const bool writable =
        use == Use::Edit && ::access(path.c_str(), W_OK) == 0 && ::access(parent_folder(path).c_str(), W_OK) == 0;
    sqlite3* db = nullptr;
    // Never create: a missing file must fail here.
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX;
    if (const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw DatabaseError("cannot open the database: " + msg, fault_of_result(rc));
    }
    try {
        if (sqlite3_key(db, m_password.data(), static_cast<int>(m_password.size())) != SQLITE_OK)
            throw DatabaseError("cannot key the database");
        sqlite3_busy_timeout(db, kBusyWaitMs);
        // Statement and savepoint journals stay in memory: they never need to outlive the
        // connection, and written to disk each would be encrypted page by page.
        exec_plain(db, "PRAGMA temp_store = MEMORY");
        // A wrong key or a file of another kind passes open and key and fails at the first read.
        // An empty file takes any key and holds nothing: it is no schedule database either.
        if (prove) {
            Statement probe(db, "SELECT count(*) FROM sqlite_master");
            if (!probe.step() || sqlite3_column_int64(probe.get(), 0) == 0)
                throw DatabaseError("the file holds no tables", DatabaseFault::NotAScheduleFile);
        }
    } catch (const DatabaseError& e) {
        sqlite3_close(db);
        // Busy, full or unreadable is told as such; anything else is a file of another kind.
        const DatabaseFault fault = e.fault() == DatabaseFault::Other ? DatabaseFault::NotAScheduleFile : e.fault();
        throw DatabaseError(fault == DatabaseFault::NotAScheduleFile
                                ? "cannot open the database: wrong password or not a schedule database"
                                : "cannot open the database: " + std::string(e.what()),
                            fault);
    }
    m_db = db;
    m_path = path;
    m_read_only = sqlite3_db_readonly(db, "main") == 1;
    // Every commit synced before it returns: a committed edit survives a killed program and a
    // power loss alike.
    exec_plain(db, "PRAGMA synchronous = FULL");
    try {
        if (use == Use::Edit)
            use_rollback_journal();
    } catch (const DatabaseError&) {
        disconnect();
        throw;
    }
}

// The rollback journal lives only while a change is being written: after every commit, and after
// a killed program's journal has been rolled back by the next reader, nothing lies beside the
// file. No log can outlive its change and meet a file put in its place by hand, and a reader
// needs no shared-memory file (so a read-only folder or medium opens). A commit syncs about four
// times instead of once (bench_store's BM_Commit_*: well under a millisecond here). A file an
// earlier release kept with a write-ahead log is switched back once; that waits like any write,
// and fails while another program holds the file through its log.
void ScheduleDatabase::use_rollback_journal() {
    Statement mode(m_db, m_read_only ? "PRAGMA journal_mode" : "PRAGMA journal_mode = DELETE");
    if (!mode.step())
        raise("journal mode");
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (name && strcasecmp(name, "wal") == 0)
        throw DatabaseError("the database is held through a write-ahead log",
                            m_read_only ? DatabaseFault::ReadOnly : DatabaseFault::Busy);
}

void ScheduleDatabase::disconnect() {
    m_cache->clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_read_only = false;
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
// commit makes stale before its first write. Inner levels are savepoints.
Transaction::Transaction(ScheduleDatabase& db) : m_db(db) {
    if (!db.m_db)
        db.raise("transaction");
    // Told before anything is tried, so the cause is the same whatever the change would touch.
    if (db.m_read_only)
        throw DatabaseError("the database is read-only", DatabaseFault::ReadOnly);
    if (db.m_savepoint_depth > 0)
        m_name = "vm_sp" + std::to_string(db.m_savepoint_depth);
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
