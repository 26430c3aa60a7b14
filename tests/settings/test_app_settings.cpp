#include "settings/AppSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestAppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shippedValuesWithoutFile() {
        QTemporaryDir dir;
        const auto s = AppSettings::load(dir.path().toStdString());
        QCOMPARE(s.database_password(), std::string("736"));
        QCOMPARE(s.device_for_port("COM1"), std::string("/dev/ttyS0"));
        QCOMPARE(s.device_for_port("COM5"), std::string("/dev/ttyS4"));
        QCOMPARE(s.device_for_port("COM6"), std::string());
    }
    void fileOverridesSomeEntries() {
        QTemporaryDir dir;
        QFile f(dir.filePath("vestomark.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[database]\npassword=secret\n[ports]\nCOM2=/tmp/ctl\n");
        f.close();
        const auto s = AppSettings::load(dir.path().toStdString());
        QCOMPARE(s.database_password(), std::string("secret"));
        QCOMPARE(s.device_for_port("COM2"), std::string("/tmp/ctl"));
        QCOMPARE(s.device_for_port("COM3"), std::string("/dev/ttyS2"));
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "test_app_settings.moc"
