// The serial port layer and the serial link on real pseudo-terminals: line settings, exclusive
// opening, binary transparency, writes that the line does not take at once, the read cycle's
// bounds, the hand-off to the interface thread, set-up failures, and stopping and closing
// without deadlock.

#include "LinkTestSupport.h"
#include "link/SerialLink.h"
#include "link/SerialPort.h"
#include "protocol/DeviceCommands.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <termios.h>
#include <thread>

// Drives a serial port class and the link built on it through pseudo-terminals, with the master
// end playing the device. The port tests call open, write and read_queued directly, while the link
// tests start a reader thread with restart and end it with close_port. The reader hands its work
// to the thread that runs the tests, so a hand-off gets through when the test processes events,
// which the QTRY macros do while they wait. Tests that sleep without processing events use this to
// leave the reader blocked. Fakes record messages and pauses, so their order and number can be
// compared.
Q_DECLARE_METATYPE(SerialPort::OpenResult)
Q_DECLARE_METATYPE(WriteOutcome)

namespace {
// The payload counts on from one frame to the next, modulo 256: frame 0 holds 0 to 10, frame 1
// holds 11 to 21. A lost, doubled or swapped neighbour therefore breaks the run of values. The
// pattern repeats after 256 frames.
Bytes numbered_frame(unsigned i) {
    Bytes payload(11);
    for (unsigned k = 0; k < payload.size(); ++k)
        payload[k] = static_cast<std::uint8_t>(i * 11 + k);
    return build_frame(cmd::kTask, payload);
}

// A port whose transmitter is modelled: after each write call it stays busy for the set time, as
// a UART at 19200 baud is for about 8.6 ms with a 15-byte frame.
class ModelledTransmitterPort : public SerialPort {
public:
    explicit ModelledTransmitterPort(int transmit_ms) : m_transmit_ms(transmit_ms) {}

protected:
    // The first call after an idle spell starts the clock and later calls compare against it. With
    // 9 ms, calls at 0 and 5 ms return 1 and a call at 9 ms returns 0. With 0 ms the very first
    // call already returns 0.
    long untransmitted(int) const override {
        const auto now = std::chrono::steady_clock::now();
        // The deadline is set once and not moved by later calls. If each call set it anew, a
        // caller that polls until the port is empty would never see it pass.
        if (!m_busy_until)
            m_busy_until = now + std::chrono::milliseconds(m_transmit_ms);
        if (now < *m_busy_until)
            return 1;
        // Clearing the deadline lets the next write be timed from its own first query instead of
        // finding a time that has long passed.
        m_busy_until.reset();
        return 0;
    }

private:
    const int m_transmit_ms;
    // Mutable because untransmitted is const but has to remember when the transmission began.
    // Empty means that no transmission is being timed.
    mutable std::optional<std::chrono::steady_clock::time_point> m_busy_until;
};

// The cast cuts fractions off, so 8.9 ms counts as 8. A check for at least 9 ms therefore cannot
// pass before nine full milliseconds have gone by.
long long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Builds the settings a correctly set up line would report, so that a test can spoil one flag at a
// time without needing a device that does so.
termios wanted_line() {
    termios t{};
    ::cfmakeraw(&t);
    // These flags have to follow cfmakeraw, which clears PARENB. PARENB and CMSPAR without PARODD
    // mean space parity, where the parity bit is sent as 0 for each byte.
    t.c_cflag |= CS8 | PARENB | CMSPAR | CREAD | CLOCAL;
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    return t;
}

// Index and value are equal, so a changed or missing byte shows at its place. The set includes
// bytes that a terminal may act on, such as 0x03, 0x0A, 0x0D, 0x11 and 0x13.
Bytes every_byte_value() {
    Bytes all(256);
    // The counter is wider than a byte on purpose: an 8-bit one would wrap from 255 to 0 and the
    // loop would never end.
    for (unsigned i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    return all;
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without that ending. Renaming one of a pair cuts the test off from
// its rows.
class SerialLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void line_settings_hold_across_reopening();
    void open_failures_data();
    void open_failures();
    void second_opener_is_refused();
    void line_settings_that_must_stick_data();
    void line_settings_that_must_stick();
    void every_byte_value_passes_both_ways();
    void unsent_bytes_go_out_whole_and_in_order();
    void write_completes_when_its_bytes_have_left_data();
    void write_completes_when_its_bytes_have_left();
    void vanished_device_is_a_failed_read_and_a_slow_failed_write();

    void link_write_pattern();
    void cycle_reads_at_most_1023_bytes();
    void handoff_runs_on_interface_thread_while_reader_waits();
    void setup_failures_are_reported_data();
    void setup_failures_are_reported();
    void close_does_not_wait_for_a_handoff_nobody_runs_data();
    void close_does_not_wait_for_a_handoff_nobody_runs();
    void close_racing_the_readers_first_handoff();
    void handler_may_close_its_own_link();
    void restart_keeps_a_single_reader();
    void stop_and_close_repeatedly_under_flood();
};

void SerialLinkTest::line_settings_hold_across_reopening() {
    // The terminal starts in cooked mode, so the raw settings checked below have to come from the
    // port's own open.
    Pty pty(Pty::Mode::Cooked);
    SerialPort port;
    // A pty refuses a repeated request it can only partly honour; reopening must still work.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(port.open(pty.slave_path()), SerialPort::OpenResult::Opened);
        termios t{};
        // Line settings belong to the terminal and not to one descriptor, so the pty's own slave
        // descriptor shows what the port has set.
        QCOMPARE(::tcgetattr(pty.slave_fd(), &t), 0);
        QCOMPARE(cfgetispeed(&t), speed_t(B19200));
        QCOMPARE(cfgetospeed(&t), speed_t(B19200));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        // PARENB is not checked here because a pseudo-terminal may drop it;
        // line_settings_that_must_stick covers that case. CMSPAR does have to stay.
        QVERIFY(t.c_cflag & CMSPAR);
        // With CMSPAR set, PARODD would turn space parity into mark parity, and CSTOPB would add a
        // second stop bit.
        QVERIFY(!(t.c_cflag & (CSTOPB | PARODD)));
        // Received bytes are handed over as they arrived: no parity marking, dropping or zeroing.
        QVERIFY(!(t.c_iflag & (INPCK | IGNPAR | PARMRK)));
        // Each of these flags would change or swallow data: ICRNL turns 0x0D into 0x0A, ISTRIP
        // turns 0xFD into 0x7D, and IXON takes 0x11 and 0x13 out of the stream.
        QVERIFY(!(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF)));
        QVERIFY(!(t.c_oflag & OPOST));
        // ICANON would hold bytes back until a line end, ECHO would send received bytes back to
        // the device, and ISIG would turn 0x03 into a signal.
        QVERIFY(!(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)));
        // Closing here makes the next round a real reopening, on a terminal that already carries
        // the settings from the round before.
        QVERIFY(port.close());
    }
}

