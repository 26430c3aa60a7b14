/*
 * Copies one day over others through the store and turns failures into messages. copy_days asks
 * first, drops the source from the targets, runs the copies (inside the recorder when one is set)
 * and only then shows the failures it gathered, followed by the completion text. copy_day handles
 * a single target and reports at once, without the question or the recorder.
 */
#include "schedule/DayCopy.h"

#include "schedule/EditStatus.h"
#include "services/Services.h"
#include "store/DatabaseError.h"

#include <cstdio>

namespace {
constexpr const char* kConfirmCopy = "Are you sure you want to copy your selected data tables?";
constexpr const char* kCopyCompleted = "Copy completed!";
constexpr const char* kStepCountReadError = "Exception of Total Length Data";
constexpr const char* kDeleteError = "删除任务\"%d\"操作失败!";
constexpr const char* kZeroError = "Exception of Data Zero";
constexpr const char* kTaskCopyError = "Unusual Single-Data Access!";
constexpr const char* kStepCountWriteError = "Unusual Single-Data Filling!";

std::string delete_error_text(int step) {
    char text[64];
    std::snprintf(text, sizeof text, kDeleteError, step);
    return text;
}

std::string failure_text(CopyFailure failure) {
    switch (failure) {
    // The failure value carries no step number, so this message names step 1 in every case.
    case CopyFailure::Clear:
        return delete_error_text(1);
    case CopyFailure::ZeroCount:
        return kZeroError;
    case CopyFailure::Tasks:
        return kTaskCopyError;
    case CopyFailure::StepCount:
    // None does not get here: copy_all and copy_day both filter it out first.
    case CopyFailure::None:
        break;
    }
    return kStepCountWriteError;
}

} // namespace

DayCopy::DayCopy(ScheduleDatabase& db, MessageService& messages) : m_db(db), m_store(db), m_messages(messages) {}

bool DayCopy::copy_days(std::uint8_t source, const std::vector<std::uint8_t>& targets) {
    if (!m_messages.ask(kConfirmCopy, kConfirmCaption, MessageService::Icon::Question))
        return false;
    std::vector<std::uint8_t> days;
    for (const std::uint8_t target : targets)
        // Clearing the source would lose the very tasks to be copied; a day copied onto itself
        // is already what the copy would make of it.
        if (target != source)
            days.push_back(target);
    // Each failure is told once the copies are done, so that no question waits while they hold the file.
    std::vector<CopyFailure> failures;
    // A failure returned for one target does not stop the rest: with targets 2, 3 and 4, a failure
    // for 3 still lets 4 be copied. The lambda refers to locals of this call, so a recorder must
    // run it before returning and not keep it.
    const auto copy_all = [&] {
        for (const std::uint8_t target : days)
            if (const CopyFailure failure = m_store.copy_day(source, target); failure != CopyFailure::None)
                failures.push_back(failure);
    };
    try {
        // When the filter leaves no days, no step is recorded and copy_all has nothing to do.
        if (m_recorder && !days.empty()) {
            m_recorder(m_db, "COPY " + status_text::days({source}) + " TO " + status_text::days(days), days, copy_all);
        } else {
            copy_all();
        }
    } catch (const DatabaseError&) {
        // The step could not be read or written around the copies: none of them stayed.
        failures.assign(1, CopyFailure::Clear);
    }
    for (const CopyFailure failure : failures)
        m_messages.show_message(failure_text(failure));
    m_messages.show_message(kCopyCompleted);
    return true;
}

bool DayCopy::copy_day(std::uint8_t source, std::uint8_t target) {
    const CopyFailure failure = m_store.copy_day(source, target);
    if (failure != CopyFailure::None)
        m_messages.show_message(failure_text(failure));
    return failure == CopyFailure::None;
}

std::string DayCopy::read_day_step_count(std::uint8_t day) {
    std::optional<HeaderRecord> header;
    try {
        header = m_store.read_day_header(day);
    } catch (const DatabaseError&) {
        m_messages.show_message(kStepCountReadError);
        return {};
    }
    if (!header)
        return {};
    // A missing header row gives empty text silently, but a row whose count is unset also shows
    // the read error.
    const StoredText& count = (*header)[HeaderColumn::AllSteps];
    if (!count)
        m_messages.show_message(kStepCountReadError);
    return count.value_or(std::string());
}
