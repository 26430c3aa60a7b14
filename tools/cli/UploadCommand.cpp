// upload and probe: the upload dialog's session on real ports, unattended. Each port is one
// PortUpload; several run side by side, driven from this (the interface) thread.

#include "CliText.h"
#include "Commands.h"
#include "DueCommand.h"
#include "PortUpload.h"
#include "schedule/DayModel.h"
#include "settings/PortAddress.h"
#include "store/ScheduleDatabase.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace {

// COM1..COM5 in any letter case, or a device path or network address, which is taken as it is.
std::string port_argument(const std::string& text) {
    const std::optional<PortAddress> port = parse_port_name(text);
    if (!port)
        throw UsageError("--port " + quote(text) +
                         " is not a port name (COM1 to COM5), a device path or rfc2217://HOST:PORT");
    return port->name;
}
} // namespace

std::vector<std::string> ports_argument(const ParsedArgs& args, const char* usage,
                                        const std::vector<std::string>& otherwise) {
    std::vector<std::string> given = args.all_values("--port");
    if (given.empty())
        given = otherwise;
    if (given.empty())
        throw UsageError(usage);
    std::vector<std::string> ports;
    std::set<std::string> seen;
    for (const std::string& text : given) {
        const std::string port = port_argument(text);
        if (!seen.insert(port).second)
            throw UsageError("--port " + quote(port) + " is given twice");
        ports.push_back(port);
    }
    return ports;
}

double wait_argument(const std::optional<std::string>& text) {
    if (!text)
        return 10.0;
    char* end = nullptr;
    const double v = std::strtod(text->c_str(), &end);
    if (text->empty() || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 3600)
        throw UsageError("--wait " + quote(*text) + " is not a number of seconds (more than 0, at most 3600)");
    return v;
}

namespace {

class UploadCommand : public ScheduleCommand {
public:
    UploadCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext& ctx, const ParsedArgs& args) override {
        m_wait_seconds = wait_argument(args.value("--wait"));
        m_verbose = args.flags.count("--verbose") > 0;
        if (args.flags.count("--due")) {
            if (!args.positional.empty() || args.flags.count("--all"))
                throw UsageError("upload --due sends the days that are due: give no days or --all");
            if (!ctx.working_db_path.empty())
                throw UsageError("upload --due sends each day from the programme the calendar names: give no "
                                 "--programme");
            m_due = due_request(ctx, args, "upload --due needs --port COMn, or ports in [due] of vestomark.ini");
            m_due_options = {args.flags.count("--dry-run") > 0, args.flags.count("--force") > 0, m_wait_seconds,
                             m_verbose};
            return;
        }
        for (const char* option : {"--at", "--dry-run"})
            if (args.has(option))
                throw UsageError(std::string(option) + " goes with --due");
        m_port_names = ports_argument(args, "upload needs --port COMn");
        m_days = days_argument(args, 0);
        m_force = args.flags.count("--force") > 0;
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::vector<std::string> m_port_names;
    double m_wait_seconds = 0;
    std::vector<std::uint8_t> m_days;
    bool m_force = false;
    bool m_verbose = false;
    std::optional<DueRequest> m_due;
    DueUploadOptions m_due_options;
};

int UploadCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    if (m_due)
        return run_due_upload(ctx, std::move(db), *m_due, m_due_options);
    std::vector<std::string> day_names;
    for (const std::uint8_t d : m_days)
        day_names.emplace_back(find_weekday(d)->name);
    // Nothing goes out to any port while a day has findings, unless the operator insists. The
    // connection the check read goes on to the first port; each further port has its own.
    check_before_upload(*db, m_days, m_force);

    const bool several = m_port_names.size() > 1;
    StderrLines out(m_verbose);
    std::vector<std::unique_ptr<PortUpload>> ports;
    // The record names the programme each day came from, so that due can say what a controller holds.
    const std::string programme = programme_of_schedule(ctx);
    for (const std::string& name : m_port_names) {
        ports.push_back(
            std::make_unique<PortUpload>(ctx, out, name, several, day_names, db ? std::move(db) : open_schedule(ctx)));
        ports.back()->record_programme(programme);
    }
    serve_ports(ports, m_wait_seconds);

    std::vector<int> codes;
    for (const auto& port : ports) {
        codes.push_back(port->exit_code());
        if (several)
            std::printf("%s: %s\n", port->port().c_str(), port->outcome().c_str());
        else if (port->state() == PortUpload::State::Done)
            std::printf("%s\n", port->outcome().c_str());
    }
    return worst_exit_code(codes);
}

class ProbeCommand : public Command {
public:
    int execute(const CliContext& ctx, const ParsedArgs& args) override;
};

int ProbeCommand::execute(const CliContext& ctx, const ParsedArgs& args) {
    const std::vector<std::string> port_names = ports_argument(args, "probe needs --port COMn");
    const double wait_seconds = wait_argument(args.value("--wait"));
    StderrLines out;
    std::vector<std::unique_ptr<PortUpload>> ports;
    // A probe sends nothing of the schedule: its session gets a connection that is never opened.
    ports.push_back(std::make_unique<PortUpload>(ctx, out, port_names.front(), false, std::nullopt,
                                                 std::make_unique<ScheduleDatabase>(std::string())));
    serve_ports(ports, wait_seconds);
    const PortUpload& port = *ports.front();
    if (port.state() == PortUpload::State::Ready)
        std::printf("%s: %s\n", port.port_and_device().c_str(), port.outcome().c_str());
    return port.exit_code();
}

} // namespace

std::unique_ptr<Command> upload_command() {
    return std::make_unique<UploadCommand>();
}

std::unique_ptr<Command> probe_command() {
    return std::make_unique<ProbeCommand>();
}
