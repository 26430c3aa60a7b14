// Port discovery through an injected enumerator and through the system's, who may open a device,
// and the causes a port error names for each errno.

#include "LinkTestSupport.h"
#include "link/PortDiscovery.h"
#include "link/PortErrors.h"
#include "link/SerialPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A directory with device nodes (plain files stand in for them) and a by-id directory of links.
struct DeviceDir {
    // Owns the folder on disk: nodes and links vanish with the struct, so a DeviceDir must outlive
    // every use of the paths it handed out.
    QTemporaryDir dir;
    // QFile::link does not create missing folders, so by-id has to exist before link() is called.
    DeviceDir() { QDir(dir.path()).mkdir("by-id"); }
    // Creates an empty file on first use and returns its absolute path; asking again for the same
    // name gives the same path.
    std::string node(const QString& name) const {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        // Opening with WriteOnly truncates, so a file that already exists is left alone.
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.close();
        return path.toStdString();
    }
    // Makes a symbolic link in by-id, as udev does for real devices, and returns the path of the
    // link, not of its target.
    std::string link(const QString& name, const std::string& target) const {
        const QString path = by_id() + "/" + name;
        QFile::link(QString::fromStdString(target), path);
        return path.toStdString();
    }
    QString by_id() const { return dir.path() + "/by-id"; }
};

} // namespace

// Qt Test runs the private slots in order and pairs each one with the slot of the same name plus
// _data, calling it once per row. Renaming one of a pair means renaming the other.
class PortDiscoveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void describes_and_maps_devices_data();
    void describes_and_maps_devices();
    void leaves_out_pseudo_terminals_and_tells_like_devices_apart();
    void system_discovery_works_without_serial_devices();
    void permission_denied_is_reported_as_such();
    void who_may_open_data();
    void who_may_open();
    void error_causes_data();
    void error_causes();
};

void PortDiscoveryTest::describes_and_maps_devices_data() {
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("by_id");   // a by-id link points at the node
    QTest::addColumn<QString>("com2"); // what COM2 maps: "", "node" or "link"
    QTest::addColumn<QString>("described");
    // Whether port_name() should give the by-id link instead of the node. In these rows it follows
    // by_id alone; being mapped by COM2 does not change it.
    QTest::addColumn<bool>("named_by_link");

    QTest::newRow("USB with serial number") << "FTDI"
                                            << "FT232R USB UART"
                                            << "A50285BI" << false << ""
                                            << "FTDI FT232R USB UART (serial A50285BI)" << false;
    QTest::newRow("USB without serial number") << "Prolific Technology Inc."
                                               << "USB-Serial Controller"
                                               << "" << false << ""
                                               << "Prolific Technology Inc. USB-Serial Controller" << false;
    // The maker is not put in front when the product already starts with it, which would give
    // "Silicon Labs Silicon Labs CP210x".
    QTest::newRow("product that repeats the maker") << "Silicon Labs"
                                                    << "Silicon Labs CP210x"
                                                    << "0001" << false << ""
                                                    << "Silicon Labs CP210x (serial 0001)" << false;
    // With no USB strings at all, the description falls back to the file name of the node.
    QTest::newRow("no USB details") << ""
                                    << ""
                                    << "" << false << ""
                                    << "ttyX1" << false;
    // These strings come from the device, so each control character becomes one "?": escape,
    // newline and bell here. The printable "[2J" after the escape stays. In the literal, \x1b ends
    // at "[" because that is not a hex digit.
    QTest::newRow("control characters from the device") << "FT\x1b[2JDI"
                                                        << "UART\n"
                                                        << "A\x07" << false << ""
                                                        << "FT?[2JDI UART? (serial A?)" << false;
    QTest::newRow("by-id link") << "FTDI"
                                << "FT232R USB UART"
                                << "A50285BI" << true << ""
                                << "FTDI FT232R USB UART (serial A50285BI)" << true;
    QTest::newRow("mapped by COM2 through the node") << "FTDI"
                                                     << "FT232R USB UART"
                                                     << "" << true << "node"
                                                     << "FTDI FT232R USB UART" << true;
    // The mapping holds the link's path while the enumerator reports the node's, so this matches
    // only if both are resolved to the same device.
    QTest::newRow("mapped by COM2 through its link") << "FTDI"
                                                     << "FT232R USB UART"
                                                     << "" << true << "link"
                                                     << "FTDI FT232R USB UART" << true;
}

