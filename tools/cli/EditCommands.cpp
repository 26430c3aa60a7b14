// add, modify, delete and copy: the main window's ADD, MODIFY and DELETE as typed operations on
// the store, with the names resolved through the choice catalogue, and the copy dialog's day copy.

#include "CliText.h"
#include "Commands.h"
#include "OfferedChoices.h"
#include "StoredRows.h"
#include "TaskChoices.h"
#include "schedule/DayCopy.h"
#include "schedule/DayModel.h"
#include "schedule/EditStatus.h"
#include "services/Services.h"
#include "store/DatabaseError.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleNames.h"
#include "store/ScheduleStore.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

std::string day_label(std::uint8_t code) {
    return std::string(find_weekday(code)->name);
}

int step_argument(const std::string& text) {
    const std::optional<int> step = text.size() <= 3 ? step_number(text) : std::nullopt;
    if (!step || *step < 1 || *step > kMaxSteps)
        throw UsageError(quote(text) + " is not a step number (1 to " + std::to_string(kMaxSteps) + ")");
    return *step;
}

TaskChoices task_options(const ParsedArgs& args) {
    TaskChoices c;
    if (const auto v = args.value("--time")) {
        c.time = parse_task_time(*v);
        if (!c.time)
            throw UsageError("--time " + quote(*v) + " is not a time of day HH:MM:SS");
    }
    for (const auto& [option, target] : {std::pair{"--power-on", &c.power_on}, std::pair{"--power-off", &c.power_off}})
        if (const auto v = args.value(option)) {
            *target = parse_power_time(*v);
            if (!*target)
                throw UsageError(std::string(option) + " " + quote(*v) + " is not a time of day HH:MM");
        }
    if (const auto v = args.value("--zones")) {
        std::string why;
        c.zones = parse_zone_list(*v, kZonesShown, &why);
        if (!c.zones)
            throw UsageError("--zones: " + why);
    }
    c.media = args.value("--media");
    c.mode = args.value("--mode");
    c.track = args.value("--track");
    c.remark = args.value("--remark");
    if (c.remark)
        if (const std::string why = remark_problem(*c.remark); !why.empty())
            throw UsageError("--remark: " + why);
    return c;
}

// The row key of the day's task that shows `step` (the first one in the list's order); fails when
// no task does.
RowKey task_key(ScheduleStore& store, std::uint8_t day, int step) {
    for (const TaskRecord& t : read_day_tasks(store, day))
        if (t.step() == step)
            return t.key;
    throw CommandFailed(day_label(day) + " has no task " + std::to_string(step));
}

// The row key of the day's one task that shows `step`. Two rows with one number (a damaged or
// hand-edited day) are refused with both named: deleting either would be a guess.
RowKey only_task_key(ScheduleStore& store, std::uint8_t day, int step) {
    std::vector<TaskRecord> named;
    for (TaskRecord& t : read_day_tasks(store, day))
        if (t.step() == step)
            named.push_back(std::move(t));
    if (named.empty())
        throw CommandFailed(day_label(day) + " has no task " + std::to_string(step));
    if (named.size() == 1)
        return named.front().key;
    std::string rows;
    for (const TaskRecord& t : named)
        rows += (rows.empty() ? "" : ", ") + t[TaskColumn::PlayTime].value_or(std::string()) + " " +
                quote(t[TaskColumn::Remark].value_or(std::string()));
    throw CommandFailed(day_label(day) + " has " + std::to_string(named.size()) + " tasks numbered " +
                        std::to_string(step) + " (" + rows + "); nothing was deleted");
}

// The step number the task has now; fails when it is gone.
int step_of(ScheduleStore& store, std::uint8_t day, RowKey key, const char* what) {
    for (const TaskRecord& t : read_day_tasks(store, day))
        if (t.key == key)
            return *t.step();
    throw CommandFailed(std::string("the ") + what + " task is not in the database");
}

// Refuses a MODIFY that would store other codes than the task holds: what the task holds must be
// what the choice lists show once its row is shown.
void check_shown_choices(const ChoiceCatalogue& catalogue, const TaskRecord& task, const TaskDraft& d, int step,
                         const TaskChoices& choices) {
    using C = TaskColumn;
    const std::string media = catalogue.tables().media_name(task[C::Media]);
    // close and AUX play nothing that has a mode or a track: the list shows none.
    const bool plays = media != "close" && media != "AUX";
    const std::string mode = plays ? catalogue.tables().mode_name(task[C::Mode]) : std::string();
    const auto track_number = item_number(task[C::Music]);
    const std::string track = plays && track_number ? std::to_string(*track_number) : std::string();
    if (!choices.media && !equal_nocase(media, d.media_name()))
        throw UsageError("task " + std::to_string(step) + "'s media " + quote(media) +
                         " is not among the offered media; give --media");
    if (!choices.media && !choices.mode && !catalogue.modes_of(d.offer_of).empty() && !d.mode)
        throw UsageError("task " + std::to_string(step) + "'s mode " + quote(mode) + " is not offered for media " +
                         quote(media) + "; give --mode");
    if (!choices.media && !choices.track && !catalogue.tracks_of(d.offer_of).empty() && !d.track)
        throw UsageError("task " + std::to_string(step) + "'s track " + quote(track) + " is not offered for media " +
                         quote(media) + "; give --track");
}

