/*
 * Builds throwaway inputs for tests: a database created in a temporary folder, and settings loaded
 * from an ini file written just before.
 */
#include "TestDb.h"

#include "store/Schema.h"

TestDb::TestDb() {
    m_path = m_dir.path().toStdString() + "/VureVevuDAR.mdb";
    create_schedule_database(m_path, kTestPassword);
}

#include <QFile>

AppSettings offline_settings(const std::string& dir) {
    QFile ini(QString::fromStdString(dir) + "/" + AppSettings::file_name());
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ini.write("[ports]\n");
        for (int n = 1; n <= 5; ++n)
            ini.write(QString("COM%1=%2/no-port-%1\n").arg(n).arg(QString::fromStdString(dir)).toUtf8());
    }
    // Closing flushes the buffered text, so that load() reads the complete file.
    ini.close();
    return AppSettings::load(dir);
}
