#pragma once
// What a port name means: which transport opens it and the address that transport opens. Every
// port name the program takes (the port list, the settings' start port, --port) is read here and
// nowhere else. COM1..COM5 stand for the ports set in vestomark.ini (AppSettings resolves them),
// an absolute path names a serial device itself, and "rfc2217://HOST:PORT" names the serial port
// of a device server reached over the network (ser2net on a box beside the controller).
// Pure functions; safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TransportKind {
    Serial,  // a serial device, opened by its path
    Network, // a device server's serial port, by RFC 2217 over TCP
};

struct PortAddress {
    TransportKind transport = TransportKind::Serial;
    std::string name;    // as the program shows and records it: "COM2", "/dev/ttyUSB0"
    std::string address; // what the transport opens (a device path, a network URL); empty while unresolved
    // Whether the name stands for an address set elsewhere (COM1..COM5 in vestomark.ini) rather
    // than being the address itself.
    bool alias = false;

    bool operator==(const PortAddress&) const = default;
};

// A device server's host and TCP port, as "rfc2217://HOST:PORT" gives them: a name, an IPv4
// address, or an IPv6 address in brackets (kept here without them).
struct NetworkEndpoint {
    std::string host;
    unsigned port = 0;

    bool operator==(const NetworkEndpoint&) const = default;
};

inline constexpr std::string_view kNetworkScheme = "rfc2217://";

// "COM1".."COM5", in the order the window and the command line list them.
const std::vector<std::string>& com_port_names();

// The endpoint of "rfc2217://HOST:PORT" (the scheme in any letter case, PORT 1..65535, nothing
// after it); nullopt for any other text.
std::optional<NetworkEndpoint> parse_network_address(std::string_view text);

// The port a name means: COM1..COM5 in any letter case (named "COM1".."COM5", the address left for
// the settings to give), an absolute device path other than "/" taken as it is, or a network
// address (named and opened by its URL, the scheme in lower case); nullopt for any other text.
std::optional<PortAddress> parse_port_name(std::string_view text);

// The transport for an address a COM name is set to: Network for a network URL, else Serial.
TransportKind transport_of_address(std::string_view address);
