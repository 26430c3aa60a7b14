/*
 * Checks how settings come out of the text of a vestomark.ini, and what stands in for an entry
 * that is missing or unusable. Most tests hand ini text to loaded(), which writes it to a
 * temporary folder and loads that folder, then compare the getters' answers. A slot with a _data()
 * partner runs once per row of that table and fetches its columns by name. The tests share no
 * state, so their order does not matter.
 */
#include "settings/AppSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The settings read from a vestomark.ini with that text.
AppSettings loaded(const QByteArray& ini) {
    // The folder and the ini in it are deleted when dir leaves scope, so the tests query settings
    // whose file is already gone.
    QTemporaryDir dir;
    QFile f(dir.filePath("vestomark.ini"));
    // A short write counts as a failure too, since a cut-off ini would test other text than the
    // row names. QVERIFY cannot be used here: it leaves with a plain return, which a function that
    // returns a value does not allow.
    if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
    // QFile buffers what it writes. Without this close, load() could find an empty file, because f
    // would stay open until after the return value is built.
    f.close();
    return AppSettings::load(dir.path().toStdString());
}
} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A folder without an ini is no error. The device number is one below the port's: COM1 gives
    // /dev/ttyS0 and COM5 gives /dev/ttyS4. COM6 lies past the last name and gives an empty
    // string.
    void shippedValuesWithoutFile() {
        QTemporaryDir dir;
        const auto s = AppSettings::load(dir.path().toStdString());
        QCOMPARE(s.database_password(), std::string("736"));
        QCOMPARE(s.device_for_port("COM1"), std::string("/dev/ttyS0"));
        QCOMPARE(s.device_for_port("COM5"), std::string("/dev/ttyS4"));
        QCOMPARE(s.device_for_port("COM6"), std::string());
    }
    // Entries override one at a time: COM3 keeps its shipped device although the ini has a [ports]
    // section of its own.
    void fileOverridesSomeEntries() {
        const auto s = loaded("[database]\npassword=secret\n[ports]\nCOM2=/tmp/ctl\n");
        QCOMPARE(s.database_password(), std::string("secret"));
        QCOMPARE(s.device_for_port("COM2"), std::string("/tmp/ctl"));
        QCOMPARE(s.device_for_port("COM3"), std::string("/dev/ttyS2"));
    }
    // A device path is a port name of its own, taken as it is wherever a COM name is.
    void devicePathsArePortNames() {
        const auto s = AppSettings::defaults();
        QCOMPARE(s.device_for_port("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"),
                 std::string("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
        // Without the leading slash the text is neither a path nor a COM name, and gets the same
        // empty answer as an unknown COM name.
        QCOMPARE(s.device_for_port("dev/ttyUSB0"), std::string());
        QCOMPARE(s.device_for_port("/"), std::string());
        // A static check: whether a text is a port name does not depend on what an ini says.
        QVERIFY(AppSettings::is_port_name("COM5") && AppSettings::is_port_name("/dev/ttyUSB0"));
        QVERIFY(!AppSettings::is_port_name("COM6") && !AppSettings::is_port_name("") &&
                !AppSettings::is_port_name("/"));
    }
    // Every port name is read in one place into what it means: its transport, its name as the
    // program shows it, and the address opened, a COM name's from the settings.
    void portAddress_data() {
        QTest::addColumn<QString>("text");
        // Where port is false the test stops before it looks at the last four columns, so their
        // values in those rows are fillers.
        QTest::addColumn<bool>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("alias");
        QTest::addColumn<bool>("network");
        QTest::newRow("COM name") << "COM2" << true << "COM2"
                                  << "/tmp/ctl" << true << false;
        // COM names come back in capitals, while a path is left alone because Linux file names are
        // case-sensitive.
        QTest::newRow("any letter case") << "com3" << true << "COM3"
                                         << "/dev/ttyS2" << true << false;
        QTest::newRow("device path") << "/dev/ttyUSB0" << true << "/dev/ttyUSB0"
                                     << "/dev/ttyUSB0" << false << false;
        QTest::newRow("path keeps its case") << "/dev/serial/by-id/usb-FTDI" << true << "/dev/serial/by-id/usb-FTDI"
                                             << "/dev/serial/by-id/usb-FTDI" << false << false;
        QTest::newRow("COM6") << "COM6" << false << ""
                              << "" << false << false;
        QTest::newRow("COM with a space") << "COM1 " << false << ""
                                          << "" << false << false;
        QTest::newRow("root alone") << "/" << false << ""
                                    << "" << false << false;
        QTest::newRow("relative path") << "ttyUSB0" << false << ""
                                       << "" << false << false;
        QTest::newRow("empty") << "" << false << ""
                               << "" << false << false;
        // The transport follows the address, not the way the port was named, so this row is an
        // alias and a network port at once.
        QTest::newRow("COM name set to a device server") << "COM4" << true << "COM4"
                                                         << "rfc2217://annex-b.local:7001" << true << true;
        QTest::newRow("network name") << "rfc2217://annex-b:7001" << true << "rfc2217://annex-b:7001"
                                      << "rfc2217://annex-b:7001" << false << true;
        QTest::newRow("IPv4 address, scheme in capitals")
            << "RFC2217://192.0.2.7:2001" << true << "rfc2217://192.0.2.7:2001"
            << "rfc2217://192.0.2.7:2001" << false << true;
        QTest::newRow("IPv6 address") << "rfc2217://[::1]:7001" << true << "rfc2217://[::1]:7001"
                                      << "rfc2217://[::1]:7001" << false << true;
        // These lack a port or a host, have a port outside 1 to 65535 (0 and 65536), carry a path
        // or a user name, misuse the brackets, or name another scheme.
        for (const char* bad :
             {"rfc2217://annex-b", "rfc2217://annex-b:", "rfc2217://annex-b:0", "rfc2217://annex-b:65536",
              "rfc2217://annex-b:7001/", "rfc2217://:7001", "rfc2217://user@annex-b:7001", "rfc2217://::1:7001",
              "rfc2217://[annex]:7001", "telnet://annex-b:7001"})
            QTest::newRow(bad) << QString(bad) << false << ""
                               << "" << false << false;
    }
    void portAddress() {
        QFETCH(QString, text);
        QFETCH(bool, port);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, alias);
        QFETCH(bool, network);
        // The expected addresses in the table rest on these two entries; COM3 is left out and so
        // shows a shipped value.
        const auto s = loaded("[ports]\nCOM2=/tmp/ctl\nCOM4=rfc2217://annex-b.local:7001\n");
        const std::optional<PortAddress> got = s.port_address(text.toStdString());
        QCOMPARE(got.has_value(), port);
        QCOMPARE(AppSettings::is_port_name(text.toStdString()), port);
        // An empty optional must not be dereferenced, so a refused text ends here.
        if (!got)
            return;
        QVERIFY(got->transport == (network ? TransportKind::Network : TransportKind::Serial));
        QCOMPARE(QString::fromStdString(got->name), name);
        QCOMPARE(QString::fromStdString(got->address), address);
        QCOMPARE(got->alias, alias);
        QCOMPARE(QString::fromStdString(s.device_for_port(text.toStdString())), address);
    }
    void startPort_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("start");
        QTest::newRow("no entry") << QByteArray("[ports]\nCOM2=/tmp/ctl\n") << "COM1";
        QTest::newRow("COM name") << QByteArray("[ports]\nstart=COM3\n") << "COM3";
        QTest::newRow("any letter case") << QByteArray("[ports]\nstart = com4\n") << "COM4";
        QTest::newRow("device path") << QByteArray("[ports]\nstart=/dev/serial/by-id/usb-X\n")
                                     << "/dev/serial/by-id/usb-X";
        QTest::newRow("network address") << QByteArray("[ports]\nstart=rfc2217://[fd00::7]:7001\n")
                                         << "rfc2217://[fd00::7]:7001";
        // An unusable start entry falls back to COM1 just as a missing one does.
        QTest::newRow("unknown name") << QByteArray("[ports]\nstart=COM9\n") << "COM1";
        QTest::newRow("relative path") << QByteArray("[ports]\nstart=ttyUSB0\n") << "COM1";
    }
    void startPort() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, start);
        QCOMPARE(QString::fromStdString(loaded(ini).start_port()), start);
    }
    // The due upload's ports as a technician may write them, and its wait for a held line.
    void dueSection_data() {
        // A wait that is absent, empty, negative or not a number becomes 120 seconds, but 0 is a
        // valid wait and is kept.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<int>("lineWait");
        QTest::newRow("none") << QByteArray("[ports]\nCOM2=/tmp/ctl\n") << QStringList{} << 120;
        QTest::newRow("empty") << QByteArray("[due]\nports=\nline_wait=\n") << QStringList{} << 120;
        QTest::newRow("commas") << QByteArray("[due]\nports=COM1,COM3\n") << QStringList{"COM1", "COM3"} << 120;
        // Blanks separate as commas do, two in a row make no empty name, and the second COM2 is
        // dropped while the order of first mention stays.
        QTest::newRow("spaces, a path, twice") << QByteArray("[due]\nports = COM2  /dev/ttyUSB0 COM2\nline_wait=0\n")
                                               << QStringList{"COM2", "/dev/ttyUSB0"} << 0;
        QTest::newRow("quoted list") << QByteArray("[due]\nports=\"COM1, COM2\"\nline_wait=30\n")
                                     << QStringList{"COM1", "COM2"} << 30;
        QTest::newRow("wait not a number") << QByteArray("[due]\nline_wait=soon\n") << QStringList{} << 120;
        QTest::newRow("wait negative") << QByteArray("[due]\nline_wait=-5\n") << QStringList{} << 120;
    }
    void dueSection() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, ports);
        QFETCH(int, lineWait);
        const AppSettings s = loaded(ini);
        QStringList got;
        for (const std::string& p : s.due_ports())
            got << QString::fromStdString(p);
        QCOMPARE(got, ports);
        QCOMPARE(s.due_line_wait_seconds(), lineWait);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "test_app_settings.moc"
