// The controller simulator that the link's tests rely on: how it splits a byte stream into
// frames, and what it answers in each scenario.

#include "LinkTestSupport.h"
#include "link/SerialPort.h"
#include "protocol/DeviceCommands.h"

#include <QtTest>

using Lines = QStringList;

// Each test that runs a simulator makes its own PortMap, so the link name "ctl" lies in a fresh
// temporary directory every time.
class CtlsimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frames_are_logged_data();
    void frames_are_logged();
    void answers_by_scenario_data();
    void answers_by_scenario();
    void link_handling();
};

void CtlsimTest::frames_are_logged_data() {
    QTest::addColumn<QString>("sent");
    QTest::addColumn<Lines>("expected");
    QTest::newRow("frames back to back") << "FE 03 09 10 24 3E FE 01 0B 0A"
                                         << Lines{"FE 03 09 10 24 3E\tidle", "FE 01 0B 0A\tend of day"};
    // Bytes before the start byte FE are gathered into one garbage line.
    QTest::newRow("garbage before a frame")
        << "01 02 FE 01 0C 0B" << Lines{"01 02\tgarbage", "FE 01 0C 0B\tdisconnect"};
    // In the good frames the last byte is the low byte of the sum of those before it: FE + 01 + 0C
    // = 10B gives 0B, so 0C is wrong here. The bad frame is still logged under its name, and the
    // next one is read normally.
    QTest::newRow("bad checksum, then a good frame")
        << "FE 01 0C 0C FE 03 09 01 24 2F"
        << Lines{"FE 01 0C 0C\tdisconnect\tBAD CHECKSUM", "FE 03 09 01 24 2F\tbusy query"};
    // A length of 00 rejects only the FE before it. Scanning resumes at the very next byte, so FE
    // and 00 become separate garbage lines and the real frame survives.
    QTest::newRow("start byte with an impossible length")
        << "FE 00 FE 01 0B 0A" << Lines{"FE\tgarbage", "00\tgarbage", "FE 01 0B 0A\tend of day"};
    // Length 07 calls for seven bytes and a checksum after it, but only two bytes follow.
    QTest::newRow("frame cut short") << "FE 07 0A 01" << Lines{"FE 07 0A 01\tincomplete"};
}

void CtlsimTest::frames_are_logged() {
    QFETCH(QString, sent);
    QFETCH(Lines, expected);
    PortMap ports;
    Controller ctl(ports.path("ctl"), {"--mode", "silent"});
    QVERIFY(ctl.started());
    SerialPort port;
    QCOMPARE(port.open(ports.path("ctl")), SerialPort::OpenResult::Opened);
    QCOMPARE(port.write(hex_bytes(sent.toStdString())), WriteOutcome::CompletedAtOnce);

    // The simulator logs in its own process, so the count is polled. Calling frames() repeatedly
    // loses nothing, as it returns the whole list.
    QTRY_COMPARE(ctl.frames().size(), std::size_t(expected.size()));
    Lines got;
    // The time is left out because it varies from run to run.
    for (const auto& f : ctl.frames())
        got << QString::fromStdString(f.hex + "\t" + f.name);
    QCOMPARE(got, expected);
}

void CtlsimTest::answers_by_scenario_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // replies to: idle, busy query, disconnect, idle
    // Four frames bring three replies of two bytes each, so one of the four goes unanswered even
    // in this scenario.
    QTest::newRow("ready") << QStringList{} << "FD 00 FD 00 FD 00";
    QTest::newRow("fault") << QStringList{"--mode", "fault"} << "00 00 00";
    QTest::newRow("answer after one poll") << QStringList{"--answer-after", "1"} << "FD 00 FD 00";
    QTest::newRow("stop after two frames") << QStringList{"--stop-after", "2"} << "FD 00 FD 00";
}

void CtlsimTest::answers_by_scenario() {
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    PortMap ports;
    Controller ctl(ports.path("ctl"), args);
    QVERIFY(ctl.started());
    SerialPort port;
    QCOMPARE(port.open(ports.path("ctl")), SerialPort::OpenResult::Opened);
    for (const Bytes& frame : {idle_frame(), busy_query_frame(), disconnect_frame(), idle_frame()}) {
        // Taken before the write, so the wait below is for this frame's own log line.
        const auto seen = ctl.frames().size();
        QCOMPARE(port.write(frame), WriteOutcome::CompletedAtOnce);
        QTRY_COMPARE(ctl.frames().size(), seen + 1); // one at a time, so replies stay in order
    }
    const Bytes wanted = hex_bytes(expected.toStdString());
    // Waits for the full reply, 6 bytes in the "ready" row, so that the single read below can take
    // it all.
    QTRY_COMPARE(port.bytes_waiting(), int(wanted.size()));
    std::uint8_t buf[64];
    const long n = port.read_queued(buf, sizeof buf);
    // A negative result from the read becomes an empty range, so the comparison fails instead of
    // building Bytes from a reversed range.
    QCOMPARE(QString::fromStdString(bytes_to_hex(Bytes(buf, buf + std::max(n, 0L)))), expected);
}

void CtlsimTest::link_handling() {
    PortMap ports;
    const QString path = QString::fromStdString(ports.path("ctl"));
    // A stale link from an earlier run is replaced, and the link goes when the simulator ends.
    QVERIFY(QFile::link("/nonexistent/pts", path));
    {
        Controller ctl(path.toStdString());
        // started() needs a link whose target exists, so the dangling one made above cannot
        // satisfy it.
        QVERIFY(ctl.started());
        QVERIFY(QFileInfo(path).exists());
    }
    // The destructor has waited for the simulator to end by now. isSymLink() is true for a
    // dangling link too, so this shows that the link itself is gone, which the plain file below
    // relies on.
    QVERIFY(!QFileInfo(path).isSymLink());

    // Anything that is not a link is left alone.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QProcess sim;
    // Run directly rather than through Controller, because the test needs the exit code.
    sim.start(QStringLiteral(VESTOMARK_CTLSIM), {"--link", path});
    QVERIFY(sim.waitForFinished(5000));
    QVERIFY(sim.exitCode() != 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

QTEST_GUILESS_MAIN(CtlsimTest)
#include "test_ctlsim.moc"
