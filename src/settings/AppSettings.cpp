/*
 * Builds the settings from built-in values, then lays the entries of the ini file over them, so an
 * entry that is missing, empty or unusable leaves the built-in value standing. A port lookup
 * parses the text first and then takes the address of a COM name from the map that loading filled.
 */
#include "settings/AppSettings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QString>

#include <algorithm>

namespace {
// The shipped password of the schedule database: the value the controller vendor's databases use.
const char* const kShippedPassword = "736";
} // namespace

AppSettings AppSettings::defaults() {
    AppSettings s;
    s.m_password = kShippedPassword;
    int n = 0;
    // The counter follows the list's order, so COM1 gets /dev/ttyS0 and COM5 /dev/ttyS4. These
    // keys also decide which port entries load() looks for.
    for (const std::string& name : com_port_names())
        s.m_ports[name] = "/dev/ttyS" + std::to_string(n++);
    return s;
}

AppSettings AppSettings::load(const std::string& directory) {
    AppSettings s = defaults();
    const QString path = QString::fromStdString(directory) + "/" + file_name();
    if (!QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    const QString pw = ini.value("database/password").toString();
    if (!pw.isEmpty())
        s.m_password = pw.toStdString();
    for (auto& [name, device] : s.m_ports) {
        const QString v = ini.value("ports/" + QString::fromStdString(name)).toString();
        if (!v.isEmpty())
            device = v.toStdString();
    }
    // "com2" names COM2 as well; a path keeps its letter case.
    if (const auto start = parse_port_name(ini.value("ports/start").toString().trimmed().toStdString()))
        s.m_start_port = start->name;
    // "COM1,COM2" reads as a list, "COM1 COM2" as one text: both name two ports.
    for (const QString& part :
         ini.value("due/ports").toStringList().join(' ').split(QRegularExpression("[,\\s]+"), Qt::SkipEmptyParts))
        if (std::find(s.m_due_ports.begin(), s.m_due_ports.end(), part.toStdString()) == s.m_due_ports.end())
            s.m_due_ports.push_back(part.toStdString());
    bool ok = false;
    // toInt gives 0 for text that is no number, so ok is needed to tell that from a real 0, which
    // is accepted. "90" is taken; "abc", "-1" and "86401" (over a day) leave 120.
    const int wait = ini.value("due/line_wait").toInt(&ok);
    if (ok && wait >= 0 && wait <= 24 * 3600)
        s.m_due_line_wait_seconds = wait;
    return s;
}

std::optional<PortAddress> AppSettings::port_address(std::string_view port_name) const {
    std::optional<PortAddress> port = parse_port_name(port_name);
    if (port && port->alias) {
        const auto it = m_ports.find(port->name);
        port->address = it == m_ports.end() ? std::string() : it->second;
        port->transport = transport_of_address(port->address);
    }
    return port;
}

std::string AppSettings::device_for_port(const std::string& port_name) const {
    const std::optional<PortAddress> port = port_address(port_name);
    return port ? port->address : std::string();
}
