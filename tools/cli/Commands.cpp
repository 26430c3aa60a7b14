#include "Commands.h"

#include "CliText.h"
#include "DueCommand.h"
#include "programmes/LibraryLock.h"
#include "schedule/DayModel.h"
#include "settings/LogCategories.h"
#include "store/DatabaseFiles.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"
#include "store/Schema.h"

#include <cstdio>
#include <set>

std::unique_ptr<ScheduleDatabase> open_schedule(const CliContext& ctx) {
    auto db = std::make_unique<ScheduleDatabase>(ctx.settings.database_password());
    std::string why;
    try {
        db->connect(ctx.db_path);
        why = schedule_schema_problem(*db);
    } catch (const DatabaseError& e) {
        why = fault_text(e.fault());
        if (why.empty())
            why = e.what();
    }
    if (!why.empty())
        throw CommandFailed("cannot use the schedule database " + ctx.db_path + ": " + why);
    qCDebug(log_store).noquote() << "opened the schedule" << ctx.db_path.c_str();
    return db;
}

int change_failed(const CliContext& ctx, const char* message, const DatabaseError& error) {
    ctx.messages.show_message(message);
    if (const std::string cause = fault_text(error.fault()); !cause.empty())
        throw CommandFailed(ctx.db_path + ": " + cause);
    return kExitFailed;
}

int ScheduleCommand::execute(const CliContext& ctx, const ParsedArgs& args) {
    prepare(ctx, args);
    auto db = open_schedule(ctx);
    if (m_access == Access::StoreTasks)
        if (const std::string why = zone_values_problem(ScheduleStore(*db).zone_rows()); !why.empty())
            throw CommandFailed("cannot use the schedule database " + ctx.db_path + ": " + why);
    return run(ctx, std::move(db));
}

std::uint8_t day_argument(const std::string& text) {
    const auto day = parse_day(text);
    if (!day)
        throw UsageError(quote(text) + " is not a day (MONDAY..SUNDAY, MON..SUN or 1..7)");
    return *day;
}

std::vector<std::uint8_t> days_argument(const ParsedArgs& args, std::size_t first) {
    const bool all = args.flags.count("--all") > 0;
    if (all && args.positional.size() > first)
        throw UsageError("give days or --all, not both");
    if (!all && args.positional.size() <= first)
        throw UsageError("give at least one DAY, or --all");
    std::set<std::uint8_t> days;
    if (all)
        for (const auto& d : kWeekdays)
            days.insert(d.code);
    for (std::size_t i = first; i < args.positional.size(); ++i)
        days.insert(day_argument(args.positional[i]));
    return {days.begin(), days.end()};
}

int run_command(const CliContext& ctx, const ParsedArgs& args) {
    if (args.help) {
        const CommandSpec* spec = find_command(args.command);
        std::fputs(spec ? spec->help.c_str() : general_help().c_str(), stdout);
        return kExitDone;
    }
    if (args.command.empty()) {
        std::fputs(general_help().c_str(), stderr);
        return kExitUsage;
    }
    if (args.programme) {
        if (!takes_programme(args.command))
            throw UsageError("--programme does not apply to " + args.command);
        CliContext on_programme = ctx;
        on_programme.db_path = programme_path(ctx, *args.programme);
        on_programme.working_db_path = ctx.working_path();
        // No other program renames or deletes the programme while the command works on it.
        const ProgrammeHold hold = is_same_file(on_programme.db_path, ctx.working_path())
                                       ? ProgrammeHold()
                                       : ProgrammeHold(on_programme.db_path);
        ParsedArgs rest = args;
        rest.programme.reset();
        return run_command(on_programme, rest);
    }
    using Factory = std::unique_ptr<Command> (*)();
    static const std::pair<const char*, Factory> kCommands[] = {
        {"days", days_command},       {"tasks", tasks_command},           {"add", add_command},
        {"modify", modify_command},   {"delete", delete_command},         {"copy", copy_command},
        {"frames", frames_command},   {"upload", upload_command},         {"probe", probe_command},
        {"export", export_command},   {"import", import_command},         {"check", check_command},
        {"status", status_command},   {"history", history_command},       {"ports", ports_command},
        {"choices", choices_command}, {"programmes", programmes_command}, {"calendar", calendar_command},
        {"print", print_command},     {"tracks", tracks_command},         {"zones", zones_command},
        {"due", due_command},
    };
    for (const auto& [name, make] : kCommands)
        if (args.command == name)
            return make()->execute(ctx, args);
    throw UsageError("unknown command " + quote(args.command));
}
