#pragma once
// The copy of one weekday's tasks over other weekdays. Each target day is cleared and refilled as
// one transaction, so a target either ends up holding the copy or stays exactly as it was; every
// failure is reported through the message service with its own fixed text.
// Threading: interface thread only.

#include "store/ScheduleStore.h"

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

    // One target day: cleared and filled from the source as one transaction (a day code text
    // such as "0x03,"). True when the target now holds the copy; false when a failure (already
    // reported with the failing step's message) left it as it was.
    bool copy_day(std::string_view source_code, std::string_view target_code);

    // The day's stored step count text; empty when the day has no header row. A failed read
    // reports "Exception of Total Length Data" and gives empty text.
    std::string read_day_step_count(std::string_view day_code);

private:
    ScheduleStore m_store;
    MessageService& m_messages;
};
