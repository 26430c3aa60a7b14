#pragma once
// One window's connection to the schedule database, with its reusable result set.
// Threading: a ScheduleDatabase and its ResultSet are used by one thread at a time (the window's
// interface thread, or the upload worker while a session runs). Several connections to one file
// may live in one process.

#include "store/DatabaseError.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Prepared statements a connection keeps for reuse, by text. Used by one thread at a time.
class StatementCache {
public:
    ~StatementCache();
    sqlite3_stmt* take(const std::string& text);
    void give_back(std::string text, sqlite3_stmt* statement);
    void clear();

private:
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

// A bound value: text as text, whole numbers as numbers.
using SqlValue = std::variant<std::string, long long>;

class ScheduleDatabase;

// The rows of one query with a current-row position; writable (put, add_row, save_row).
class ResultSet {
public:
    bool at_end() const;
    void move_next();
    // The current row's (or pending new row's) value as text. Field names ignore letter case.
    // Throws DatabaseError at end, for an unknown field, or for a NULL value.
    std::string get(std::string_view field) const;
    // The position of a field among the result's columns (letter case ignored), and the current
    // row's value there (nullopt for NULL): for reading many rows field by field without looking
    // each name up again. Throws DatabaseError for an unknown field and at end.
    int field_index(std::string_view field) const { return column_index(field); }
    // The same position, or -1 when the result has no such field.
    int find_field(std::string_view field) const;
    const std::optional<std::string>& value_at(int index) const;
    // Whether the current row's value is NULL (which get refuses). Throws DatabaseError at end
    // and for an unknown field.
    bool is_null(std::string_view field) const;
    // The current row's key (SQLite rowid): it names the row for as long as the row exists,
    // whatever is written into it. Throws DatabaseError at end and for a pending new row.
    long long row_key() const;
    // Sets a field of the pending new row, or of the current row.
    void put(std::string_view field, const std::string& text);
    void add_row();
    // Writes the pending new row, or the current row's changed fields, at once.
    void save_row();
    void release();
    bool is_open() const { return m_open; }
    std::size_t row_count() const { return m_rows.size(); }

private:
    friend class ScheduleDatabase;
    struct Row {
        long long rowid = 0;
        std::vector<std::optional<std::string>> values;
        std::vector<bool> changed;
    };
    int column_index(std::string_view field) const;
    Row& target_row();
    const Row& readable_row() const;

    ScheduleDatabase* m_db = nullptr;
    bool m_open = false;
    std::string m_table;
    std::vector<std::string> m_columns; // without rowid
    std::vector<Row> m_rows;
    std::size_t m_pos = 0;
    std::optional<Row> m_new;
};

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
    // Opens the window's result set on the rows the statement selects (releasing it first).
    ResultSet& query(std::string_view statement, const std::vector<SqlValue>& values = {});
    ResultSet& result() { return m_result; }
    // The row key of the row this connection added last.
    long long last_insert_key() const;

    // A consistent snapshot of this database written to dest_path, keyed with the same password:
    // written to a temporary file in dest's folder, synced, then renamed over dest.
    void export_copy(const std::string& dest_path);

    sqlite3* handle() const { return m_db; }

private:
    friend class ResultSet;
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
    ResultSet m_result;
    int m_savepoint_depth = 0;
    bool m_write_ahead_log = false;
    bool m_switch_tried = false; // this connection has asked once to switch the file to the log
};

// Gives a result set back when the operation that opened it ends, also when it fails, so that
// the next query of the same connection works.
class ReleaseOnExit {
public:
    explicit ReleaseOnExit(ResultSet& r) : m_r(r) {}
    ~ReleaseOnExit() { m_r.release(); }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

private:
    ResultSet& m_r;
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
