/*
 * Takes a parsed command line to the command that carries it out, and holds the steps the schedule
 * commands share. run_command answers help, redirects --programme to another file, then picks a
 * factory by name and executes the fresh command. A ScheduleCommand reads its arguments first,
 * opens and checks the database next, and only then runs with ownership of it.
 */
#include "Commands.h"

#include "CliText.h"
#include "schedule/DayModel.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"
#include "store/Schema.h"

#include <cstdio>
#include <filesystem>
#include <set>

std::unique_ptr<ScheduleDatabase> open_schedule(const CliContext& ctx) {
    auto db = std::make_unique<ScheduleDatabase>(ctx.settings.database_password());
    std::string why;
    std::error_code ec;
    // Tested before connecting, so that a missing file or a directory gets its own reason instead
    // of the one about the password. With ec, a failed look-up counts as false and does not throw.
    if (!std::filesystem::is_regular_file(ctx.db_path, ec))
        throw CommandFailed("cannot use the schedule database " + ctx.db_path + ": not a readable file");
    try {
        db->connect(ctx.db_path);
        why = schedule_schema_problem(*db);
    } catch (const DatabaseError&) {
        why = "cannot be opened with the configured password";
    }
    if (!why.empty())
        throw CommandFailed("cannot use the schedule database " + ctx.db_path + ": " + why);
    return db;
}

int ScheduleCommand::execute(const CliContext& ctx, const ParsedArgs& args) {
    // Must stay ahead of open_schedule, or a missing file would hide wrong usage and change the
    // exit code.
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

// first is the number of positional arguments that stand before the days.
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
    // The set sorts and drops repeats: "5 1 5" becomes 1, 5. The checks above ensure that it is
    // not empty without --all.
    return {days.begin(), days.end()};
}

const std::string& working_schedule_path(const CliContext& ctx) {
    // Returns a reference into ctx, so it must not outlive the context.
    return ctx.working_path.empty() ? ctx.db_path : ctx.working_path;
}

int run_command(const CliContext& ctx, const ParsedArgs& args) {
    if (args.help) {
        const CommandSpec* spec = find_command(args.command);
        // An absent or unknown command falls back to the general help, whose temporary string
        // lives until fputs returns.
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
        // Keeps the original schedule reachable once db_path names the programme's file.
        on_programme.working_path = working_schedule_path(ctx);
        on_programme.db_path = programme_path(ctx, *args.programme);
        ParsedArgs rest = args;
        // Without this the call below would enter this branch again and never end.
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
        {"print", print_command},
    };
    // The match is exact, so a new command needs a row in this table as well as its spec.
    for (const auto& [name, make] : kCommands)
        if (args.command == name)
            return make()->execute(ctx, args);
    throw UsageError("unknown command " + quote(args.command));
}
