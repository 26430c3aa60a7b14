#pragma once
// What an upload of some days sends, without a port: the upload session itself runs against a
// line that records every frame instead of sending it and a controller that is always ready and
// never loses the line. So the frames are the session's own, built by its own code from the
// stored rows: per day the busy query, the day header, one task frame per step and the
// end-of-day command, then the closing idle commands of a successful session (the session's two
// and its worker's two) - or, when a row cannot be read, what the session sends then.
// Threading: the thread that owns the database connection; the session's worker is waited for.

#include "protocol/HexText.h"

#include <cstdint>
#include <string>
#include <vector>

class ScheduleDatabase;

struct DryRun {
    std::vector<Bytes> frames;
    std::vector<std::string> messages; // what the session would have told the operator
    bool completed = false;            // the session ended with "Upload Completed!"
};

// days: day codes 1..7 (sent Monday first whatever the order given).
DryRun dry_run_upload(ScheduleDatabase& db, const std::vector<std::uint8_t>& days);
