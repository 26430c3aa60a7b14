#pragma once
// One prepared statement of a connection, and the cache that keeps a connection's statements for
// reuse. Every value is bound (?1, ?2, ...), so no value can change what a statement does.
// Threading: a Statement and its cache belong to their connection's thread.

#include "store/DatabaseError.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A bound value: text as text, whole numbers as numbers, nullptr as NULL.
using SqlValue = std::variant<std::string, long long, std::nullptr_t>;

// Prepared statements a connection keeps for reuse, by text. Used by one thread at a time.
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    sqlite3_stmt* take(const std::string& text);
    void give_back(std::string text, sqlite3_stmt* statement);
    void clear();

private:
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

// A statement and, once stepped onto one, the row it returned. It finalizes itself, or goes back
// to the cache it came from; it is to end before the connection does.
class Statement {
public:
    // Prepared for this one use (Throws DatabaseError when rejected).
    Statement(sqlite3* db, std::string_view text);
    // Taken from the cache, or prepared and given to the cache when it ends: editing runs the same
    // few texts again and again.
    Statement(sqlite3* db, std::string_view text, StatementCache& cache);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Throws DatabaseError unless there is one value for each parameter.
    void bind_all(const std::vector<SqlValue>& values);
    // Moves to the next row: true while there is one. Throws DatabaseError when the statement fails.
    bool step();

    // The current row; each throws DatabaseError before the first row and after the last.
    // Catalogue queries select the row key first, then the fields.
    long long key() const;
    // The position of a field among the row's columns (letter case ignored; the row key's column
    // is none of them). Throws DatabaseError for an unknown field.
    int field_index(std::string_view field) const;
    // The same position, or -1 when the statement has no such field.
    int find_field(std::string_view field) const;
    // The value at a position; nullopt for NULL.
    std::optional<std::string> value_at(int index) const;
    // The field's value as text. Throws DatabaseError for an unknown field or a NULL value.
    std::string text(std::string_view field) const;
    bool is_null(std::string_view field) const;

    sqlite3_stmt* get() const { return m_stmt; }

private:
    void require_row() const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    StatementCache* m_cache = nullptr;
    std::string m_text;
    bool m_on_row = false;
    // The columns' names, read from SQLite at the first lookup by name: a list reads fields by
    // name row after row.
    mutable std::vector<std::string> m_names;
};

// Runs statements without values (pragmas, transaction control, a schema); throws DatabaseError
// with SQLite's message when one fails.
void exec_plain(sqlite3* db, const char* text);
