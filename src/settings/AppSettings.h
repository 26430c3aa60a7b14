#pragma once
// Our own settings file, vestomark.ini in the program directory:
//   [database] password   the schedule database's password (shipped value 736)
//   [ports]    COM1..COM5 device path behind each port name (shipped /dev/ttyS0../dev/ttyS4), or a
//                         device server's port, rfc2217://HOST:PORT
//              start      the port the main window starts on: COM1..COM5, a device path or a
//                         network address
//                         (shipped COM1)
//   [due]      ports      the ports the unattended due upload serves, separated by commas or
//                         spaces (shipped: none, so the service uploads nothing until set)
//              time       when its timer runs each day, HH:MM (read by the timer's generator;
//                         shipped 00:05)
//              line_wait  seconds a due upload waits for a line that another program holds
//                         before it gives up (shipped 120)
// A missing file or entry takes the shipped value. Read-only; safe from any thread once loaded.

#include "settings/PortAddress.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AppSettings {
public:
    // Reads <directory>/vestomark.ini; a missing file gives the shipped values.
    static AppSettings load(const std::string& directory);
    static AppSettings defaults();

    const std::string& database_password() const { return m_password; }
    // What the port name means (parse_port_name), with the device set for COM1..COM5; nullopt
    // for a text that names no port.
    std::optional<PortAddress> port_address(std::string_view port_name) const;
    // The address of port_address(): the device path; empty for a text that names no port.
    std::string device_for_port(const std::string& port_name) const;
    // Whether the text names a port (parse_port_name).
    static bool is_port_name(const std::string& name) { return parse_port_name(name).has_value(); }
    // The port the main window starts on: [ports] start when that is a port name, else "COM1".
    const std::string& start_port() const { return m_start_port; }
    static const char* file_name() { return "vestomark.ini"; }
    // [due] ports as written, each text once in its order; not checked to be port names.
    const std::vector<std::string>& due_ports() const { return m_due_ports; }
    int due_line_wait_seconds() const { return m_due_line_wait_seconds; }

private:
    std::string m_password;
    std::map<std::string, std::string> m_ports;
    std::string m_start_port = "COM1";
    std::vector<std::string> m_due_ports;
    int m_due_line_wait_seconds = 120;
};
