// vestomark-cli on network ports: the controller simulator behind a real ser2net on loopback
// (RFC 2217), and behind nothing, a silent listener or a server that cannot give the controller
// its parity. Through the network the controller receives exactly what it receives on a local
// line, and every failure says what a technician can act on.

#include "CliRun.h"
#include "CliSchedule.h"
#include "CliUploads.h"
#include "LinkTestSupport.h"
#include "NetworkServers.h"
#include "link/Rfc2217Port.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A controller simulator and ser2net in front of its pseudo-terminal.
class NetworkController {
public:
    explicit NetworkController(const QStringList& options = {"--answer-all"})
        : m_controller(m_dir.filePath("controller").toStdString(), options),
          m_server(m_dir.filePath("controller").toStdString()) {}
    bool started() const { return m_controller.started() && m_server.started(); }
    QString url() const { return qs(m_server.url()); }
    Controller& controller() { return m_controller; }
    Ser2net& server() { return m_server; }

private:
    QTemporaryDir m_dir;
    Controller m_controller;
    Ser2net m_server;
};

const QStringList kWeek{"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

} // namespace

class TestCliNetwork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void probe_through_ser2net() {
        NetworkController net;
        QVERIFY(net.started());
        const ProgramDir program(QStringList{"/nonexistent/ttyS0", "/nonexistent/ttyS1", net.url()});
        const Schedule s;
        const Run r = program.cli(s, {"probe", "--port", "COM3"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, "COM3 (" + net.url() + "): ready\n");
        // The address itself is a port name as well.
        const Run direct = program.cli(s, {"probe", "--port", net.url()});
        QCOMPARE(direct.code, 0);
        QCOMPARE(direct.out, net.url() + ": ready\n");
    }

    // The worked example's Wednesday reaches the controller byte for byte, as frames lists it.
    void worked_example_through_ser2net() {
        NetworkController net;
        QVERIFY(net.started());
        const ProgramDir program(net.url());
        const Schedule s;
        add_worked_example(s);
        const Run r = program.cli(s, {"upload", "--port", "COM1", "WED", "--force"});
        QVERIFY2(r.out == "Upload Completed!\n", qPrintable(r.err));
        QCOMPARE(r.code, 0);
        const QStringList expected = lines(s.ok({"frames", "WED"}));
        QCOMPARE(session_frames(net.controller()).mid(0, expected.size()), expected);
        // The upload record names the network port as its device.
        QCOMPARE(lines(program.cli(s, {"history"}).out).filter(net.url()).filter("Upload Completed!").size(), 1);
    }

    // A local and a network controller take the same full week side by side, each exactly what
    // frames lists.
    void week_to_a_local_and_a_network_controller() {
        QTemporaryDir links;
        Controller local(links.filePath("local").toStdString(), {"--answer-all"});
        NetworkController net;
        QVERIFY(local.started() && net.started());
        const ProgramDir program(QStringList{links.filePath("local"), net.url()});
        const Schedule s;
        for (const QString& day : kWeek)
            add_tasks(s, day, 3);
        const Run r = program.cli(s, {"upload", "--port", "COM1", "--port", "COM2", "--all"});
        QCOMPARE(r.out, QString("COM1: Upload Completed!\nCOM2: Upload Completed!\n"));
        QCOMPARE(r.code, 0);
        const QStringList expected = lines(s.ok({"frames", "--all"}));
        QCOMPARE(session_frames(local).mid(0, expected.size()), expected);
        QCOMPARE(session_frames(net.controller()).mid(0, expected.size()), expected);
    }

