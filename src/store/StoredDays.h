#pragma once
// The stored rows an edit of some days can change, read with their row keys and put back exactly:
// what undo and redo restore. Every day header is held (ADD and MODIFY write the power times into
// all seven), and every task of the days named.
// Threading: as its ScheduleDatabase (one thread at a time).

#include "store/DatabaseError.h"
#include "store/ScheduleTypes.h"

#include <cstdint>
#include <vector>

class ScheduleDatabase;

struct StoredDays {
    std::vector<std::uint8_t> days;    // ascending, each once
    std::vector<HeaderRecord> headers; // every header row, in key order
    std::vector<TaskRecord> tasks;     // the days' tasks, day by day as in `days`, each day's in key order

    // Row for row the same, keys and every column's text (NULL included).
    bool same_rows(const StoredDays& other) const;
};

// Raised when rows are to be put back over a schedule that no longer holds what they replace:
// another program has changed it since.
class ScheduleChangedError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The rows of those days (day codes 1..7; repeats count once). Throws DatabaseError when they
// cannot be read.
StoredDays read_stored_days(ScheduleDatabase& db, std::vector<std::uint8_t> days);

// In one transaction, makes the days hold exactly `wanted` (every row with its key and every
// column as it was), provided they hold exactly `expected` now; both must name the same days.
// Throws ScheduleChangedError when they do not, DatabaseError when a write fails; either way
// nothing changed. Only the rows that differ are written.
void put_back_stored_days(ScheduleDatabase& db, const StoredDays& expected, const StoredDays& wanted);
