#pragma once
// The copy of one weekday's tasks over other weekdays. Each target day is cleared and refilled as
// one transaction, so a target either ends up holding the copy or stays exactly as it was; every
// failure is reported through the message service with its own fixed text.
// Threading: interface thread only; uses the connection's result set while an operation runs.

#include <string>
#include <string_view>
#include <vector>

class ScheduleDatabase;
class MessageService;

class DayCopy {
public:
    DayCopy(ScheduleDatabase& db, MessageService& messages);

    // Asks whether to copy; on OK copies the source day over each target day in the order given
    // (a target equal to the source is left alone), then reports "Copy completed!", also when no
    // target was given and also after failures. False when the question was cancelled.
    bool copy_days(std::string_view source_code, const std::vector<std::string>& target_codes);

    // One target day: cleared and filled from the source as one transaction. True when the target
    // now holds the copy; false when a failure (already reported) left it as it was.
    bool copy_day(std::string_view source_code, std::string_view target_code);

    // The day's stored step count text; empty when the day has no header row. A failed read
    // reports "Exception of Total Length Data" and gives the text read so far.
    std::string read_day_step_count(std::string_view day_code);

    // Removes every task of the day and sets its step count to "0x00,". False after a reported
    // failure; the caller's transaction then undoes what was done.
    bool clear_target_day(std::string_view target_code);

    // Adds copies of the source day's tasks, in step order, to the target day: `week` and
    // `weektitle` of the target, every other column as stored. The target's step count becomes the
    // number of tasks copied. False after a reported failure.
    bool copy_tasks(std::string_view source_code, std::string_view target_code);

    // Writes the text into the day's step count. Throws DatabaseError, also when the day has no
    // header row.
    void set_day_step_count(std::string_view day_code, const std::string& text);

private:
    ScheduleDatabase& m_db;
    MessageService& m_messages;
};