// The task's values, or the failure: a chosen entry whose code cannot be read stores nothing.
TaskValues values_to_store(const TaskDraft& draft, MessageService& messages) {
    TaskValues values;
    if (const auto unreadable = task_values(draft, values)) {
        messages.show_message(editor_text::kNotSaved);
        throw CommandFailed(unreadable_code_text(*unreadable) + "; nothing was stored");
    }
    return values;
}

// The window says so when the media shown has a code that cannot be read.
void say_media_unreadable(const TaskDraft& draft, MessageService& messages) {
    if (draft.media && !draft.media->code.stored())
        messages.show_message(editor_text::kMediaError);
}

bool day_is_full(ScheduleStore& store, std::uint8_t day) {
    try {
        const auto header = store.read_day_header(day);
        return header && header->step_count().value_or(0) >= kMaxSteps;
    } catch (const DatabaseError&) {
        return false; // the ADD that follows fails on the same read and says so
    }
}

class AddCommand : public ScheduleCommand {
public:
    AddCommand() : ScheduleCommand(Access::StoreTasks) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        if (args.positional.size() != 1)
            throw UsageError("add takes one DAY, or several as DAY,DAY,...");
        const std::string& days = args.positional[0];
        for (std::size_t start = 0;;) {
            const std::size_t comma = days.find(',', start);
            const std::uint8_t day = day_argument(days.substr(start, comma - start));
            if (std::find(m_days.begin(), m_days.end(), day) != m_days.end())
                throw UsageError(day_label(day) + " is named twice");
            m_days.push_back(day);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        m_day = m_days.front();
        if (!args.has("--time") || !args.has("--media"))
            throw UsageError("add needs --time and --media");
        m_choices = task_options(args);
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;
    // Several days: all get the task in one transaction, or none.
    int add_to_days(const CliContext& ctx, ScheduleStore& store, const TaskValues& values, const PowerTimes& power);

    std::uint8_t m_day = 0;
    std::vector<std::uint8_t> m_days;
    TaskChoices m_choices;
};

int AddCommand::add_to_days(const CliContext& ctx, ScheduleStore& store, const TaskValues& values,
                            const PowerTimes& power) {
    DaysAdded added;
    try {
        added = store.add_task_to_days(m_days, values, power);
    } catch (const DatabaseError&) {
        ctx.messages.show_message(editor_text::kNotSaved);
        return kExitFailed;
    }
    if (!added.full_days.empty()) {
        ctx.messages.show_message(editor_text::kTooManyTasks);
        ctx.messages.show_message("No room on " + status_text::days(added.full_days) + "; nothing was added.");
        return kExitFailed;
    }
    for (std::size_t i = 0; i < m_days.size(); ++i)
        std::printf("%s\t%d\n", day_label(m_days[i]).c_str(), step_of(store, m_days[i], added.keys[i], "new"));
    return kExitDone;
}

int AddCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    ScheduleStore store(*db);
    for (const std::uint8_t day : m_days)
        check_day(store, day);
    if (m_choices.track)
        m_choices.track_names = names_to_show(*db).tracks;
    const ChoiceCatalogue catalogue = read_catalogue_for_tasks(store, ctx.messages);
    TaskDraft draft = new_task(catalogue, day_power_times(store, m_day));
    if (const std::string why = apply_task_choices(catalogue, draft, m_choices, MissingChoice::First); !why.empty())
        throw UsageError(why);
    say_media_unreadable(draft, ctx.messages);
    if (m_days.size() > 1)
        return add_to_days(ctx, store, values_to_store(draft, ctx.messages), draft.power);
    if (day_is_full(store, m_day)) {
        ctx.messages.show_message(editor_text::kTooManyTasks);
        // A media whose code cannot be read is named even so: it would not be stored either.
        if (const auto unreadable = unreadable_entry(draft.media, ChoiceTable::Media))
            throw CommandFailed(unreadable_code_text(*unreadable) + "; nothing was stored");
        return kExitFailed;
    }
    const TaskValues values = values_to_store(draft, ctx.messages);
    RowKey key = 0;
    try {
        key = store.add_task(m_day, values, draft.power);
    } catch (const DatabaseError& e) {
        return change_failed(ctx, editor_text::kNotSaved, e);
    }
    std::printf("%d\n", step_of(store, m_day, key, "new"));
    return kExitDone;
}

