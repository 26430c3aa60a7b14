#include "settings/PortAddress.h"

#include <algorithm>
#include <cctype>

const std::vector<std::string>& com_port_names() {
    static const std::vector<std::string> names{"COM1", "COM2", "COM3", "COM4", "COM5"};
    return names;
}

std::optional<PortAddress> parse_port_name(std::string_view text) {
    if (text.size() > 1 && text.front() == '/')
        return PortAddress{TransportKind::Serial, std::string(text), std::string(text), false};
    std::string name(text);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto& coms = com_port_names();
    if (std::find(coms.begin(), coms.end(), name) == coms.end())
        return std::nullopt;
    return PortAddress{TransportKind::Serial, name, {}, true};
}
