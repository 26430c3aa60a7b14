// The network port: the server's byte stream split into serial data and telnet commands, the
// client's side of the negotiation, and the port itself against a real ser2net in front of a
// pseudo-terminal the test holds.

#include "LinkTestSupport.h"
#include "NetworkServers.h"
#include "link/MainLinkSupervisor.h"
#include "link/Rfc2217Port.h"
#include "link/SerialLink.h"
#include "link/TelnetStream.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

QString command_text(const TelnetStream::Command& c) {
    const char* verb = c.verb == telnet::kWill   ? "WILL"
                       : c.verb == telnet::kWont ? "WONT"
                       : c.verb == telnet::kDo   ? "DO"
                       : c.verb == telnet::kDont ? "DONT"
                                                 : "SB";
    QString text = QString("%1 %2").arg(verb, QString::fromStdString(bytes_to_hex({c.option})));
    if (!c.payload.empty())
        text += " " + QString::fromStdString(bytes_to_hex(c.payload));
    return text;
}

// A server's stream fed read by read into one parser.
struct Parsed {
    QString data;
    QStringList commands;
};
Parsed parse(const QStringList& reads) {
    TelnetStream stream;
    Bytes data;
    std::vector<TelnetStream::Command> commands;
    for (const QString& read : reads) {
        const Bytes bytes = hex_bytes(read.toStdString());
        stream.feed(bytes.data(), bytes.size(), data, commands);
    }
    Parsed p{QString::fromStdString(bytes_to_hex(data)), {}};
    for (const auto& c : commands)
        p.commands << command_text(c);
    return p;
}

// What ser2net 4.3 sends on a connection, and its replies to the client's line settings.
const QString kSer2netGreeting = "FF FB 03 FF FD 03 FF FB 01 FF FE 01 FF FD 00 FF FB 00 FF FD 2C";
const QString kSer2netReplies = "FF FA 2C 70 03 FF F0 FF FA 2C 65 00 00 4B 00 FF F0 FF FA 2C 66 08 FF F0 "
                                "FF FA 2C 67 05 FF F0 FF FA 2C 68 01 FF F0 FF FA 2C 69 01 FF F0";

// The negotiation driven by a server's stream; what the client answered, in order.
QStringList negotiate(ComPortNegotiation& n, const QString& stream) {
    TelnetStream parser;
    Bytes data;
    std::vector<TelnetStream::Command> commands;
    const Bytes bytes = hex_bytes(stream.toStdString());
    parser.feed(bytes.data(), bytes.size(), data, commands);
    QStringList answers;
    for (const auto& c : commands)
        if (const Bytes a = n.answer(c); !a.empty())
            answers << QString::fromStdString(bytes_to_hex(a));
    return answers;
}

Bytes read_port(Rfc2217Port& port, std::size_t n) {
    Bytes got;
    QDeadlineTimer deadline(10000);
    while (got.size() < n && !deadline.hasExpired()) {
        if (!port.wait_readable(100))
            continue;
        std::uint8_t buffer[256];
        const long r = port.read_queued(buffer, sizeof buffer);
        if (r < 0)
            break;
        got.insert(got.end(), buffer, buffer + r);
    }
    return got;
}

} // namespace

class TestNetworkPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bytes the link gets from what a server sends, however the reads cut it.
    void serverStreams_data() {
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("plain reply") << QStringList{"FD 00"} << "FD 00" << QStringList{};
        QTest::newRow("0xFF doubled") << QStringList{"FD FF FF 00"} << "FD FF 00" << QStringList{};
        QTest::newRow("doubled 0xFF split across reads")
            << QStringList{"41 FF", "FF 42"} << "41 FF 42" << QStringList{};
        QTest::newRow("NOP and go-ahead inside data") << QStringList{"FD FF F1 00 FF F9"} << "FD 00" << QStringList{};
        QTest::newRow("stray end of subnegotiation") << QStringList{"FF F0 41"} << "41" << QStringList{};
        QTest::newRow("ser2net's greeting")
            << QStringList{kSer2netGreeting} << ""
            << QStringList{"WILL 03", "DO 03", "WILL 01", "DONT 01", "DO 00", "WILL 00", "DO 2C"};
        QTest::newRow("option request between reply bytes")
            << QStringList{"FD FF FB 18 00"} << "FD 00" << QStringList{"WILL 18"};
        QTest::newRow("setting reply split across reads")
            << QStringList{"FF FA 2C 67", "05 FF", "F0 FD 00"} << "FD 00" << QStringList{"SB 2C 67 05"};
        QTest::newRow("0xFF doubled in a subnegotiation")
            << QStringList{"FF FA 2C 65 00 00 FF FF FF F0 FD"} << "FD" << QStringList{"SB 2C 65 00 00 FF"};
        QTest::newRow("modem state notice inside a reply")
            << QStringList{"FD FF FA 2C 6B 30 FF F0 00"} << "FD 00" << QStringList{"SB 2C 6B 30"};
        QTest::newRow("subnegotiation of an unknown option")
            << QStringList{"FF FA 18 01 FF F0 41"} << "41" << QStringList{"SB 18 01"};
        QTest::newRow("subnegotiation without its end")
            << QStringList{"FF FA 2C 6A 00 FF FB 00 42"} << "42" << QStringList{"SB 2C 6A 00", "WILL 00"};
        QTest::newRow("over-long subnegotiation is cut, data after it kept")
            << QStringList{"FF FA 2C 64 " + QString("41 ").repeated(40) + "FF F0 FD 00"} << "FD 00"
            << QStringList{"SB 2C 64 " + QString("41 ").repeated(31).trimmed()};
    }
    void serverStreams() {
        QFETCH(QStringList, reads);
        QFETCH(QString, data);
        QFETCH(QStringList, commands);
        const Parsed p = parse(reads);
        QCOMPARE(p.data, data);
        QCOMPARE(p.commands, commands);
        // Byte by byte, the same.
        QStringList single;
        for (const QString& read : reads)
            for (const QString& byte : read.split(' ', Qt::SkipEmptyParts))
                single << byte;
        const Parsed one_by_one = parse(single);
        QCOMPARE(one_by_one.data, data);
        QCOMPARE(one_by_one.commands, commands);
    }

    // Against ser2net's own stream: the settings go out at its DO COM-PORT-OPTION, echo is
    // declined once, and its replies settle the line.
    void ser2netSettlesTheLine() {
        ComPortNegotiation n;
        QCOMPARE(QString::fromStdString(bytes_to_hex(n.greeting())),
                 QString("FF FB 00 FF FD 00 FF FB 03 FF FD 03 FF FB 2C"));
        const QString requests = "FF FA 2C 01 00 00 4B 00 FF F0 FF FA 2C 02 08 FF F0 FF FA 2C 03 05 FF F0 "
                                 "FF FA 2C 04 01 FF F0 FF FA 2C 05 01 FF F0 FF FA 2C 0C 03 FF F0";
        QCOMPARE(negotiate(n, kSer2netGreeting), (QStringList{"FF FE 01", requests}));
        QVERIFY(!n.settled());
        QCOMPARE(QString::fromStdString(n.awaited()), QString("its reply to the baud rate setting"));
        // Asked again, nothing is answered twice: no negotiation loop.
        QCOMPARE(negotiate(n, "FF FB 01 FF FD 2C"), QStringList{});
        QCOMPARE(negotiate(n, kSer2netReplies), QStringList{});
        QVERIFY(n.settled());
        QVERIFY(!n.refusal());
    }

    // A server that cannot give the controller its line says which setting and what it answered.
    void refusals_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("even parity") << "FF FB 00 FF FD 00 FF FD 2C FF FA 2C 67 03 FF F0"
                                     << "parity: asked for SPACE, the server answered EVEN";
        QTest::newRow("another baud rate") << "FF FB 00 FF FD 00 FF FD 2C FF FA 2C 65 00 00 25 80 FF F0"
                                           << "baud rate: asked for 19200, the server answered 9600";
        QTest::newRow("hardware flow control") << "FF FD 2C FF FA 2C 69 03 FF F0"
                                               << "flow control: asked for none, the server answered hardware";
        QTest::newRow("no COM port control")
            << "FF FE 2C"
            << "the server does not offer the COM port control option (RFC 2217), so the line settings cannot be "
               "set; in ser2net the accepter must be telnet(rfc2217)";
        QTest::newRow("no binary mode") << "FF FD 2C FF FC 00"
                                        << "the server does not send in binary mode, so bytes of the controller's "
                                           "replies could change";
    }
    void refusals() {
        QFETCH(QString, stream);
        QFETCH(QString, refusal);
        ComPortNegotiation n;
        n.greeting();
        negotiate(n, stream);
        QVERIFY(!n.settled());
        QVERIFY(n.refusal().has_value());
        QCOMPARE(QString::fromStdString(*n.refusal()), refusal);
    }

    // Through ser2net every byte value passes both ways unchanged, 0xFF above all.
    void bytesPassThroughSer2net() {
        Pty pty;
        Ser2net server(pty.slave_path());
        QVERIFY(server.started());
        Rfc2217Port port;
        QCOMPARE(port.open(server.url()), LineTransport::OpenResult::Opened);
        Bytes all;
        for (int b = 255; b >= 0; --b)
            all.push_back(static_cast<std::uint8_t>(b));
        all.insert(all.end(), {0xFF, 0xFF, 0xFA, 0xFF, 0xF0});
        // Out: the far line gets the frame's bytes, not their telnet form.
        QCOMPARE(port.write(all, 2000), WriteOutcome::CompletedWithinWait);
        QCOMPARE(QString::fromStdString(bytes_to_hex(pty.read_master(all.size(), 10000))),
                 QString::fromStdString(bytes_to_hex(all)));
        // In: what the far line receives reaches the link as it was.
        pty.write_master(all);
        QCOMPARE(QString::fromStdString(bytes_to_hex(read_port(port, all.size()))),
                 QString::fromStdString(bytes_to_hex(all)));
        QVERIFY(port.close());
        QVERIFY(!port.is_open());
    }

    // A write completes only once its bytes have had their time on the far line: never at once,
    // and not within a wait shorter than that time (100 bytes take 57 ms at 19200 baud).
    void writeCompletesAfterTheFarLine_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("wait_ms");
        QTest::addColumn<int>("outcome");
        QTest::newRow("idle command") << 6 << 2000 << int(WriteOutcome::CompletedWithinWait);
        QTest::newRow("longer than the wait") << 100 << 20 << int(WriteOutcome::NotCompleted);
    }
    void writeCompletesAfterTheFarLine() {
        QFETCH(int, bytes);
        QFETCH(int, wait_ms);
        QFETCH(int, outcome);
        QCOMPARE(Rfc2217Port::line_time(100), std::chrono::steady_clock::duration(std::chrono::microseconds(57291)));
        Pty pty;
        Ser2net server(pty.slave_path());
        QVERIFY(server.started());
        Rfc2217Port port;
        QCOMPARE(port.open(server.url()), LineTransport::OpenResult::Opened);
        QCOMPARE(int(port.write(Bytes(static_cast<std::size_t>(bytes), 0x55), wait_ms)), outcome);
        QCOMPARE(pty.read_master(static_cast<std::size_t>(bytes), 10000).size(), static_cast<std::size_t>(bytes));
    }

    // The server going away is a lost line: reads fail, and writes give LineLost at once until the
    // port is opened again, when the line works as before.
    void serverGoneIsALostLine() {
        Pty pty;
        auto server = std::make_unique<Ser2net>(pty.slave_path());
        QVERIFY(server->started());
        const std::string url = server->url();
        Rfc2217Port port;
        QCOMPARE(port.open(url), LineTransport::OpenResult::Opened);
        QCOMPARE(port.bytes_waiting(), 0);
        server->stop();
        QTRY_VERIFY(port.bytes_waiting() < 0);
        QVERIFY(port.lost_error() != 0);
        QCOMPARE(port.write({0xFD, 0x01}, 20), WriteOutcome::LineLost);
        QVERIFY(port.close());
        QCOMPARE(port.lost_error(), 0);
        QCOMPARE(port.open(url), LineTransport::OpenResult::OpenFailed);
        QVERIFY2(port.setup_problem().find("refused the connection") != std::string::npos,
                 port.setup_problem().c_str());
    }

    // An open that waits for a server that never answers gives up when cancelled, not at its
    // limit: the cause says which.
    void cancelledOpenGivesUp() {
        // A listener that never accepts: the connection is made, the negotiation gets no answer.
        SilentListener listener;
        Rfc2217Port port;
        std::atomic<bool> done{false};
        LineTransport::OpenResult result{};
        std::thread opener([&] {
            result = port.open(listener.url());
            done.store(true);
        });
        QTRY_VERIFY(port.is_open());
        port.cancel_open();
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        opener.join();
        QCOMPARE(result, LineTransport::OpenResult::SettingsRejected);
        QCOMPARE(QString::fromStdString(port.setup_problem()),
                 QString::fromStdString("The line setup on 127.0.0.1:" + std::to_string(listener.port()) +
                                        " was cancelled."));
    }

    // The main window's link on a network port: UPLOAD's tooltip says the controller answers
    // there, and when the server goes the line is lost and UPLOAD is disabled.
    void mainLinkOnANetworkPort() {
        qputenv("TZ", "UTC");
        tzset();
        PortMap ports;
        Controller controller(ports.path("ctl"));
        QVERIFY(controller.started());
        Ser2net server(ports.path("ctl"));
        QVERIFY(server.started());
        ports.set({{"COM3", server.url()}, {"start", "COM3"}});
        FakeMessages messages;
        FakePacer pacer;
        MainLinkSupervisor sup(
            ports.settings(), messages, pacer,
            std::make_shared<PortDiscovery>(std::make_shared<FakeEnumerator>(), ports.path("by-id")));
        sup.set_clock([] { return ControllerStatus::Clock::from_time_t(36000); });
        sup.start();
        sup.fill_port_list();
        QTRY_VERIFY_WITH_TIMEOUT(sup.upload_enabled(), 10000);
        QCOMPARE(sup.status_text(), "The controller answers on COM3 (" + server.url() + "), since 10:00:00.");
        server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!sup.upload_enabled(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sup.status_text(),
                                  "The line to COM3 (" + server.url() +
                                      ") is lost (Connection reset by peer): nothing is sent there until the port "
                                      "is chosen again.",
                                  10000);
        QVERIFY(messages.entries().empty());
        sup.shutdown();
    }

    // Closing a link whose network port still waits for the server ends the wait: the open is
    // given up, and the operator is told nothing of it.
    void closingWhileTheServerIsSilent() {
        SilentListener listener;
        PortMap ports;
        ports.set({{"COM1", listener.url()}});
        FakeMessages messages;
        FakePacer pacer;
        SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());
        link.restart();
        QTRY_VERIFY(link.port_open());
        QVERIFY(link.close_port());
        QVERIFY(!link.reader_running());
        // Had the open run to its limit, its "did not answer" message would have been shown.
        QVERIFY(messages.entries().empty());
    }
};

QTEST_GUILESS_MAIN(TestNetworkPort)
#include "test_network_port.moc"
