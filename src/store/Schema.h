#pragma once
// The schedule database's tables, a new file's default content, and the check of a chosen file.

#include <string>

// Creates a new schedule database at path with the six tables, the seven day headers and the
// default lookup content. Throws DatabaseError when the file exists or cannot be made.
void create_schedule_database(const std::string& path, const std::string& password);

class ScheduleDatabase;

// Why a connected database is not a schedule database (its six tables with the columns every
// reader relies on, and the seven day headers), or empty text when it is one.
std::string schedule_schema_problem(ScheduleDatabase& connected);

// The triggers, views, and tables and indexes the program does not know, named, in a connected
// database; empty text when it holds none. A file about to become the schedule must hold none.
std::string unknown_schema_objects(ScheduleDatabase& connected);

// Why the zone rows of a connected database cannot serve the editor, or empty text when they can:
// every zone 1 to 24 needs its ZoneStateTable row, and both its Close and its Open value must be
// an item. Without them a zone keeps whatever value it held before, unseen by the operator. The
// values must also keep the zone rules (zone_values_problem): else a zone shown closed sends a bit.
std::string zone_rows_problem(ScheduleDatabase& connected);

// Whether the file opens with the password and holds the six tables and the seven day headers.
// On failure, reason (when given) says why, without the password.
bool is_schedule_database(const std::string& path, const std::string& password, std::string* reason = nullptr);
