/*
 * Works through the SQLite handle of the database object it is given, so its statements run on
 * that object's own connection. select_rows() is the base of the reading helpers, and exec_sql()
 * of the writing ones. Rows come back as maps, so two result columns with the same name would
 * share one entry. SQL that SQLite rejects stops the process through qFatal.
 */
#include "SqlProbe.h"

#include "protocol/HexText.h"

#include <QString>
#include <QtGlobal>

#include <sqlite3.h>

void exec_sql(ScheduleDatabase& db, const std::string& statement) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db.handle(), statement.c_str(), nullptr, nullptr, &err);
    // The text is copied first because sqlite3_free() releases it; freeing the null pointer of a
    // successful run does nothing.
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        qFatal("SQL failed: %s (%s)", statement.c_str(), qPrintable(msg));
}

std::vector<Row> select_rows(ScheduleDatabase& db, const std::string& statement) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), statement.c_str(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("SQL rejected: %s", statement.c_str());
    std::vector<Row> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // SQLite returns a null pointer for NULL, from which no std::string may be built; the
            // marker also keeps NULL apart from empty text.
            row[sqlite3_column_name(st, i)] = t ? t : "<null>";
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

Row day_header(ScheduleDatabase& db, int day) {
    const auto rows = select_rows(db, "SELECT * FROM PreSendTable WHERE week = '" + format_item(day) + "'");
    return rows.empty() ? Row{} : rows.front();
}

std::vector<Row> day_tasks(ScheduleDatabase& db, int day) {
    return select_rows(db, "SELECT * FROM SendMessageTable WHERE week = '" + format_item(day) +
                               "' ORDER BY steptitle, rowid");
}

std::string schedule_snapshot(ScheduleDatabase& db) {
    std::string out;
    // Rows come in rowid order and their fields in the map's name order, so two snapshots of the
    // same content are equal strings.
    for (const char* table : {"SendMessageTable", "PreSendTable"})
        for (const auto& row : select_rows(db, std::string("SELECT rowid, * FROM ") + table + " ORDER BY rowid")) {
            for (const auto& [k, v] : row)
                out += k + "=" + v + ";";
            out += "\n";
        }
    return out;
}

void loosen_table(ScheduleDatabase& db, const std::string& table) {
    const auto rows = select_rows(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'");
    if (rows.empty())
        qFatal("no table %s", table.c_str());
    std::string create = rows.front().at("sql");
    // The erased text, with its leading space, is nine characters long; the search restarts until
    // none is left.
    for (std::size_t p; (p = create.find(" NOT NULL")) != std::string::npos;)
        create.erase(p, 9);
    const std::string head = "CREATE TABLE " + table;
    if (create.compare(0, head.size(), head) != 0)
        qFatal("unexpected definition of %s", table.c_str());
    create.replace(0, head.size(), "CREATE TABLE loose_copy");
    // The rows are copied before the old table is dropped, and the drop frees the name for the
    // rename.
    exec_sql(db, create + "; INSERT INTO loose_copy SELECT * FROM " + table + " ORDER BY rowid; DROP TABLE " + table +
                     "; ALTER TABLE loose_copy RENAME TO " + table);
}
