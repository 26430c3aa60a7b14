#include "link/PortDiscovery.h"

#include <QSerialPortInfo>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Unix98 pseudo-terminal slaves have these character-device majors (the masters go through
// /dev/ptmx, major 5).
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

bool is_pseudo_terminal(const std::string& path) {
    if (path.rfind("/dev/pts/", 0) == 0 || path == "/dev/ptmx" || path == "/dev/tty")
        return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= kPtySlaveMajorFirst && m <= kPtySlaveMajorLast;
}

// The file a path finally names; the path itself when it does not resolve.
std::string resolved(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::canonical(path, ec);
    return ec ? path : p.string();
}

std::string joined(const std::string& a, const std::string& b) {
    if (a.empty())
        return b;
    if (b.empty() || b.rfind(a, 0) == 0) // products often repeat the maker: "Prolific" "Prolific USB..."
        return b.empty() ? a : b;
    return a + " " + b;
}

// The strings come from the device itself: a control character (a terminal escape in a product
// name) is shown as '?' rather than passed on to a terminal or a list.
std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

std::string describe(const PortRecord& r) {
    std::string text = joined(printable(r.manufacturer), printable(r.product));
    if (text.empty())
        text = printable(fs::path(r.path).filename().string());
    if (!r.serial_number.empty())
        text += " (serial " + printable(r.serial_number) + ")";
    return text;
}

// Every link in the by-id directory, by the node it points at.
std::map<std::string, std::string> by_id_links(const std::string& directory) {
    std::map<std::string, std::string> links;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        std::error_code link_ec;
        if (!entry.is_symlink(link_ec))
            continue;
        const std::string target = resolved(entry.path().string());
        // Two links to one node (an adapter with several interfaces names each): the first in
        // name order, so the choice does not change from one look to the next.
        auto [it, added] = links.emplace(target, entry.path().string());
        if (!added && entry.path().string() < it->second)
            it->second = entry.path().string();
    }
    return links;
}

} // namespace

std::vector<PortRecord> SystemPortEnumerator::ports() const {
    std::vector<PortRecord> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out.push_back({info.systemLocation().toStdString(), info.manufacturer().trimmed().toStdString(),
                       info.description().trimmed().toStdString(), info.serialNumber().trimmed().toStdString()});
    return out;
}

PortDiscovery::PortDiscovery(std::shared_ptr<const PortEnumerator> enumerator, std::string by_id_directory)
    : m_enumerator(enumerator ? std::move(enumerator) : std::make_shared<SystemPortEnumerator>()),
      m_by_id_directory(std::move(by_id_directory)) {}

std::vector<DiscoveredPort> PortDiscovery::discover(const AppSettings& settings) const {
    std::map<std::string, std::string> mapped; // resolved device -> COM name
    for (const auto& name : com_port_names())
        mapped.emplace(resolved(settings.device_for_port(name)), name);
    const auto links = by_id_links(m_by_id_directory);

    std::vector<DiscoveredPort> out;
    std::map<std::string, int> seen_descriptions;
    for (const PortRecord& r : m_enumerator->ports()) {
        if (r.path.empty() || is_pseudo_terminal(r.path))
            continue;
        DiscoveredPort d{r.path, {}, describe(r), {}};
        const std::string node = resolved(r.path);
        if (const auto it = links.find(node); it != links.end())
            d.stable_path = it->second;
        if (const auto it = mapped.find(node); it != mapped.end())
            d.mapped_by = it->second;
        ++seen_descriptions[d.description];
        out.push_back(std::move(d));
    }
    for (auto& d : out)
        if (seen_descriptions[d.description] > 1)
            d.description += " - " + fs::path(d.path).filename().string();
    return out;
}

DeviceAccess device_access(const std::string& path) {
    struct stat st {};
    if (path.empty())
        return {DeviceAccess::State::Missing, ENOENT};
    if (::stat(path.c_str(), &st) != 0)
        return {errno == EACCES ? DeviceAccess::State::NotPermitted : DeviceAccess::State::Missing, errno};
    if (::access(path.c_str(), R_OK | W_OK) != 0)
        return {DeviceAccess::State::NotPermitted, errno};
    return {DeviceAccess::State::Permitted, 0};
}
