#pragma once
// The copy of one weekday's tasks over other weekdays. Each target day is cleared and refilled as
// one transaction, so a target either ends up holding the copy or stays exactly as it was; every
// failure is reported through the message service with its own fixed text.
// Threading: interface thread only.

#include "store/ScheduleStore.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ScheduleDatabase;
class MessageService;

// Runs an edit of the days, written through db, as one undoable step under a label
// (ScheduleEditor::record_edit).
using EditRecorder = std::function<void(ScheduleDatabase& db, std::string label, const std::vector<std::uint8_t>& days,
                                        const std::function<void()>& edit)>;

class DayCopy {
public:
    DayCopy(ScheduleDatabase& db, MessageService& messages);
    // copy_days then makes its copies one recorded step; failures are reported after it.
    void set_recorder(EditRecorder recorder) { m_recorder = std::move(recorder); }

    // Asks whether to copy; on OK copies the source day over each target day in the order given
    // (a target equal to the source is left alone), then reports "Copy completed!", also when no
    // target was given and also after failures. False when the question was cancelled.
    // Days are day codes 1 (Monday) to 7; the store refuses another.
    bool copy_days(std::uint8_t source, const std::vector<std::uint8_t>& targets);

    // One target day: cleared and filled from the source as one transaction. True when the target
    // now holds the copy; false when a failure (already reported with the failing step's message)
    // left it as it was.
    bool copy_day(std::uint8_t source, std::uint8_t target);

    // The day's stored step count text; empty when the day has no header row. A failed read
    // reports "Exception of Total Length Data" and gives empty text.
    std::string read_day_step_count(std::uint8_t day);

private:
    ScheduleDatabase& m_db;
    ScheduleStore m_store;
    MessageService& m_messages;
    EditRecorder m_recorder;
};
