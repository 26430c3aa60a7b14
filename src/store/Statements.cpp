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

std::string sql::columns_probe(std::string_view table, std::string_view columns) {
    return "SELECT count(*) FROM (SELECT " + std::string(columns) + " FROM " + quoted(table) + " LIMIT 0)";
}