void PortDiscoveryTest::describes_and_maps_devices() {
    QFETCH(QString, manufacturer);
    QFETCH(QString, product);
    QFETCH(QString, serial);
    QFETCH(bool, by_id);
    QFETCH(QString, com2);
    QFETCH(QString, described);
    QFETCH(bool, named_by_link);

    DeviceDir devices;
    const std::string node = devices.node("ttyX1");
    // A second node with its own link, which the enumerator does not report. The single result
    // below shows that devices come from the enumerator and not from by-id, and that this link is
    // not taken for ttyX1's.
    const std::string other = devices.node("ttyX2");
    // Stays empty without a link, and so serves as the expected stable_path in both cases.
    const std::string link = by_id ? devices.link("usb-device-if00-port0", node) : std::string();
    devices.link("usb-other-if00-port0", other);
    PortMap ports;
    // The rows with "link" also set by_id, so the mapped path is never empty.
    if (!com2.isEmpty())
        ports.set({{"COM2", com2 == "node" ? node : link}});
    auto enumerator = std::make_shared<FakeEnumerator>(
        std::vector<PortRecord>{{node, manufacturer.toStdString(), product.toStdString(), serial.toStdString()}});

    const auto found = PortDiscovery(enumerator, devices.by_id().toStdString()).discover(ports.settings());
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(found[0].description), described);
    // The path stays the enumerated node even where a link exists; the link goes to stable_path.
    QCOMPARE(found[0].path, node);
    QCOMPARE(found[0].stable_path, link);
    QCOMPARE(found[0].port_name(), named_by_link ? link : node);
    QCOMPARE(found[0].mapped_by, com2.isEmpty() ? std::string() : std::string("COM2"));
}

void PortDiscoveryTest::leaves_out_pseudo_terminals_and_tells_like_devices_apart() {
    DeviceDir devices;
    Pty pty;
    const std::string a = devices.node("ttyUSB0");
    const std::string b = devices.node("ttyUSB1");
    // Two identical adapters without serial numbers, with the pseudo-terminal between them.
    // Neither has a by-id link, so only the node name can tell them apart.
    auto enumerator = std::make_shared<FakeEnumerator>(std::vector<PortRecord>{
        {a, "QinHeng", "CH340", ""}, {pty.slave_path(), "", "", ""}, {b, "QinHeng", "CH340", ""}});

    const auto found = PortDiscovery(enumerator, devices.by_id().toStdString()).discover(PortMap().settings());
    QCOMPARE(found.size(), std::size_t(2));
    // The node name is added because the plain description would occur twice; a device with a
    // unique description goes without it, as in the rows above.
    QCOMPARE(found[0].description, std::string("QinHeng CH340 - ttyUSB0"));
    QCOMPARE(found[1].description, std::string("QinHeng CH340 - ttyUSB1"));
}

void PortDiscoveryTest::system_discovery_works_without_serial_devices() {
    Pty pty; // a pseudo-terminal exists meanwhile and must not be listed
    // Uses the real enumerator and the default by-id folder. What it finds depends on the machine,
    // so no count is expected and an empty list passes.
    const auto found = PortDiscovery().discover(AppSettings::defaults());
    for (const auto& d : found) {
        QVERIFY2(QFile::exists(QString::fromStdString(d.path)), d.path.c_str());
        QVERIFY(d.path != pty.slave_path());
        QVERIFY(!d.description.empty());
    }
}

