#pragma once
// What a port name means: which transport opens it and the address that transport opens. Every
// port name the program takes (the port list, the settings' start port, --port) is read here and
// nowhere else. Today every port is a serial line: COM1..COM5 stand for the devices set in
// vestomark.ini (AppSettings resolves them), and an absolute path names its device itself.
// Pure functions; safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TransportKind {
    Serial, // a serial device, opened by its path
};

struct PortAddress {
    TransportKind transport = TransportKind::Serial;
    std::string name;    // as the program shows and records it: "COM2", "/dev/ttyUSB0"
    std::string address; // what the transport opens (a device path); empty while unresolved
    // Whether the name stands for an address set elsewhere (COM1..COM5 in vestomark.ini) rather
    // than being the address itself.
    bool alias = false;

    bool operator==(const PortAddress&) const = default;
};

// "COM1".."COM5", in the order the window and the command line list them.
const std::vector<std::string>& com_port_names();

// The port a name means: COM1..COM5 in any letter case (named "COM1".."COM5", the address left for
// the settings to give), or an absolute device path other than "/" taken as it is; nullopt for any
// other text.
std::optional<PortAddress> parse_port_name(std::string_view text);
