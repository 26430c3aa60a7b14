#pragma once
// Our own settings file, vestomark.ini in the program directory:
//   [database] password   the schedule database's password (shipped value 736)
//   [ports]    COM1..COM5 device path behind each port name (shipped /dev/ttyS0../dev/ttyS4)
//              start      the port the main window starts on: COM1..COM5 or a device path
//                         (shipped COM1)
// A missing file or entry takes the shipped value. Read-only; safe from any thread once loaded.

#include <map>
#include <string>

class AppSettings {
public:
    // Reads <directory>/vestomark.ini; a missing file gives the shipped values.
    static AppSettings load(const std::string& directory);
    static AppSettings defaults();

    const std::string& database_password() const { return m_password; }
    // Device path for "COM1".."COM5"; a name that is itself an absolute path ("/dev/ttyUSB0")
    // names its device directly and is returned as it is; empty for any other name.
    std::string device_for_port(const std::string& port_name) const;
    // Whether the name is a port name device_for_port() knows: COM1..COM5 or an absolute path.
    static bool is_port_name(const std::string& name);
    // Whether the port name is an absolute device path, which names its device itself.
    static bool is_device_path(const std::string& name) { return name.size() > 1 && name.front() == '/'; }
    // The port the main window starts on: [ports] start when that is a port name, else "COM1".
    const std::string& start_port() const { return m_start_port; }
    static const char* file_name() { return "vestomark.ini"; }

private:
    std::string m_password;
    std::map<std::string, std::string> m_ports;
    std::string m_start_port = "COM1";
};
