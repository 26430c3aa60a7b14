#include "StoredRows.h"

#include "CliArgs.h"
#include "CliText.h"
#include "schedule/DayModel.h"
#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"
#include "store/Statements.h"

#include <optional>

namespace {

std::string day_label(std::uint8_t day) {
    const Weekday* d = find_weekday(day);
    return d ? std::string(d->name) : "day " + std::to_string(day);
}

std::string day_code(std::uint8_t day) {
    const Weekday* d = find_weekday(day);
    if (!d)
        throw CommandFailed("day " + std::to_string(day) + " is not a weekday");
    return std::string(d->code_text);
}

// The column's text; a NULL fails the command, named by `where`.
std::string text_of(const ResultSet& r, std::string_view column, const std::string& where) {
    if (r.is_null(column))
        throw CommandFailed(where + ": column " + std::string(column) + " is empty (NULL)");
    return r.get(column);
}

// How a task is named in a message: by its step number, or when that cannot be read by the step
// item the upload sends, or else by its place in the list.
std::string task_label(const ResultSet& r, const std::string& day, std::size_t index, const std::optional<int>& step) {
    if (step)
        return day + " step " + std::to_string(*step);
    if (!r.is_null("step"))
        if (const auto item = first_item_value(r.get("step")); item && *item >= 1 && *item <= kMaxSteps)
            return day + " step " + std::to_string(*item);
    return day + " task " + std::to_string(index + 1) + " in step order";
}

} // namespace

StoredHeader read_day_header(ScheduleDatabase& db, std::uint8_t day) {
    const std::string where = day_label(day) + " day header";
    ResultSet& r = db.query(sql::kDayRow, {day_code(day)});
    ReleaseOnExit release(r);
    if (r.at_end())
        throw CommandFailed(day_label(day) + " has no day header");
    StoredHeader h;
    h.all_steps = text_of(r, "AllSteps", where);
    h.power_on_hour = text_of(r, "H_PowerOn", where);
    h.power_on_minute = text_of(r, "M_PowerOn", where);
    h.power_off_hour = text_of(r, "H_PowerOff", where);
    h.power_off_minute = text_of(r, "M_PowerOff", where);
    return h;
}

std::vector<StoredTask> read_day_tasks(ScheduleDatabase& db, std::uint8_t day) {
    const std::string day_name = day_label(day);
    std::vector<StoredTask> tasks;
    ResultSet& r = db.query(sql::kDayTasksByStep, {day_code(day)});
    ReleaseOnExit release(r);
    for (std::size_t index = 0; !r.at_end(); r.move_next(), ++index) {
        const bool title_null = r.is_null("steptitle");
        const std::string title = title_null ? std::string() : r.get("steptitle");
        const std::optional<int> step = title_null ? std::nullopt : step_number(title);
        const std::string where = task_label(r, day_name, index, step);
        if (!step)
            throw CommandFailed(where + ": column steptitle " +
                                (title_null ? std::string("is empty (NULL)") : quote(title) + " is not a step number"));
        for (const std::string_view column : kTaskColumns)
            text_of(r, column, where);
        StoredTask t;
        t.key = r.row_key();
        t.step = *step;
        t.play_time = r.get("PlayTime");
        t.media = r.get("media");
        t.mode = r.get("mode");
        t.music = r.get("Music");
        t.remark = r.get("remark");
        t.roombits = r.get("roombits");
        tasks.push_back(std::move(t));
    }
    return tasks;
}

void check_day(ScheduleDatabase& db, std::uint8_t day) {
    read_day_header(db, day);
    read_day_tasks(db, day);
}
