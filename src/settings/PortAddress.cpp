/*
 * Turns port text into a transport and an address, trying an absolute path, then a network URL,
 * then a COM name. One URL parser serves both the port names and the transport choice, so a
 * malformed URL is refused as a port name but counts as serial when it is given as an address. No
 * device or host is contacted.
 */
#include "settings/PortAddress.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string upper(std::string_view text) {
    std::string s(text);
    // The unsigned char matters: toupper is undefined for negative values, which bytes above 127
    // are where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool has_scheme(std::string_view text) {
    return text.size() >= kNetworkScheme.size() &&
           upper(text.substr(0, kNetworkScheme.size())) == upper(kNetworkScheme);
}

// A host name or an IPv4 address: letters, digits, dots, hyphens and underscores only, so that no
// space, slash or user part ("user@host") passes as a host.
bool plain_host(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_';
    });
}

// Looks at the characters, not their grouping. A colon is required, so "[1234]" is refused; dots
// allow an IPv4 tail such as ::ffff:10.0.0.1.
bool ipv6_host(std::string_view host) {
    return host.find(':') != std::string_view::npos && std::all_of(host.begin(), host.end(), [](unsigned char c) {
               return std::isxdigit(c) || c == ':' || c == '.';
           });
}

} // namespace

const std::vector<std::string>& com_port_names() {
    static const std::vector<std::string> names{"COM1", "COM2", "COM3", "COM4", "COM5"};
    return names;
}

std::optional<NetworkEndpoint> parse_network_address(std::string_view text) {
    if (!has_scheme(text))
        return std::nullopt;
    const std::string_view rest = text.substr(kNetworkScheme.size());
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:4000"
    // splits into "[::1]" and "4000". Without brackets the host would be "::1", which plain_host
    // refuses.
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    const std::string_view port_text = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        if (!ipv6_host(host))
            return std::nullopt;
    } else if (!plain_host(host)) {
        return std::nullopt;
    }
    unsigned port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // from_chars stops at the first non-digit and still reports success, so the end is compared
    // too: "4000/x" yields 4000 but is refused. 70000 fits the type and fails the range.
    if (port_text.empty() || error != std::errc() || end != port_text.data() + port_text.size() || port == 0 ||
        port > 65535)
        return std::nullopt;
    return NetworkEndpoint{std::string(host), port};
}

std::optional<PortAddress> parse_port_name(std::string_view text) {
    if (text.size() > 1 && text.front() == '/')
        return PortAddress{TransportKind::Serial, std::string(text), std::string(text), false};
    if (parse_network_address(text)) {
        std::string url = std::string(kNetworkScheme) + std::string(text.substr(kNetworkScheme.size()));
        return PortAddress{TransportKind::Network, url, url, false};
    }
    const std::string name = upper(text);
    const auto& coms = com_port_names();
    if (std::find(coms.begin(), coms.end(), name) == coms.end())
        return std::nullopt;
    return PortAddress{TransportKind::Serial, name, {}, true};
}

TransportKind transport_of_address(std::string_view address) {
    return parse_network_address(address) ? TransportKind::Network : TransportKind::Serial;
}
