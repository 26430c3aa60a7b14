/*
 * Builds the statements whose table is chosen at run time. SQLite cannot bind a table name as a
 * parameter, so it is spliced in as a quoted identifier, while numbers and names remain bound
 * values.
 */
#include "store/Statements.h"

namespace {
// Doubles inner quotes, so a"b becomes "a""b" and stays one identifier.
std::string quoted(std::string_view name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + '"';
}
} // namespace

// Preparing this resolves the column names, so a missing one fails there; LIMIT 0 keeps rows from
// being read. The column list goes in unquoted.
std::string sql::columns_probe(std::string_view table, std::string_view columns) {
    return "SELECT count(*) FROM (SELECT " + std::string(columns) + " FROM " + quoted(table) + " LIMIT 0)";
}

std::string sql::create_names_table(std::string_view table) {
    return "CREATE TABLE " + quoted(table) + " (Number INTEGER PRIMARY KEY, Name TEXT NOT NULL)";
}

std::string sql::all_names(std::string_view table) {
    return "SELECT rowid, Number, Name FROM " + quoted(table) + " ORDER BY Number";
}

std::string sql::set_name(std::string_view table) {
    return "INSERT OR REPLACE INTO " + quoted(table) + " (Number, Name) VALUES (?1, ?2)";
}

std::string sql::remove_name(std::string_view table) {
    return "DELETE FROM " + quoted(table) + " WHERE Number = ?1";
}
