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
    // so a missing file, a wrong password and a file of another kind all fail here, each with its
    // fault. A file this user cannot write, or in a folder this user cannot write, opens for
    // reading only (read_only). A log beside the file that may belong to another file is refused
    // (ForeignLog) before SQLite could apply it. A file kept with a write-ahead log is switched to
    // the rollback journal, which fails Busy while another program holds it that way.
    // Reading only: the file is never written, whatever journal it is kept with (a chosen file
    // that is only to be copied).
    enum class Use { Edit, ReadOnly };
    void connect(const std::string& path, Use use = Use::Edit);
    // Opens an existing empty file (never creates one) and keys it, for a new schedule database's
    // tables to be written into it.
    void connect_new(const std::string& path);
    void disconnect();
    bool connected() const { return m_db != nullptr; }
    // Whether every change fails ReadOnly: the file, its folder or its medium cannot be written.
    bool read_only() const { return m_read_only; }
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

    // A consistent snapshot of this database written to dest_path, keyed with the same password.
    // A dest that is a database this password opens gets the content through SQLite (bring_in),
    // so that every other connection to it waits for the copy or sees it whole; anything else is
    // replaced by a temporary file in dest's folder, synced, then renamed over it, unless a log
    // lies beside dest that the new file would meet (ForeignLog).
    void export_copy(const std::string& dest_path);
    // Replaces this connection's whole database with source's content, through SQLite's backup
    // in one write transaction: other connections to the file (of this program or another) wait
    // for it or see it whole, and a failure leaves the file as it was. Fails Busy while another
    // connection reads or writes for longer than the busy wait.
    void bring_in(ScheduleDatabase& source);

    sqlite3* handle() const { return m_db; }

private:
    friend class Transaction;
    [[noreturn]] void raise(const char* what) const;
    // Opens and keys the file; proves the key unless the file is to be new.
    void open_keyed(const std::string& path, bool prove, Use use);
    // Puts the file on the rollback journal (see the definition).
    void use_rollback_journal();

    std::string m_password;
    std::string m_path;
    sqlite3* m_db = nullptr;
    std::unique_ptr<StatementCache> m_cache;
    int m_savepoint_depth = 0;
    bool m_read_only = false;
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
