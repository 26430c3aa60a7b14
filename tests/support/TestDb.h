#pragma once
// A fresh schedule database in a temporary folder, made with the same code as vestomark-initdb.

#include <QTemporaryDir>
#include <string>

inline constexpr const char* kTestPassword = "736";

class TestDb {
public:
    TestDb();
    const std::string& path() const { return m_path; }
    std::string dir() const { return m_dir.path().toStdString(); }

private:
    QTemporaryDir m_dir;
    std::string m_path;
};

#include "settings/AppSettings.h"

// Settings read from a vestomark.ini written into dir that maps every port name to a path that
// does not exist: windows under test never open a serial device of the machine.
AppSettings offline_settings(const std::string& dir);
