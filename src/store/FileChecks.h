#pragma once
// Checks of a schedule file's place on disk, made before SQLite opens it.

#include <string>

// The folder that holds path ("." for a bare name).
std::string parent_folder(const std::string& path);

// Why a log beside the database file at path must not be applied to it, or empty text. A
// write-ahead log with frames in it (this program keeps none) was left by another program or an
// earlier run and may belong to another file that carried the name. A rollback journal left by a
// killed program is applied by SQLite at the next read; one whose copy of the first page holds
// another file's salt belongs to another file.
std::string leftover_log_problem(const std::string& path);

// Whether a log lies beside path that SQLite would apply to whatever file carries the name: a
// write-ahead log with frames, or a rollback journal with its header (a hot one). An empty
// journal, or one whose header was never synced, is never played back.
bool log_beside(const std::string& path);