    // ser2net gone in the middle of a day: the line is lost, the upload fails once, and no
    // message follows for every frame that could not go.
    void server_stopped_mid_upload() {
        NetworkController net;
        QVERIFY(net.started());
        const ProgramDir program(net.url());
        const Schedule s;
        add_tasks(s, "WED", 30);
        QProcess cli;
        cli.start(program.program(), program.arguments(s, {"upload", "--port", "COM1", "WED"}));
        QVERIFY(cli.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(net.controller().count("task") >= 3, 30000);
        net.server().stop();
        QVERIFY(cli.waitForFinished(60000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(out, QString("Download failed, please re-download!\n"));
        QCOMPARE(cli.exitCode(), 1);
        QCOMPARE(err.count("the line to the controller was lost; check the cable and the adapter, then run the upload "
                           "again"),
                 1);
        QVERIFY2(err.count("a frame of the day could not be written to the port") <= 2, qPrintable(err));
        QVERIFY(net.controller().count("task") < 30);
    }

    // Each way a network port fails to open is said in words a technician can act on, under the
    // port's device, and ends the command with exit 1.
    void port_that_cannot_be_opened_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("nothing listens") << "refused"
                                         << "%1 refused the connection: nothing accepts connections on "
                                            "that port. Check that ser2net runs on the device server";
        QTest::newRow("unknown name") << "unresolved"
                                      << "The name no-such-box.invalid does not resolve (";
        QTest::newRow("server without space parity")
            << "even"
            << "Serias Port Setting Exception!\nDevice: rfc2217://%1\nThe device server at %1 refused a "
               "line setting the controller needs: parity: asked for SPACE, the server answered EVEN.";
        QTest::newRow("another client holds the port")
            << "held"
            << "The device server at %1 closed the connection before the line was set up; ser2net does so "
               "when it cannot open the serial device behind that port or another client holds it. It said: "
               "\"Port already in use\"";
        QTest::newRow("server that never answers")
            << "silent"
            << "The device server at %1 took the connection but did not answer within 3 seconds (still "
               "awaited: its consent to the COM port control option).";
    }
    void port_that_cannot_be_opened() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        std::unique_ptr<FakeComPortServer> even;
        std::unique_ptr<SilentListener> silent;
        std::unique_ptr<NetworkController> net;
        Rfc2217Port holder;
        QString url;
        if (kind == "refused") {
            url = QString("rfc2217://127.0.0.1:%1").arg(free_loopback_port());
        } else if (kind == "unresolved") {
            url = "rfc2217://no-such-box.invalid:7001";
        } else if (kind == "even") {
            even = std::make_unique<FakeComPortServer>(3);
            url = qs(even->url());
        } else if (kind == "held") {
            net = std::make_unique<NetworkController>();
            QVERIFY(net->started());
            url = net->url();
            QCOMPARE(holder.open(url.toStdString()), LineTransport::OpenResult::Opened);
        } else {
            silent = std::make_unique<SilentListener>();
            url = qs(silent->url());
        }
        const ProgramDir program(url);
        const Schedule s;
        const Run r = program.cli(s, {"probe", "--port", "COM1"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        const QString at = url.mid(QString("rfc2217://").size());
        QVERIFY2(r.err.contains("Device: " + url + "\n"), qPrintable(r.err));
        QVERIFY2(r.err.contains(cause.contains("%1") ? cause.arg(at) : cause), qPrintable(r.err));
        QVERIFY2(r.err.contains("vestomark-cli: cannot open COM1 (" + url + ")"), qPrintable(r.err));
    }

    // ports lists the network ports and whether they take a connection, and says why not.
    void ports_lists_network_ports() {
        NetworkController net;
        QVERIFY(net.started());
        const QString refused = QString("rfc2217://127.0.0.1:%1").arg(free_loopback_port());
        const ProgramDir program(QStringList{net.url(), refused});
        const Schedule s;
        const Run r = program.cli(s, {"ports"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("COM1\t" + net.url() + "\tanswers\tRFC 2217 device server\n"), qPrintable(r.out));
        QVERIFY2(r.out.contains("COM2\t" + refused + "\tno answer\tRFC 2217 device server\n"), qPrintable(r.out));
        QVERIFY2(r.err.contains("COM2: " + refused.mid(10) + " refused the connection"), qPrintable(r.err));
        // Listing sent nothing to the controller.
        QCOMPARE(net.controller().frames().size(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestCliNetwork)
#include "test_cli_network.moc"
