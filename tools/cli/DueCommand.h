#pragma once
// due and upload --due: what each port's controller must hold, from the calendar and the
// programmes, against what the upload record says it holds; and the upload of exactly the slots
// that are not in place.
// Threading: the thread that runs main.

#include "Commands.h"

#include <QDateTime>

#include <memory>
#include <string>
#include <vector>

class ScheduleDatabase;

struct DueRequest {
    std::vector<std::string> ports; // of --port, else of [due] ports
    QDateTime moment;               // of --at, else now (local)
};

// --port/[due] ports and --at; UsageError(usage) when no port is named either way.
DueRequest due_request(const CliContext& ctx, const ParsedArgs& args, const char* usage);

struct DueUploadOptions {
    bool dry_run = false;
    bool force = false; // send days with findings of check too
    double wait_seconds = 10;
    bool verbose = false;
};
// upload --due on the working schedule's connection.
int run_due_upload(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> working, const DueRequest& request,
                   const DueUploadOptions& options);

// The name of the programme the command's schedule is (the working schedule's display name);
// empty when the programme library cannot say.
std::string programme_of_schedule(const CliContext& ctx);

std::unique_ptr<Command> due_command();
void add_due_specs(std::vector<CommandSpec>& specs);
