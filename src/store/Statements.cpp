#include "store/Statements.h"

namespace {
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

// Both write one row, so a failed constraint has nothing of its own statement to undo: OR FAIL
// then acts as the default ABORT does, and spares SQLite a statement journal, which would copy and
// encrypt every page the statement touches a second time (the enclosing transaction still rolls
// back whole).
std::string update_row_sql(std::string_view table, const std::vector<std::string>& columns) {
    std::string s = "UPDATE OR FAIL " + quoted(table) + " SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i)
            s += ", ";
        s += quoted(columns[i]) + " = ?" + std::to_string(i + 1);
    }
    return s + " WHERE rowid = ?" + std::to_string(columns.size() + 1);
}

std::string insert_row_sql(std::string_view table, const std::vector<std::string>& columns) {
    if (columns.empty())
        return "INSERT OR FAIL INTO " + quoted(table) + " DEFAULT VALUES";
    std::string names, marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            names += ", ";
            marks += ", ";
        }
        names += quoted(columns[i]);
        marks += "?" + std::to_string(i + 1);
    }
    return "INSERT OR FAIL INTO " + quoted(table) + " (" + names + ") VALUES (" + marks + ")";
}

std::string sql::columns_probe(std::string_view table, std::string_view columns) {
    return "SELECT count(*) FROM (SELECT " + std::string(columns) + " FROM " + quoted(table) + " LIMIT 0)";
}
