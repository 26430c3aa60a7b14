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

std::unique_ptr<ScheduleDatabase> open_schedule_for_tasks(const CliContext& ctx) {
    auto db = open_schedule(ctx);
    if (const std::string why = zone_values_problem(ScheduleStore(*db).zone_rows()); !why.empty())
        throw CommandFailed("cannot use the schedule database " + ctx.db_path + ": " + why);
    return db;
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
    using Runner = int (*)(const CliContext&, const ParsedArgs&);
    static const std::pair<const char*, Runner> kRunners[] = {
        {"days", run_days},     {"tasks", run_tasks},     {"add", run_add},       {"modify", run_modify},
        {"delete", run_delete}, {"copy", run_copy},       {"frames", run_frames}, {"upload", run_upload},
        {"probe", run_probe},   {"export", run_export},   {"import", run_import}, {"check", run_check},
        {"status", run_status}, {"history", run_history}, {"ports", run_ports},   {"choices", run_choices},
    };
    for (const auto& [name, runner] : kRunners)
        if (args.command == name)
            return runner(ctx, args);
    throw UsageError("unknown command " + quote(args.command));
}
