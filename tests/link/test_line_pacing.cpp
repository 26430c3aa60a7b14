// The session's rhythm on a line whose writes take as long as a real UART's: 11 bits a byte
// (start, 8 data, space parity, stop) at 19200 baud, so a write completes within its wait, never
// at once, and the write pattern adds its pause after every frame. A pseudo-terminal cannot show
// this (its writes complete at once), so the line here keeps its own clock, which the protocol's
// pauses advance as well: the gaps are exact, whatever else the machine is doing.

#include "LinkTestSupport.h"
#include "TestDb.h"
#include "link/SerialLink.h"
#include "link/UploadSession.h"
#include "protocol/DeviceCommands.h"

#include <QtTest>

#include <deque>
#include <memory>
#include <mutex>

namespace {

constexpr double kByteMs = 11.0 * 1000.0 / 19200.0;
// What a controller needs to answer a busy query once it has the last byte.
constexpr double kAnswerMs = 2.0;

// A UART at 19200 baud with a controller behind it that answers each busy query, on a clock that
// moves only when the line transmits or the protocol pauses.
class UartLine : public LineTransport {
public:
    struct Sent {
        double start_ms;
        std::string name;
    };

    // The pacer of the link: its pauses pass on this line's clock.
    class Clock : public Pacer {
    public:
        explicit Clock(UartLine& line) : m_line(line) {}
        void pause_ms(int ms) override { m_line.advance(ms); }

    private:
        UartLine& m_line;
    };

    OpenResult open(const std::string&) override { return OpenResult::Opened; }
    bool close() override { return true; }
    bool is_open() const override { return true; }
    int last_error() const override { return 0; }
    int lost_error() const override { return 0; }

    int bytes_waiting() const override {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [due, bytes] : m_replies)
            if (due <= m_now)
                n += static_cast<int>(bytes.size());
        return n;
    }
    long read_queued(std::uint8_t* buffer, std::size_t max) override {
        std::lock_guard lock(m_mutex);
        std::size_t n = 0;
        while (!m_replies.empty() && m_replies.front().first <= m_now && n + m_replies.front().second.size() <= max) {
            for (std::uint8_t b : m_replies.front().second)
                buffer[n++] = b;
            m_replies.pop_front();
        }
        return static_cast<long>(n);
    }
    bool wait_readable(int) const override { return false; }

    WriteOutcome write(const std::vector<std::uint8_t>& bytes, int wait_ms) override {
        std::lock_guard lock(m_mutex);
        const double start = std::max(m_now, m_line_free_at);
        m_line_free_at = start + static_cast<double>(bytes.size()) * kByteMs;
        m_sent.push_back({start, std::string(frame_name(bytes))});
        if (bytes == busy_query_frame())
            m_replies.push_back({m_line_free_at + kAnswerMs, {kReadyByte, 0x00}});
        if (m_line_free_at <= m_now)
            return WriteOutcome::CompletedAtOnce;
        if (m_line_free_at - m_now <= wait_ms) {
            m_now = m_line_free_at;
            return WriteOutcome::CompletedWithinWait;
        }
        m_now += wait_ms;
        return WriteOutcome::NotCompleted;
    }

    void advance(int ms) {
        std::lock_guard lock(m_mutex);
        m_now += ms;
    }
    std::vector<Sent> sent() const {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    mutable std::mutex m_mutex;
    double m_now = 0;
    double m_line_free_at = 0;
    std::vector<Sent> m_sent;
    std::deque<std::pair<double, Bytes>> m_replies;
};

} // namespace

class LinePacingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gaps_on_a_real_line_data();
    void gaps_on_a_real_line();
};

void LinePacingTest::gaps_on_a_real_line_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("gap_ms");
    // Each frame's time on the wire, the write pattern's 50 ms (the write did not complete at
    // once), then the protocol's own pauses. On a pty the same gaps are 500, 300, 50, 100 and 0.
    QTest::newRow("busy query to day header") << "busy query"
                                              << "day header" << 6 * kByteMs + 50 + 500;
    QTest::newRow("day header to first task") << "day header"
                                              << "task" << 10 * kByteMs + 50 + 300;
    QTest::newRow("task to task") << "task"
                                  << "task" << 15 * kByteMs + 50 + 50;
    QTest::newRow("last task to end of day") << "task"
                                             << "end of day" << 15 * kByteMs + 50 + 50 + 50;
    QTest::newRow("idle to idle") << "idle"
                                  << "idle" << 6 * kByteMs + 50;
}

void LinePacingTest::gaps_on_a_real_line() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, gap_ms);
    TestDb file;
    ScheduleDatabase db(kTestPassword);
    db.connect(file.path());
    add_day(db, 3, 3);

    auto uart = std::make_unique<UartLine>();
    UartLine& line = *uart;
    UartLine::Clock clock(line);
    PortMap ports;
    FakeMessages messages;
    SerialLink link(ports.settings(), messages, clock, LinkTexts::upload_link(), std::move(uart));
    SerialUploadLine upload_line(link);
    QuietView view;
    UploadFlags flags;
    flags.busy = false;
    UploadSession session(flags, upload_line, db, view);
    session.run_session({"WEDNESDAY"});
    QCOMPARE(session.outcome(), UploadOutcome::Completed);
    QVERIFY(view.messages.empty());

    const std::vector<UartLine::Sent> sent = line.sent();
    QStringList names;
    for (const auto& s : sent)
        names << QString::fromStdString(s.name);
    QCOMPARE(names, (QStringList{"busy query", "day header", "task", "task", "task", "end of day", "idle", "idle"}));
    bool found = false;
    for (std::size_t i = 0; i + 1 < sent.size(); ++i)
        if (sent[i].name == from.toStdString() && sent[i + 1].name == to.toStdString()) {
            found = true;
            QVERIFY2(std::abs(sent[i + 1].start_ms - sent[i].start_ms - gap_ms) < 0.001,
                     qPrintable(QString("%1 ms").arg(sent[i + 1].start_ms - sent[i].start_ms)));
        }
    QVERIFY(found);
}

QTEST_GUILESS_MAIN(LinePacingTest)
#include "test_line_pacing.moc"