class ModifyCommand : public ScheduleCommand {
public:
    ModifyCommand() : ScheduleCommand(Access::StoreTasks) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        if (args.positional.size() != 2)
            throw UsageError("modify takes DAY and STEP");
        m_day = day_argument(args.positional[0]);
        m_step = step_argument(args.positional[1]);
        m_choices = task_options(args);
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::uint8_t m_day = 0;
    int m_step = 0;
    TaskChoices m_choices;
};

int ModifyCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    ScheduleStore store(*db);
    check_day(store, m_day);
    if (m_choices.track)
        m_choices.track_names = names_to_show(*db).tracks;
    const RowKey key = task_key(store, m_day, m_step);
    const ChoiceCatalogue catalogue = read_catalogue_for_tasks(store, ctx.messages);
    const std::optional<TaskRecord> task = store.read_task(m_day, key);
    if (!task)
        throw CommandFailed(day_label(m_day) + " has no task " + std::to_string(m_step));
    // Shown as the window shows a task, with the day's power times; MODIFY changes the task shown.
    TaskDraft draft = shown_task(catalogue, *task, day_power_times(store, m_day), ctx.messages);
    check_shown_choices(catalogue, *task, draft, m_step, m_choices);
    if (const std::string why = apply_task_choices(catalogue, draft, m_choices, MissingChoice::KeepOrFirst);
        !why.empty())
        throw UsageError(why);
    say_media_unreadable(draft, ctx.messages);
    const TaskValues values = values_to_store(draft, ctx.messages);
    try {
        store.update_task(m_day, key, values, draft.power);
    } catch (const DatabaseError& e) {
        return change_failed(ctx, editor_text::kNotSaved, e);
    }
    std::printf("%d\n", step_of(store, m_day, key, "modified"));
    return kExitDone;
}

class DeleteCommand : public ScheduleCommand {
public:
    DeleteCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        if (args.positional.size() < 2)
            throw UsageError("delete takes DAY and at least one STEP");
        m_day = day_argument(args.positional[0]);
        for (std::size_t i = 1; i < args.positional.size(); ++i)
            m_steps.insert(step_argument(args.positional[i]));
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::uint8_t m_day = 0;
    std::set<int> m_steps;
};

int DeleteCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    ScheduleStore store(*db);
    check_day(store, m_day);
    // Each deletion renumbers the day, so the tasks are named by their row keys, all taken first.
    std::vector<RowKey> keys;
    for (const int step : m_steps)
        keys.push_back(only_task_key(store, m_day, step));
    // Every named task goes, or none. The day's own power times are written back unchanged, as
    // DELETE in the window writes them.
    DatabaseFault fault = DatabaseFault::Other;
    if (store.delete_tasks(m_day, keys, day_power_times(store, m_day), &fault)) {
        ctx.messages.show_message("the items can not be deleted successfully,please try again!");
        return change_failed(ctx, "Nothing was deleted.", DatabaseError("not deleted", fault));
    }
    return kExitDone;
}

class CopyCommand : public ScheduleCommand {
public:
    CopyCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        if (args.positional.size() < 2)
            throw UsageError("copy takes FROM and at least one TO day");
        m_from = day_argument(args.positional[0]);
        for (std::size_t i = 1; i < args.positional.size(); ++i) {
            const std::uint8_t to = day_argument(args.positional[i]);
            if (to == m_from)
                throw UsageError(day_label(m_from) + " cannot be copied onto itself");
            m_targets.insert(to);
        }
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::uint8_t m_from = 0;
    std::set<std::uint8_t> m_targets;
};

int CopyCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    // Every value of the source's tasks is copied, so every one must read.
    ScheduleStore store(*db);
    read_day_tasks(store, m_from);
    DayCopy copy(*db, ctx.messages);
    // The dialog handles its targets in weekday order; here all of them are one transaction.
    Transaction tx(*db);
    for (const std::uint8_t to : m_targets)
        if (!copy.copy_day(m_from, to)) {
            ctx.messages.show_message("Nothing was copied.");
            return kExitFailed;
        }
    tx.commit();
    ctx.messages.show_message("Copy completed!");
    return kExitDone;
}

} // namespace

std::unique_ptr<Command> add_command() {
    return std::make_unique<AddCommand>();
}

std::unique_ptr<Command> modify_command() {
    return std::make_unique<ModifyCommand>();
}

std::unique_ptr<Command> delete_command() {
    return std::make_unique<DeleteCommand>();
}

std::unique_ptr<Command> copy_command() {
    return std::make_unique<CopyCommand>();
}
