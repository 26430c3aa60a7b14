#include "schedule/DayCopy.h"

#include "schedule/DayModel.h"
#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"
#include "services/Services.h"
#include "store/Statements.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

namespace {
constexpr const char* kConfirmCopy = "Are you sure you want to copy your selected data tables?";
constexpr const char* kCopyCompleted = "Copy completed!";
constexpr const char* kStepCountReadError = "Exception of Total Length Data";
constexpr const char* kDeleteError = "删除任务\"%d\"操作失败!";
constexpr const char* kZeroError = "Exception of Data Zero";
constexpr const char* kTaskCopyError = "Unusual Single-Data Access!";
constexpr const char* kStepCountWriteError = "Unusual Single-Data Filling!";

constexpr std::size_t kWeekColumn = 3;
constexpr std::size_t kWeekTitleColumn = 4;
static_assert(kTaskColumns[kWeekColumn] == "week" && kTaskColumns[kWeekTitleColumn] == "weektitle");

using TaskTexts = std::array<std::string, kTaskColumns.size()>;

std::string delete_error_text(int step) {
    char text[64];
    std::snprintf(text, sizeof text, kDeleteError, step);
    return text;
}
} // namespace

DayCopy::DayCopy(ScheduleDatabase& db, MessageService& messages) : m_db(db), m_messages(messages) {}

bool DayCopy::copy_days(std::string_view source_code, const std::vector<std::string>& target_codes) {
    if (!m_messages.ask(kConfirmCopy, kConfirmCaption, MessageService::Icon::Question))
        return false;
    for (const auto& target : target_codes) {
        // Clearing the source would lose the very tasks to be copied; a day copied onto itself
        // is already what the copy would make of it.
        if (equal_nocase(target, source_code))
            continue;
        copy_day(source_code, target);
    }
    m_messages.show_message(kCopyCompleted);
    return true;
}

bool DayCopy::copy_day(std::string_view source_code, std::string_view target_code) {
    std::optional<Transaction> transaction;
    try {
        transaction.emplace(m_db);
    } catch (const DatabaseError&) {
        // Nothing can be changed on this connection: the clearing is the step that fails.
        m_messages.show_message(delete_error_text(1));
        return false;
    }
    if (!clear_target_day(target_code) || !copy_tasks(source_code, target_code))
        return false; // the transaction rolls the target back
    try {
        transaction->commit();
    } catch (const DatabaseError&) {
        m_messages.show_message(kStepCountWriteError);
        return false;
    }
    return true;
}

std::string DayCopy::read_day_step_count(std::string_view day_code) {
    std::string text;
    try {
        ResultSet& r = m_db.query(sql::kDayRow, {std::string(day_code)});
        ReleaseOnExit release(r);
        if (!r.at_end())
            text = r.get("AllSteps");
    } catch (const DatabaseError&) {
        m_messages.show_message(kStepCountReadError);
    }
    return text;
}

bool DayCopy::clear_target_day(std::string_view target_code) {
    try {
        // All of the day's tasks, not only those its stored count names, so that no stale task
        // stays beside the copied ones. One statement: it removes all of them or none.
        m_db.execute(sql::kDeleteDayTasks, {std::string(target_code)});
    } catch (const DatabaseError&) {
        m_messages.show_message(delete_error_text(1));
        return false;
    }
    try {
        set_day_step_count(target_code, std::string(kNoCode));
    } catch (const DatabaseError&) {
        m_messages.show_message(kZeroError);
        return false;
    }
    return true;
}

bool DayCopy::copy_tasks(std::string_view source_code, std::string_view target_code) {
    const std::string target_name = day_name(target_code);
    int copied = 0;
    try {
        // The source's rows are read whole before any is written: the connection has one result
        // set, and the rows to copy are exactly the ones stored, whatever the step count says.
        std::vector<TaskTexts> tasks;
        {
            ResultSet& r = m_db.query(sql::kDayTasksByStep, {std::string(source_code)});
            ReleaseOnExit release(r);
            for (; !r.at_end(); r.move_next()) {
                TaskTexts& t = tasks.emplace_back();
                for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
                    t[i] = r.get(kTaskColumns[i]);
            }
        }
        for (TaskTexts& t : tasks) {
            t[kWeekColumn] = std::string(target_code);
            t[kWeekTitleColumn] = target_name;
            ResultSet& r = m_db.query(sql::kAllTasks);
            ReleaseOnExit release(r);
            r.add_row();
            for (std::size_t i = 0; i < kTaskColumns.size(); ++i)
                r.put(kTaskColumns[i], t[i]);
            r.save_row();
            ++copied;
        }
    } catch (const DatabaseError&) {
        m_messages.show_message(kTaskCopyError);
        return false;
    }
    try {
        set_day_step_count(target_code, format_item(copied));
    } catch (const DatabaseError&) {
        m_messages.show_message(kStepCountWriteError);
        return false;
    }
    return true;
}

void DayCopy::set_day_step_count(std::string_view day_code, const std::string& text) {
    ResultSet& r = m_db.query(sql::kDayRow, {std::string(day_code)});
    ReleaseOnExit release(r);
    // No test for the end first: a day without a header row fails here.
    r.put("Allsteps", text);
    r.save_row();
}