// Permission denied for real: a device this user may not open (run as nobody when the tests run
// as root, who may open anything).
void PortDiscoveryTest::permission_denied_is_reported_as_such() {
    DeviceDir devices;
    const std::string node = devices.node("ttyLocked");
    // Only the owner keeps access, so a process running as nobody is refused.
    QVERIFY(QFile::setPermissions(QString::fromStdString(node), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Giving up root cannot be undone within a process, so the attempt runs in a child and the
    // later tests keep their rights.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child must leave through _exit on every path. Returning would run the rest of the tests
    // twice, and destroying its copy of devices would delete the folder the parent still uses. The
    // exit code names the step that failed: 10 dropping root, 11 device_access, 12 open, 13 the
    // wrong errno.
    if (child == 0) {
        // The group goes first: after setuid the process is no longer root and setgid would be
        // refused. 65534 is the usual id of nobody.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        if (device_access(node).state != DeviceAccess::State::NotPermitted)
            ::_exit(11);
        SerialPort port;
        if (port.open(node) != SerialPort::OpenResult::OpenFailed)
            ::_exit(12);
        ::_exit(port.last_error() == EACCES ? 0 : 13);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal has to
    // fail here first.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void PortDiscoveryTest::who_may_open_data() {
    QTest::addColumn<QString>("what");
    // The state travels as an int because the enum is not registered as a meta-type; who_may_open
    // casts its result the same way.
    QTest::addColumn<int>("state");
    QTest::newRow("missing") << "missing" << int(DeviceAccess::State::Missing);
    QTest::newRow("through a missing folder") << "missing/ttyUSB0" << int(DeviceAccess::State::Missing);
    QTest::newRow("present") << "node" << int(DeviceAccess::State::Permitted);
    QTest::newRow("empty path") << "" << int(DeviceAccess::State::Missing);
}

void PortDiscoveryTest::who_may_open() {
    QFETCH(QString, what);
    QFETCH(int, state);
    DeviceDir devices;
    devices.node("node");
    // An empty path is passed on as it is. Joined to the folder it would name the folder itself,
    // which exists, and the row would no longer test an empty path.
    const std::string path = what.isEmpty() ? std::string() : (devices.dir.path() + "/" + what).toStdString();
    QCOMPARE(int(::device_access(path).state), state);
}

void PortDiscoveryTest::error_causes_data() {
    // Chooses the step that failed: true for setting the line, false for opening the device.
    QTest::addColumn<bool>("settings_step");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("devices_found");
    QTest::addColumn<QStringList>("cause"); // lines after "Device: ..."

    // Each list element is one line of the message; adjacent literals without a comma join into
    // one element. EACCES and EPERM share this text, and the first of their rows also shows that
    // devices found are not listed for a refusal.
    const QStringList dialout{
        "This user may not open /dev/ttyUSB0 (permission denied). Serial ports belong to the dialout group; add the "
        "user to it with",
        "    sudo usermod -aG dialout $USER", "then log out and back in, so that the new group takes effect."};
    QTest::newRow("permission denied") << false << EACCES << true << dialout;
    QTest::newRow("not permitted") << false << EPERM << false << dialout;
    // Only the "nothing there" causes list the devices found. Each is shown with the path to
    // choose: the by-id link if it has one, otherwise the node, followed by the COM name that maps
    // it.
    QTest::newRow("nothing there, devices found")
        << false << ENOENT << true
        << QStringList{"Nothing is plugged in at /dev/ttyUSB0.", "Serial devices found on this computer:",
                       "    FTDI FT232R USB UART (serial A5): /dev/serial/by-id/usb-FTDI-A5",
                       "    ttyS0: /dev/ttyS0 (COM1)"};
    QTest::newRow("nothing there, none found")
        << false << ENODEV << false
        << QStringList{"Nothing is plugged in at /dev/ttyUSB0.", "No serial device was found on this computer."};
    QTest::newRow("no such device address")
        << false << ENXIO << false
        << QStringList{"Nothing is plugged in at /dev/ttyUSB0.", "No serial device was found on this computer."};
    const QStringList held{
        "Another program holds /dev/ttyUSB0. Close that program (or end its use of the port), then choose the port "
        "again."};
    // A lock held elsewhere and a busy device lead the user to the same remedy, so both errors
    // expect the same text.
    QTest::newRow("locked") << false << EWOULDBLOCK << true << held;
    QTest::newRow("busy") << false << EBUSY << false << held;
    // An errno without advice of its own falls back to the system's wording; this is the C
    // library's English text for EIO.
    QTest::newRow("other failure") << false << EIO << true << QStringList{"The system reports: Input/output error."};
    QTest::newRow("not a terminal") << true << ENOTTY << false << QStringList{"/dev/ttyUSB0 is not a serial port."};
    // Error 0 means that no call failed but the settings did not take, so there is no system text
    // to quote and the message names the settings instead.
    QTest::newRow("settings do not take")
        << true << 0 << false
        << QStringList{"/dev/ttyUSB0 does not keep the line settings the controller needs (19200 baud, 8 data "
                       "bits, space parity, 1 stop bit)."};
}

void PortDiscoveryTest::error_causes() {
    QFETCH(bool, settings_step);
    QFETCH(int, error);
    QFETCH(bool, devices_found);
    QFETCH(QStringList, cause);
    // Left empty when devices_found is false, which is what brings out "No serial device was found
    // on this computer."
    std::vector<DiscoveredPort> found;
    if (devices_found)
        found = {{"/dev/ttyUSB3", "/dev/serial/by-id/usb-FTDI-A5", "FTDI FT232R USB UART (serial A5)", ""},
                 {"/dev/ttyS0", "", "ttyS0", "COM1"}};
    const std::string text =
        port_error_message("First line, unchanged!", settings_step ? PortStep::LineSettings : PortStep::Open,
                           "/dev/ttyUSB0", error, found);
    const QStringList lines = QString::fromStdString(text).split('\n');
    // The caller's first line must come through untouched, with the device and the cause added
    // below it. value() gives an empty string for a line that is absent, so a short message fails
    // the comparison instead of reading out of range.
    QCOMPARE(lines.value(0), QString("First line, unchanged!"));
    QCOMPARE(lines.value(1), QString("Device: /dev/ttyUSB0"));
    // Comparing everything from the third line on also catches surplus lines, such as a device
    // list under a cause that should have none.
    QCOMPARE(lines.mid(2), cause);
}

QTEST_GUILESS_MAIN(PortDiscoveryTest)
#include "test_port_discovery.moc"
