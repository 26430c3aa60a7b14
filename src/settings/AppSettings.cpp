/*
 * Settings are built in two layers: defaults() fills in the shipped values, then load() lays each
 * non-empty entry of the ini file over them. The port table made in defaults() also decides which
 * COM names is_port_name() accepts. device_for_port() answers from the loaded table.
 */
#include "settings/AppSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>

namespace {
// The shipped password of the schedule database: the value the controller vendor's databases use.
const char* const kShippedPassword = "736";
} // namespace

AppSettings AppSettings::defaults() {
    AppSettings s;
    s.m_password = kShippedPassword;
    // Port names count from 1 and devices from 0: COM1 is /dev/ttyS0, COM5 is /dev/ttyS4.
    for (int n = 1; n <= 5; ++n)
        s.m_ports["COM" + std::to_string(n)] = "/dev/ttyS" + std::to_string(n - 1);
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
    // Only names already in the table are looked up, so an entry for COM6 is ignored.
    for (auto& [name, device] : s.m_ports) {
        const QString v = ini.value("ports/" + QString::fromStdString(name)).toString();
        if (!v.isEmpty())
            device = v.toStdString();
    }
    // "com2" names COM2 as well; a path keeps its letter case.
    QString start = ini.value("ports/start").toString().trimmed();
    if (!start.startsWith('/'))
        start = start.toUpper();
    // Any other text, such as COM9, leaves the start port at COM1.
    if (is_port_name(start.toStdString()))
        s.m_start_port = start.toStdString();
    return s;
}

bool AppSettings::is_port_name(const std::string& name) {
    return is_device_path(name) || defaults().m_ports.count(name) > 0;
}

std::string AppSettings::device_for_port(const std::string& port_name) const {
    if (is_device_path(port_name))
        return port_name;
    auto it = m_ports.find(port_name);
    return it == m_ports.end() ? std::string() : it->second;
}
