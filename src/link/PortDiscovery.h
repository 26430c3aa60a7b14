#pragma once
// Which serial devices this computer has: each with a description an operator recognises (the USB
// maker and product, and the serial number where the adapter has one) and its stable path (the
// /dev/serial/by-id link that keeps naming the adapter when it comes back under another ttyUSB
// number). Discovery only: the devices are opened through SerialPort like any other.
// Threading: an enumerator and a discovery are read-only after construction; safe from any thread.

#include "settings/AppSettings.h"

#include <memory>
#include <string>
#include <vector>

// One device as the system reports it.
struct PortRecord {
    std::string path; // the device node, "/dev/ttyUSB0"
    std::string manufacturer;
    std::string product;
    std::string serial_number;
};

// Lists the serial devices that exist now. Tests hand in their own.
class PortEnumerator {
public:
    virtual ~PortEnumerator() = default;
    virtual std::vector<PortRecord> ports() const = 0;
};

// The system's serial devices, as Qt's serial port information finds them (udev or sysfs).
class SystemPortEnumerator : public PortEnumerator {
public:
    std::vector<PortRecord> ports() const override;
};

struct DiscoveredPort {
    std::string path;        // the device node
    std::string stable_path; // the by-id link that points at it; empty when there is none
    std::string description; // "FTDI FT232R USB UART (serial A50285BI)", or the node's name
    std::string mapped_by;   // the COM name whose device this is, empty when none maps it

    // The name to open it by: the stable path where there is one.
    const std::string& port_name() const { return stable_path.empty() ? path : stable_path; }
};

class PortDiscovery {
public:
    static constexpr const char* kByIdDirectory = "/dev/serial/by-id";

    // Without an enumerator the system's is used.
    explicit PortDiscovery(std::shared_ptr<const PortEnumerator> enumerator = {},
                           std::string by_id_directory = kByIdDirectory);

    // The devices that exist, in the enumerator's order, pseudo-terminals left out. Each is
    // marked with the COM name of `settings` that maps it (by its node or any link to it).
    // Descriptions that would be the same for two devices get the node's name added.
    std::vector<DiscoveredPort> discover(const AppSettings& settings) const;

private:
    std::shared_ptr<const PortEnumerator> m_enumerator;
    std::string m_by_id_directory;
};

// Whether a device exists and whether this user may open it for reading and writing, as the
// system answers (stat(2) and access(2), which checks the real user, as a login shell is): no
// device is opened, so nothing on the line changes. `error` is the errno of the refusal.
struct DeviceAccess {
    enum class State { Missing, NotPermitted, Permitted } state;
    int error;
};
DeviceAccess device_access(const std::string& path);