// The stays_open column tells two kinds of failure apart. A path that cannot be opened leaves the
// port closed, while a file that opens but refuses the line settings leaves it open and unusable.
void SerialLinkTest::open_failures_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<SerialPort::OpenResult>("expected");
    QTest::addColumn<bool>("stays_open");
    QTest::newRow("missing device") << "/nonexistent/ttyVM0" << SerialPort::OpenResult::OpenFailed << false;
    QTest::newRow("no device configured") << "" << SerialPort::OpenResult::OpenFailed << false;
    QTest::newRow("not a terminal") << "plain-file" << SerialPort::OpenResult::SettingsRejected << true;
}

void SerialLinkTest::open_failures() {
    QFETCH(QString, device);
    QFETCH(SerialPort::OpenResult, expected);
    QFETCH(bool, stays_open);
    QTemporaryDir dir;
    // The row can give only a bare name, because the temporary directory is made anew for each
    // row. The name is turned into a full path here.
    if (device == "plain-file") {
        device = dir.filePath(device);
        QFile file(device);
        // Opening for writing creates the file. The QFile goes out of scope at the end of this
        // block, which leaves an empty, closed file behind.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    SerialPort port;
    QCOMPARE(port.open(device.toStdString()), expected);
    QCOMPARE(port.is_open(), stays_open);
    // A device held without its line settings takes no byte.
    QCOMPARE(port.write({0x01}), WriteOutcome::NotCompleted);
    // A regular file would take the byte without complaint, so a size of 0 shows that write
    // stopped it before the descriptor.
    if (stays_open)
        QCOMPARE(QFileInfo(device).size(), 0);
}

// Both ports live in one process, so the exclusion has to work between two descriptors of the same
// process. A POSIX record lock would not do, since it belongs to the whole process.
void SerialLinkTest::second_opener_is_refused() {
    Pty pty;
    SerialPort first;
    SerialPort second;
    QCOMPARE(first.open(pty.slave_path()), SerialPort::OpenResult::Opened);
    QCOMPARE(second.open(pty.slave_path()), SerialPort::OpenResult::OpenFailed);
    QVERIFY(first.close());
    // The same object that was refused now succeeds. This shows that the refusal came from the
    // first port's hold, that close gives the hold up, and that a failed open leaves the port
    // usable.
    QCOMPARE(second.open(pty.slave_path()), SerialPort::OpenResult::Opened);
}

// Each row spoils a correct line by taking control flags away or adding input flags. The
// pseudo_terminal column says what kind of device reports the result, since the same loss can be
// accepted on one and refused on the other.
void SerialLinkTest::line_settings_that_must_stick_data() {
    QTest::addColumn<tcflag_t>("cflag_dropped");
    QTest::addColumn<tcflag_t>("iflag_added");
    QTest::addColumn<bool>("pseudo_terminal");
    QTest::addColumn<bool>("hold");
    QTest::newRow("all in force") << tcflag_t(0) << tcflag_t(0) << false << true;
    // Missing PARENB is excused only for a pseudo-terminal, which has no parity bit on a wire. The
    // excuse does not stretch to CMSPAR, as the fifth row shows.
    QTest::newRow("pty drops parity enable") << tcflag_t(PARENB) << tcflag_t(0) << true << true;
    // A USB adapter without mark/space parity would send odd/even or no parity bit.
    QTest::newRow("device drops parity enable") << tcflag_t(PARENB) << tcflag_t(0) << false << false;
    QTest::newRow("device drops space parity") << tcflag_t(CMSPAR) << tcflag_t(0) << false << false;
    QTest::newRow("pty drops space parity") << tcflag_t(CMSPAR) << tcflag_t(0) << true << false;
    // INPCK without IGNPAR or PARMRK makes the terminal layer deliver a byte with a parity error
    // as 0x00. All the wanted flags are present in this row, so looking for them alone would not
    // be enough.
    QTest::newRow("parity errors zeroed") << tcflag_t(0) << tcflag_t(INPCK) << false << false;
}

void SerialLinkTest::line_settings_that_must_stick() {
    QFETCH(tcflag_t, cflag_dropped);
    QFETCH(tcflag_t, iflag_added);
    QFETCH(bool, pseudo_terminal);
    QFETCH(bool, hold);
    termios t = wanted_line();
    t.c_cflag &= ~cflag_dropped;
    t.c_iflag |= iflag_added;
    // The function judges a plain termios value, so faults of real adapters can be tried here
    // without opening a port.
    QCOMPARE(SerialPort::line_settings_hold(t, pseudo_terminal), hold);
}

void SerialLinkTest::every_byte_value_passes_both_ways() {
    Pty pty(Pty::Mode::Cooked);
    SerialPort port;
    QCOMPARE(port.open(pty.slave_path()), SerialPort::OpenResult::Opened);
    const Bytes all = every_byte_value();

    // Nothing queued: the read returns at once with nothing.
    std::uint8_t buf[512];
    QCOMPARE(port.bytes_waiting(), 0);
    QCOMPARE(port.read_queued(buf, sizeof buf), 0L);

    // The write must report completion although nobody has read the far end yet: completion means
    // that the bytes left the port, not that they were received.
    QCOMPARE(port.write(all), WriteOutcome::CompletedAtOnce);
    QCOMPARE(pty.read_master(all.size()), all);

    pty.write_master(all);
    // Bytes written to the master reach the slave's queue a little later, so the count is polled
    // until all 256 are there.
    QTRY_COMPARE(port.bytes_waiting(), 256);
    // The buffer holds 512 bytes, so a result of 256 is the amount that was waiting and not the
    // limit of the buffer.
    QCOMPARE(port.read_queued(buf, sizeof buf), 256L);
    QCOMPARE(Bytes(buf, buf + 256), all);
}

void SerialLinkTest::unsent_bytes_go_out_whole_and_in_order() {
    Pty pty;
    SerialPort port;
    QCOMPARE(port.open(pty.slave_path()), SerialPort::OpenResult::Opened);

    // Nobody reads the far end, so the line fills up; keep writing until a frame is refused.
    Bytes accepted;
    bool saw_not_completed = false;
    // The bound keeps the test finite if the port never refuses. At 15 bytes a frame, 5000 frames
    // are 75000 bytes.
    for (unsigned i = 0; i < 5000; ++i) {
        const Bytes frame = numbered_frame(i);
        // NotCompleted alone does not say whether the port kept the frame. The count taken before
        // the write settles it: if it has grown, the port holds bytes it still owes, and if it is
        // unchanged, the frame was refused whole.
        const std::size_t unsent_before = port.unsent_bytes();
        const WriteOutcome outcome = port.write(frame, 1);
        if (outcome == WriteOutcome::NotCompleted) {
            saw_not_completed = true;
            if (port.unsent_bytes() == unsent_before)
                break; // refused whole
        }
        // A frame that did not complete but was kept counts as accepted too, because the port has
        // promised to send it later. Leaving it out would make the final comparison fail.
        accepted.insert(accepted.end(), frame.begin(), frame.end());
    }
    QVERIFY(saw_not_completed);
    QVERIFY(port.unsent_bytes() > 0);
    // The port holds back a bounded amount. Past this limit it must refuse a frame whole, since a
    // part of one would spoil the stream for the receiver.
    QVERIFY(port.unsent_bytes() <= SerialPort::kQueueSize);

    // Once the line drains, the next write sends the kept bytes first, then its own.
    Bytes received = pty.drain_master();
    // This frame goes to the end of the expected stream because the kept bytes must leave before
    // it.
    const Bytes last = numbered_frame(9999);
    accepted.insert(accepted.end(), last.begin(), last.end());
    QCOMPARE(port.write(last), WriteOutcome::CompletedAtOnce);
    QCOMPARE(port.unsent_bytes(), std::size_t(0));
    // The drain took what the line itself held. What remains is the port's kept bytes followed by
    // the last frame, and their number is the difference of the two sizes.
    const Bytes rest = pty.read_master(accepted.size() - received.size());
    received.insert(received.end(), rest.begin(), rest.end());
    QCOMPARE(received.size(), accepted.size());
    QVERIFY(received == accepted);
}

void SerialLinkTest::write_completes_when_its_bytes_have_left_data() {
    QTest::addColumn<int>("transmit_ms");
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::addColumn<int>("at_least_ms");
    QTest::newRow("gone before the write call returns") << 0 << WriteOutcome::CompletedAtOnce << 0;
    // A byte takes 11 bits on this line: start, eight data, parity and stop. Fifteen bytes are 165
    // bits, which at 19200 baud last about 8.6 ms, rounded up to 9.
    QTest::newRow("a frame on a 19200-baud line") << 9 << WriteOutcome::CompletedWithinWait << 9;
    // This row holds only while kWriteWaitMs is shorter than the 60 ms the transmitter stays busy.
    // Raising the wait beyond that would turn the outcome into CompletedWithinWait.
    QTest::newRow("still on the wire after the wait") << 60 << WriteOutcome::NotCompleted << kWriteWaitMs;
}

void SerialLinkTest::write_completes_when_its_bytes_have_left() {
    QFETCH(int, transmit_ms);
    QFETCH(WriteOutcome, outcome);
    QFETCH(int, at_least_ms);
    Pty pty;
    ModelledTransmitterPort port(transmit_ms);
    QCOMPARE(port.open(pty.slave_path()), SerialPort::OpenResult::Opened);
    // The clock starts after open, so the time spent on setting up the line cannot help the lower
    // bound to pass.
    const auto start = std::chrono::steady_clock::now();
    QCOMPARE(port.write(idle_frame(), kWriteWaitMs), outcome);
    QVERIFY(elapsed_ms(start) >= at_least_ms);
    // The driver took the bytes in every case; completion is only about their leaving the port.
    QCOMPARE(pty.read_master(idle_frame().size()), idle_frame());
}

void SerialLinkTest::vanished_device_is_a_failed_read_and_a_slow_failed_write() {
    // Held by pointer so that the test can destroy the terminal while the link still has it open.
    auto pty = std::make_unique<Pty>();
    PortMap ports({{"COM1", pty->slave_path()}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::upload_link());
    link.restart();
    QTRY_VERIFY(link.port_open());
    // A good read before the unplugging ties the failure below to the vanished device and not to
    // the set-up.
    QVERIFY(link.fill_and_read().completed_at_once);

    pty.reset(); // the adapter is unplugged
    const SerialLink::ReadResult read = link.fill_and_read();
    QVERIFY(!read.completed_at_once);
    // The buffer is filled before the read, so a read that brings nothing leaves the fill byte in
    // first place and not data from an earlier cycle.
    QCOMPARE(read.first_byte, kFillByte);

    // A write on the dead descriptor fails, but not faster than one that does not complete.
    const auto start = std::chrono::steady_clock::now();
    QCOMPARE(link.write_frame(idle_frame()), WriteOutcome::NotCompleted);
    QVERIFY(elapsed_ms(start) >= kWriteWaitMs);
    // One failed write causes one pause, even on a dead device.
    QCOMPARE(pacer.pauses(), std::vector<int>{kWritePauseMs});
    link.close_port();
}

void SerialLinkTest::link_write_pattern() {
    Pty pty;
    PortMap ports({{"COM1", pty.slave_path()}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());

    // Not open: the write fails, and the caller hears of it before the pause.
    std::vector<WriteOutcome> seen;
    QCOMPARE(link.write_frame(disconnect_frame(),
                              [&](WriteOutcome o) {
                                  seen.push_back(o);
                                  // A QVERIFY that fails in here returns from the lambda only, but
                                  // the test is still marked as failed.
                                  QVERIFY(pacer.pauses().empty());
                              }),
             WriteOutcome::NotCompleted);
    QCOMPARE(pacer.pauses(), std::vector<int>{kWritePauseMs});

    link.restart();
    QTRY_VERIFY(link.port_open());
    // The pause of the failed write is forgotten here, so the check below speaks for the completed
    // write alone.
    pacer.clear();
    QCOMPARE(link.write_frame(disconnect_frame()), WriteOutcome::CompletedAtOnce);
    QVERIFY(pacer.pauses().empty());
    QCOMPARE(pty.read_master(4), disconnect_frame());
}

void SerialLinkTest::cycle_reads_at_most_1023_bytes() {
    Pty pty;
    PortMap ports({{"COM1", pty.slave_path()}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());

    Bytes data(1024);
    // Neighbouring values differ by 7, so a shift by one byte would show. The first value is 1 and
    // the last, at index 1023, is 250, so reading the start twice cannot pass for reading the end.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    pty.write_master(data);
    // The reader is not started until all 1024 bytes wait. Otherwise the first cycle could find
    // fewer and the limit of 1023 would not be put to the test.
    QTRY_COMPARE(pty.slave_waiting(), 1024); // all of it waiting before the first cycle

    std::vector<std::pair<std::size_t, Bytes>> cycles;
    link.set_poll_handler([&] {
        // Cycles go on until the port is closed, and the later ones find nothing. Only the first
        // two are kept.
        if (cycles.size() < 2)
            cycles.emplace_back(link.last_read_count(), link.buffer_copy());
    });
    link.restart();
    QTRY_COMPARE(cycles.size(), std::size_t(2));
    link.close_port();

    const auto& [first_count, first] = cycles[0];
    QCOMPARE(first_count, std::size_t(1023));
    QVERIFY(std::equal(data.begin(), data.begin() + 1023, first.begin()));
    // Index 1023 is the first place past the limit. It still holds the fill byte, so the count was
    // kept and nothing was written beyond it.
    QCOMPARE(first[1023], kFillByte);

    const auto& [second_count, second] = cycles[1];
    // The byte left over from the first cycle comes alone in the second, so the limit delays data
    // but loses none.
    QCOMPARE(second_count, std::size_t(1));
    QCOMPARE(second[0], data[1023]);
    // The fill byte everywhere else shows that the buffer is filled anew before the read;
    // otherwise the first cycle's bytes would still stand here.
    QVERIFY(std::all_of(second.begin() + 1, second.end(), [](std::uint8_t b) { return b == kFillByte; }));
}

void SerialLinkTest::handoff_runs_on_interface_thread_while_reader_waits() {
    Pty pty;
    PortMap ports({{"COM1", pty.slave_path()}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());

    std::vector<std::uint8_t> first_bytes;
    bool on_interface_thread = true;
    bool buffer_untouched = true;
    link.set_poll_handler([&] {
        first_bytes.push_back(link.first_byte());
        // The result is carried along with a logical and, so a single call on the wrong thread
        // keeps it false whatever later calls do.
        on_interface_thread = on_interface_thread && QThread::currentThread() == qApp->thread();
        if (first_bytes.size() == 1) {
            // Data arriving while the handler runs must wait for the next cycle.
            const Bytes before = link.buffer_copy();
            pty.write_master({kReadyByte, 0x00});
            // The sleep gives a reader that failed to wait enough time to fetch the new bytes and
            // overwrite the buffer. It also blocks this thread, so no other hand-off can run
            // meanwhile.
            QThread::msleep(50);
            buffer_untouched = link.buffer_copy() == before;
        }
    });
    link.restart();
    // Waiting processes events, and without that the reader's hand-offs would never run.
    QTRY_VERIFY(first_bytes.size() >= 2);
    link.close_port();
    QCOMPARE(first_bytes[0], kFillByte);
    QCOMPARE(first_bytes[1], kReadyByte);
    QVERIFY(on_interface_thread);
    QVERIFY(buffer_untouched);
    QVERIFY(messages.entries().empty());
}

// A missing and a locked device both fail to open, so only the cause line tells them apart. A
// plain file does open and fails at the line settings, hence false in the last column although
// set-up has failed as well.
void SerialLinkTest::setup_failures_are_reported_data() {
    QTest::addColumn<bool>("upload_link");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expected"); // the first line, as it always was
    QTest::addColumn<QString>("cause");    // the line after "Device: <path>"; <path> stands for the device
    QTest::addColumn<bool>("open_failed");
    QTest::newRow("main link, missing device") << false << "missing"
                                               << "Serias port\"COM3\" can not be opened successfully,please try again!"
                                               << "Nothing is plugged in at <path>." << true;
    QTest::newRow("upload link, missing device") << true << "missing"
                                                 << "Can not open the currently selected port!"
                                                 << "Nothing is plugged in at <path>." << true;
    QTest::newRow("main link, locked by another open")
        << false << "locked"
        << "Serias port\"COM3\" can not be opened successfully,please try again!"
        << "Another program holds <path>. Close that program (or end its use of the port), then choose the port again."
        << true;
    QTest::newRow("main link, not a serial line") << false << "plain-file"
                                                  << "Setting Exception"
                                                  << "<path> is not a serial port." << false;
    QTest::newRow("upload link, not a serial line") << true << "plain-file"
                                                    << "Serias Port Setting Exception!"
                                                    << "<path> is not a serial port." << false;
}

void SerialLinkTest::setup_failures_are_reported() {
    QFETCH(bool, upload_link);
    QFETCH(QString, device);
    QFETCH(QString, expected);
    QFETCH(QString, cause);
    QFETCH(bool, open_failed);

    PortMap ports;
    Pty pty;
    SerialPort holder;
    // Nothing creates this path, so it serves as the missing device unless a later branch replaces
    // it.
    std::string path = ports.path("missing-COM3");
    if (device == "plain-file") {
        path = ports.path("plain-file");
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (device == "locked") {
        path = pty.slave_path();
        // The holder is declared at function level and keeps the terminal to itself until the test
        // ends. Declared inside this branch it would let go before the link tries to open.
        QCOMPARE(holder.open(path), SerialPort::OpenResult::Opened);
    }
    ports.set({{"COM3", path}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, upload_link ? LinkTexts::upload_link() : LinkTexts::main_link());
    // A missing device's message lists the devices that exist.
    auto found =
        std::make_shared<FakeEnumerator>(std::vector<PortRecord>{{ports.path("ttyUSB7"), "FTDI", "FT232R", "A5"}});
    QFile node(QString::fromStdString(ports.path("ttyUSB7")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    link.set_port_discovery(std::make_shared<PortDiscovery>(found));
    link.set_port_name("COM3");
    bool polled = false;
    link.set_poll_handler([&] { polled = true; });

    link.restart();
    QTRY_VERIFY(!messages.entries().empty());
    // The reader has to end by itself after a failed set-up; nothing in this test asks it to stop.
    QTRY_VERIFY(!link.reader_running());
    QVERIFY(link.setup_failed());
    const auto entries = messages.entries();
    // One failure gives one message, even though events have been processed for a while since.
    QCOMPARE(entries.size(), std::size_t(1));
    const QStringList lines = QString::fromStdString(entries[0].text).split('\n');
    QCOMPARE(lines.value(0), expected);
    QCOMPARE(lines.value(1), "Device: " + QString::fromStdString(path));
    // QString::replace changes the string it is called on, so it works on a copy of the row's
    // text.
    QCOMPARE(lines.value(2), QString(cause).replace("<path>", QString::fromStdString(path)));
    if (device == "missing")
        QCOMPARE(lines.mid(3),
                 (QStringList{"Serial devices found on this computer:",
                              "    FTDI FT232R (serial A5): " + QString::fromStdString(ports.path("ttyUSB7"))}));
    QCOMPARE(entries[0].caption, std::string("TIP"));
    QCOMPARE(link.open_failed(), open_failed);
    // The poll handler belongs to the read cycle, which never starts when set-up fails.
    QVERIFY(!polled);
}

void SerialLinkTest::close_does_not_wait_for_a_handoff_nobody_runs_data() {
    QTest::addColumn<bool>("device_present");
    QTest::newRow("read cycle waiting") << true;
    QTest::newRow("failure message waiting") << false;
}

void SerialLinkTest::close_does_not_wait_for_a_handoff_nobody_runs() {
    QFETCH(bool, device_present);
    Pty pty;
    PortMap ports;
    if (device_present)
        ports.set({{"COM1", pty.slave_path()}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());
    bool polled = false;
    link.set_poll_handler([&] { polled = true; });

    // No event is processed: the reader blocks in its hand-off to this thread.
    link.restart();
    // A plain sleep is needed here. QTest::qWait would process events and run the very hand-off
    // that is meant to stay blocked.
    QThread::msleep(100);
    // The reader waits for this thread and this thread now waits for the reader. A close that
    // simply joined the thread would hang, so it has to release the waiting hand-off itself.
    QVERIFY(link.close_port());
    QVERIFY(!link.reader_running());
    QVERIFY(!link.port_open());
    // A cancelled hand-off that was left in the event queue would run now and set polled, after
    // the link has already been closed.
    QCoreApplication::processEvents();
    QVERIFY(!polled);
    // A failure message the reader was waiting to show is shown, not lost.
    QCOMPARE(messages.entries().size(), std::size_t(device_present ? 0 : 1));
}

void SerialLinkTest::close_racing_the_readers_first_handoff() {
    // A close that starts before the reader has queued its failure message must still see it:
    // otherwise both threads wait for each other for ever.
    PortMap ports;
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());
    constexpr int kRounds = 200;
    // Nothing separates restart from close_port, so over 200 rounds the close can meet the reader
    // at different points of its start.
    for (int i = 0; i < kRounds; ++i) {
        link.restart();
        QVERIFY(link.close_port());
    }
    // This test never processes events itself, so the messages have to be shown from within the
    // link's own calls. One for each round means that none was lost or shown twice.
    QCOMPARE(messages.entries().size(), std::size_t(kRounds));
}

void SerialLinkTest::handler_may_close_its_own_link() {
    Pty pty;
    PortMap ports({{"COM1", pty.slave_path()}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());
    int calls = 0;
    bool closed = false;
    link.set_poll_handler([&] {
        ++calls;
        // The reader is waiting for this handler to return, so close_port must not wait for the
        // reader to end first. The flag is set only if the call comes back.
        closed = link.close_port();
    });
    link.restart();
    QTRY_VERIFY(closed);
    // Polled because the reader may need the handler to return before it can end.
    QTRY_VERIFY(!link.reader_running());
    QVERIFY(!link.port_open());
    QCOMPARE(calls, 1);
}

void SerialLinkTest::restart_keeps_a_single_reader() {
    Pty pty;
    PortMap ports({{"COM1", pty.slave_path()}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());
    int calls = 0;
    link.set_poll_handler([&] { ++calls; });

    link.restart();
    // The second call comes before any event is processed, so the first reader may still be
    // starting or be waiting in a hand-off.
    link.restart();
    // Several calls are needed to show that the remaining reader keeps cycling and did not stop
    // after its first hand-off.
    QTRY_VERIFY(calls > 3);
    // A second reader would have found the port taken and said so.
    QVERIFY(messages.entries().empty());
    QVERIFY(link.reader_running());
    QVERIFY(!link.open_failed());
}

void SerialLinkTest::stop_and_close_repeatedly_under_flood() {
    PortMap ports;
    Controller controller(ports.path("ctl"), {"--flood"});
    QVERIFY(controller.started());
    ports.set({{"COM1", ports.path("ctl")}});
    FakeMessages messages;
    FakePacer pacer;
    SerialLink link(ports.settings(), messages, pacer, LinkTexts::main_link());
    std::atomic<int> calls = 0;
    link.set_poll_handler([&] {
        ++calls;
        link.write_frame(idle_frame());
    });

    // A line check on another thread shares the buffer with the reader all along.
    std::atomic<bool> checking = true;
    std::thread line_checks([&] {
        while (checking)
            link.fill_and_read();
    });

    for (int round = 0; round < 50; ++round) {
        link.restart();
        // The number of short waits runs 0, 1, 2, 3 and starts again, so the stop meets the reader
        // before its first hand-off as well as in the middle of its work. Each wait processes
        // events and lets handlers run.
        for (int k = 0; k < round % 4; ++k)
            QTest::qWait(1);
        // Asking for a stop first and closing afterwards has to work as well as closing alone,
        // which the other tests do.
        link.request_stop();
        QVERIFY(link.close_port());
        QVERIFY(!link.reader_running());
    }
    // The flag has to fall before the join, or the loop would never end. The join has to come
    // before the link is destroyed, since that thread still uses it.
    checking = false;
    line_checks.join();

    QVERIFY(messages.entries().empty());
    // The counter is read while no reader runs, so any growth after this comes from the restart
    // below and shows that the link still works after fifty stops.
    const int before = calls;
    link.restart();
    QTRY_VERIFY(calls > before + 3);
}

QTEST_GUILESS_MAIN(SerialLinkTest)
#include "test_serial_link.moc"
