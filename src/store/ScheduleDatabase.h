#pragma once
// One window's connection to the schedule database: its journal, its transactions, and the
// statements it keeps prepared. Copies of the file are written in DatabaseCopy.cpp.
// Threading: a ScheduleDatabase and its statements are used by one thread at a time (the window's
// interface thread, or the upload worker while a session runs). Several connections to one file
// may live in one process.

#include "store/Statement.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

class ScheduleDatabase {
public:
    // The password is a setting. A copy stays here while the object lives (to key the copies that
    // OPEN and SAVE write), the settings hold another, and SQLCipher keeps the key derived from it;
    // so programs that open a database turn core dumps off (disable_core_dumps).
    explicit ScheduleDatabase(std::string password);
    ~ScheduleDatabase();
    ScheduleDatabase(const ScheduleDatabase&) = delete;
    ScheduleDatabase& operator=(const ScheduleDatabase&) = delete;

    // Opens an existing database file (never creates one) and proves the key with one statement,
    // so a missing file, a wrong password and a file of another kind all fail here.
    void connect(const std::string& path);
    // Opens an existing empty file (never creates one) and keys it, for a new schedule database's
    // tables to be written into it.
    void connect_new(const std::string& path);
    // Checkpoints the write-ahead log into the file first (see checkpoint).
    void disconnect();
    bool connected() const { return m_db != nullptr; }
    // Whether commits go to a write-ahead log beside the file (the mode a connection's first
    // transaction switches the file to), or to a rollback journal (a file not switched yet, or
    // one that could not be).
    bool write_ahead_log() const { return m_write_ahead_log; }
    // Copies every committed change from the write-ahead log into the file, without waiting.
    // Returns whether the file alone now holds everything committed (always so without a log);
    // false while another connection's reader still needs the log's older pages.
    bool checkpoint();
    const std::string& path() const { return m_path; }

    // A statement that returns no rows; returns the number of rows changed.
    int execute(std::string_view statement, const std::vector<SqlValue>& values = {});
    // Runs statements separated by semicolons, without values (a schema).
    void execute_script(std::string_view statements);
    // The whole number in the first column of the first row the statement returns.
    long long count(std::string_view statement, const std::vector<SqlValue>& values = {});
    // The statement with its values bound, before its first row: step() moves onto each row it
    // selects. Its rows are read whole before anything writes to them.
    Statement select(std::string_view statement, const std::vector<SqlValue>& values = {});
    // The row key of the row this connection added last.
    long long last_insert_key() const;

    // A consistent snapshot of this database written to dest_path, keyed with the same password:
    // written to a temporary file in dest's folder, synced, then renamed over dest.
    void export_copy(const std::string& dest_path);

    sqlite3* handle() const { return m_db; }

private:
    friend class Transaction;
    [[noreturn]] void raise(const char* what) const;
    // Opens and keys the file; proves the key unless the file is to be new.
    void open_keyed(const std::string& path, bool prove);
    // Runs a journal_mode pragma; whether the mode it reports is the write-ahead log.
    static bool journal_mode_is_wal(sqlite3* db, const char* pragma);

    std::string m_password;
    std::string m_path;
    sqlite3* m_db = nullptr;
    std::unique_ptr<StatementCache> m_cache;
    int m_savepoint_depth = 0;
    bool m_write_ahead_log = false;
    bool m_switch_tried = false; // this connection has asked once to switch the file to the log
};

// Makes a series of changes whole: rolls back unless committed. The outermost one is a transaction
// whose rollback leaves the file's bytes as they were; nested ones are savepoints inside it.
class Transaction {
public:
    explicit Transaction(ScheduleDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    ScheduleDatabase& m_db;
    std::string m_name; // the savepoint's name; empty for the outermost transaction
    bool m_done = false;
};
