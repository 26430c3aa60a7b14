#pragma once
// The commands of vestomark-cli. Each runs the same widget-free code as the windows on the
// schedule database and returns its exit code; wrong usage throws UsageError, a failed operation
// CommandFailed (or DatabaseError), both turned into messages and exit codes by the caller.
// Threading: the thread that runs main (the upload's worker threads are its own).

#include "CliArgs.h"
#include "StderrMessages.h"
#include "settings/AppSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScheduleDatabase;
class Pacer;

struct CliContext {
    std::string program_dir;
    AppSettings settings;
    std::string db_path;
    StderrMessages& messages;
    Pacer& pacer;
};

// Connects to the schedule database of the context; a file that is missing, has another password
// or is no schedule database fails with CommandFailed naming the path and the reason.
std::unique_ptr<ScheduleDatabase> open_schedule(const CliContext& ctx);
// The same for a command that stores tasks: zone values that break the zone rules (a zone shown
// closed whose value still sends a bit) are refused as the window refuses the file.
std::unique_ptr<ScheduleDatabase> open_schedule_for_tasks(const CliContext& ctx);

// Day codes of the positional day names (in weekday order, each once) or of --all.
std::vector<std::uint8_t> days_argument(const ParsedArgs& args, std::size_t first);
std::uint8_t day_argument(const std::string& text);

int run_days(const CliContext& ctx, const ParsedArgs& args);
int run_tasks(const CliContext& ctx, const ParsedArgs& args);
int run_add(const CliContext& ctx, const ParsedArgs& args);
int run_modify(const CliContext& ctx, const ParsedArgs& args);
int run_delete(const CliContext& ctx, const ParsedArgs& args);
int run_copy(const CliContext& ctx, const ParsedArgs& args);
int run_frames(const CliContext& ctx, const ParsedArgs& args);
int run_upload(const CliContext& ctx, const ParsedArgs& args);
int run_probe(const CliContext& ctx, const ParsedArgs& args);
int run_ports(const CliContext& ctx, const ParsedArgs& args);
int run_export(const CliContext& ctx, const ParsedArgs& args);
int run_import(const CliContext& ctx, const ParsedArgs& args);
int run_check(const CliContext& ctx, const ParsedArgs& args);
int run_status(const CliContext& ctx, const ParsedArgs& args);
int run_history(const CliContext& ctx, const ParsedArgs& args);
int run_choices(const CliContext& ctx, const ParsedArgs& args);

// upload's check of the days: findings are listed on standard error and, unless forced, refuse
// the upload with CommandFailed.
void check_before_upload(ScheduleDatabase& db, const std::vector<std::uint8_t>& days, bool force);

// Runs the parsed command. Prints help when asked.
int run_command(const CliContext& ctx, const ParsedArgs& args);
