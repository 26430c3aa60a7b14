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
    // The working schedule whose programmes and calendar these are, when --programme has put
    // another programme's file in db_path; empty when db_path is the working schedule.
    std::string working_path = {};
};

// The working schedule of the context: its working_path, or db_path.
const std::string& working_schedule_path(const CliContext& ctx);

// One command of vestomark-cli, made afresh for each run.
class Command {
public:
    virtual ~Command() = default;
    virtual int execute(const CliContext& ctx, const ParsedArgs& args) = 0;
};

// A command on the schedule database. What it is given is read before the schedule is touched,
// so wrong usage (exit 2) is told even when the file is missing or locked (exit 1); then the
// schedule is opened as the command needs it and handed to run.
class ScheduleCommand : public Command {
public:
    int execute(const CliContext& ctx, const ParsedArgs& args) final;

protected:
    enum class Access {
        Read,
        // Stores tasks: zone values that break the zone rules (a zone shown closed whose value
        // still sends a bit) are refused as the window refuses the file.
        StoreTasks,
    };
    explicit ScheduleCommand(Access access) : m_access(access) {}
    // Reads the arguments (wrong usage throws UsageError) and whatever else must be read before
    // the schedule, keeping what run needs.
    virtual void prepare(const CliContext& ctx, const ParsedArgs& args) = 0;
    virtual int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) = 0;

private:
    Access m_access;
};

// Connects to the schedule database of the context; a file that is missing, has another password
// or is no schedule database fails with CommandFailed naming the path and the reason.
std::unique_ptr<ScheduleDatabase> open_schedule(const CliContext& ctx);

// Day codes of the positional day names (in weekday order, each once) or of --all.
std::vector<std::uint8_t> days_argument(const ParsedArgs& args, std::size_t first);
std::uint8_t day_argument(const std::string& text);

std::unique_ptr<Command> days_command();
std::unique_ptr<Command> tasks_command();
std::unique_ptr<Command> add_command();
std::unique_ptr<Command> modify_command();
std::unique_ptr<Command> delete_command();
std::unique_ptr<Command> copy_command();
std::unique_ptr<Command> frames_command();
std::unique_ptr<Command> upload_command();
std::unique_ptr<Command> probe_command();
std::unique_ptr<Command> ports_command();
std::unique_ptr<Command> export_command();
std::unique_ptr<Command> import_command();
std::unique_ptr<Command> check_command();
std::unique_ptr<Command> status_command();
std::unique_ptr<Command> history_command();
std::unique_ptr<Command> choices_command();
std::unique_ptr<Command> print_command();
std::unique_ptr<Command> programmes_command();
std::unique_ptr<Command> calendar_command();

// Whether --programme NAME may point the command at a programme's file.
bool takes_programme(const std::string& command);
// The file of the programme NAME beside the context's working schedule; CommandFailed when there
// is none or the name cannot be one.
std::string programme_path(const CliContext& ctx, const std::string& name);

// upload's check of the days: findings are listed on standard error and, unless forced, refuse
// the upload with CommandFailed.
void check_before_upload(ScheduleDatabase& db, const std::vector<std::uint8_t>& days, bool force);

// Runs the parsed command (args.command names it). Prints help when asked.
int run_command(const CliContext& ctx, const ParsedArgs& args);
