// ports: the port names and the serial devices this computer has, and whether this user may open
// each, without opening any; for a port set to a device server, whether it takes a TCP connection
// (nothing is sent on it).

#include "Commands.h"
#include "link/NetworkConnect.h"
#include "link/PortDiscovery.h"
#include "link/PortErrors.h"

#include <cerrno>
#include <cstdio>
#include <set>

namespace {

const char* state_text(DeviceAccess::State state) {
    switch (state) {
    case DeviceAccess::State::Missing:
        return "missing";
    case DeviceAccess::State::NotPermitted:
        return "not permitted";
    case DeviceAccess::State::Permitted:
        return "permitted";
    }
    return "";
}

class PortsCommand : public Command {
public:
    int execute(const CliContext& ctx, const ParsedArgs& args) override;
};

int PortsCommand::execute(const CliContext& ctx, const ParsedArgs&) {
    const std::vector<DiscoveredPort> found = PortDiscovery().discover(ctx.settings);
    std::printf("PORT\tDEVICE\tACCESS\tDESCRIPTION\n");
    std::set<std::string> refused; // devices this user may not open, told once each
    const auto row = [&](const std::string& port, const std::string& device, const std::string& description) {
        const DeviceAccess access = device_access(device);
        if (access.state == DeviceAccess::State::NotPermitted)
            refused.insert(device);
        std::printf("%s\t%s\t%s\t%s\n", port.c_str(), device.c_str(), state_text(access.state), description.c_str());
    };
    std::vector<std::string> unreached; // network ports' causes, told after the table
    for (const std::string& name : com_port_names()) {
        const std::string device = ctx.settings.device_for_port(name);
        if (transport_of_address(device) == TransportKind::Network) {
            const NetworkReach reach = network_reach(device);
            std::printf("%s\t%s\t%s\t%s\n", name.c_str(), device.c_str(), reach.answers ? "answers" : "no answer",
                        "RFC 2217 device server");
            if (!reach.answers)
                unreached.push_back(name + ": " + reach.cause);
            continue;
        }
        std::string description;
        for (const DiscoveredPort& d : found)
            if (d.mapped_by == name)
                description = d.description;
        row(name, device, description);
    }
    // Discovered devices are named by the path that keeps naming them (usable as --port).
    for (const DiscoveredPort& d : found)
        if (d.mapped_by.empty())
            row(d.port_name(), d.path, d.description);
    for (const std::string& cause : unreached)
        std::fprintf(stderr, "%s\n", cause.c_str());
    for (const std::string& device : refused)
        std::fprintf(stderr, "%s\n", port_error_cause(PortStep::Open, device, EACCES, {}).c_str());
    return kExitDone;
}

} // namespace

std::unique_ptr<Command> ports_command() {
    return std::make_unique<PortsCommand>();
}
