#pragma once
// Direct SQL on a test database beside the code under test: to prepare rows, inject failures
// with triggers, and read back every column exactly as stored.

#include "store/ScheduleDatabase.h"

#include <map>
#include <string>
#include <vector>

using Row = std::map<std::string, std::string>;

// Runs the statement on the connection's handle; a failure ends the test run.
void exec_sql(ScheduleDatabase& db, const std::string& statement);
// Every row as column name → text ("<null>" for NULL).
std::vector<Row> select_rows(ScheduleDatabase& db, const std::string& statement);
// The day's PreSendTable row (empty when missing) and its tasks in step order; day is 1..7.
Row day_header(ScheduleDatabase& db, int day);
std::vector<Row> day_tasks(ScheduleDatabase& db, int day);
// Every row of both schedule tables as text, to show that a failed operation changed nothing.
std::string schedule_snapshot(ScheduleDatabase& db);
// Recreates the table without its NOT NULL constraints, keeping its columns, collations and rows
// in their order, so that a test can store NULL where a file from another program may hold one.
void loosen_table(ScheduleDatabase& db, const std::string& table);
