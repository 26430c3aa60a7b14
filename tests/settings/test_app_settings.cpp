/*
 * Checks how settings are read from a directory's vestomark.ini and how port names resolve to
 * devices. The file-based tests write into a fresh temporary directory, load from it and compare
 * the getters, so they share no state and can run in any order. Lookups that find no device are
 * expected to give an empty string, not an exception.
 */
#include "settings/AppSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestAppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The directory stays empty, so the built-in values apply: COM names count from 1 and ttyS
    // devices from 0, which puts COM5 on ttyS4 and leaves COM6 without a device.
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
        // Closing flushes QFile's buffer; load opens the file by path and could otherwise read it
        // empty.
        f.close();
        const auto s = AppSettings::load(dir.path().toStdString());
        QCOMPARE(s.database_password(), std::string("secret"));
        QCOMPARE(s.device_for_port("COM2"), std::string("/tmp/ctl"));
        // COM3 is absent from the ini, so its default must survive the COM2 override.
        QCOMPARE(s.device_for_port("COM3"), std::string("/dev/ttyS2"));
    }
    // A device path is a port name of its own, taken as it is wherever a COM name is.
    void devicePathsArePortNames() {
        const auto s = AppSettings::defaults();
        QCOMPARE(s.device_for_port("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"),
                 std::string("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
        // Without the leading slash this is neither a path nor a COM name.
        QCOMPARE(s.device_for_port("dev/ttyUSB0"), std::string());
        QCOMPARE(s.device_for_port("/"), std::string());
        QVERIFY(AppSettings::is_port_name("COM5") && AppSettings::is_port_name("/dev/ttyUSB0"));
        QVERIFY(!AppSettings::is_port_name("COM6") && !AppSettings::is_port_name("") &&
                !AppSettings::is_port_name("/"));
    }
    // Qt Test pairs this with startPort through the _data suffix and runs that once per row.
    void startPort_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("start");
        QTest::newRow("no entry") << QByteArray("[ports]\nCOM2=/tmp/ctl\n") << "COM1";
        QTest::newRow("COM name") << QByteArray("[ports]\nstart=COM3\n") << "COM3";
        // Covers spaces around the equals sign too; com4 must come back in upper case.
        QTest::newRow("any letter case") << QByteArray("[ports]\nstart = com4\n") << "COM4";
        QTest::newRow("device path") << QByteArray("[ports]\nstart=/dev/serial/by-id/usb-X\n")
                                     << "/dev/serial/by-id/usb-X";
        // An unusable start value falls back to COM1, just as a missing one does.
        QTest::newRow("unknown name") << QByteArray("[ports]\nstart=COM9\n") << "COM1";
        QTest::newRow("relative path") << QByteArray("[ports]\nstart=ttyUSB0\n") << "COM1";
    }
    void startPort() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, start);
        QTemporaryDir dir;
        QFile f(dir.filePath("vestomark.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        QCOMPARE(QString::fromStdString(AppSettings::load(dir.path().toStdString()).start_port()), start);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "test_app_settings.moc"
