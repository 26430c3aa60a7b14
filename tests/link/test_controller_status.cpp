// What UPLOAD's tooltip says of the controller as the link's events come and time passes.

#include "link/ControllerStatus.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {
using Clock = ControllerStatus::Clock;
using std::chrono::seconds;

// 2026-12-16 14:00:00 UTC; the tests run with TZ=UTC.
const Clock::time_point kStart = Clock::from_time_t(1797429600);
} // namespace

// Times are handed to ControllerStatus as arguments, so even the row that spans two hours runs
// without waiting.
class ControllerStatusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected texts contain local clock times, so the zone is fixed before any test runs;
    // tzset makes the C library pick up the new value.
    void initTestCase() {
        qputenv("TZ", "UTC");
        tzset();
    }
    void texts_data();
    void texts();
    void another_port_forgets_the_last_answer();
};

void ControllerStatusTest::texts_data() {
    // Events at seconds after kStart: "watch", "answer", "timeout", "failed"; the text at `now`.
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("now");
    QTest::addColumn<QString>("expected");

    // With no answer yet, both the duration and the "since" time count from the watch event.
    QTest::newRow("nothing heard yet") << "COM1" << QStringList{"0 watch"} << 12
                                       << "No controller has answered on COM1 (/dev/ttyS0) for 12 s (since 14:00:00).";
    // The timeout at 9 ends the run that began at 3, so "since" moves to the next answer, at 10.
    // The answer at 5 falls within a run and moves nothing.
    QTest::newRow("answering") << "COM1" << QStringList{"0 watch", "3 answer", "5 answer", "9 timeout", "10 answer"}
                               << 20 << "The controller answers on COM1 (/dev/ttyS0), since 14:00:10.";
    // The 61 s gap between answers does not end the run, because no timeout event was reported in
    // it.
    QTest::newRow("answering through misses") << "COM1" << QStringList{"0 watch", "3 answer", "64 answer"} << 70
                                              << "The controller answers on COM1 (/dev/ttyS0), since 14:00:03.";
    // Silence counts from the last answer, not from the timeout: 68 - 3 = 65 s, shown as 1 min 5
    // s.
    QTest::newRow("silent after answering")
        << "COM1" << QStringList{"0 watch", "3 answer", "4 timeout"} << 68
        << "The controller on COM1 (/dev/ttyS0) has been silent for 1 min 5 s (last answer at 14:00:03).";
    // 7261 - 1 = 7260 s, which is 2 h 1 min.
    QTest::newRow("silent for hours") << "COM1" << QStringList{"0 watch", "1 answer", "2 timeout"} << 7261
                                      << "The controller on COM1 (/dev/ttyS0) has been silent for 2 h 1 min "
                                         "(last answer at 14:00:01).";
    // The second watch ends the answering state but keeps the answer at 3, hence 40 - 3 = 37 s
    // rather than 10 s since the restart.
    QTest::newRow("restarted on the same port keeps the last answer")
        << "COM1" << QStringList{"0 watch", "3 answer", "30 watch"} << 40
        << "The controller on COM1 (/dev/ttyS0) has been silent for 37 s (last answer at 14:00:03).";
    QTest::newRow("port cannot be opened") << "COM1" << QStringList{"0 watch", "0 failed"} << 5
                                           << "COM1 (/dev/ttyS0) cannot be opened: no controller can answer there.";
    // A new watch clears the failure and restarts the count: 9 - 8 = 1 s.
    QTest::newRow("restarted after a failure") << "COM1" << QStringList{"0 watch", "0 failed", "8 watch"} << 9
                                               << "No controller has answered on COM1 (/dev/ttyS0) for 1 s (since "
                                                  "14:00:08).";
    // Here the name and the device are the same path, so the text shows it once, without brackets.
    QTest::newRow("port chosen by its path")
        << "/dev/serial/by-id/usb-FTDI-A5" << QStringList{"0 watch", "2 answer"} << 3
        << "The controller answers on /dev/serial/by-id/usb-FTDI-A5, since 14:00:02.";
}

void ControllerStatusTest::texts() {
    QFETCH(QString, port);
    QFETCH(QStringList, events);
    QFETCH(int, now);
    QFETCH(QString, expected);
    const std::string name = port.toStdString();
    // A name that starts with a slash is its own device. front() requires each row to give a
    // non-empty port.
    const std::string device = name.front() == '/' ? name : "/dev/ttyS0";
    ControllerStatus status;
    for (const QString& e : events) {
        const auto at = kStart + seconds(e.section(' ', 0, 0).toInt());
        const QString what = e.section(' ', 1);
        // Any word other than the three compared here runs as "failed", so a misspelt event in a
        // row would act as a port failure.
        if (what == "watch")
            status.watch(name, device, at);
        else if (what == "answer")
            status.answered(at);
        else if (what == "timeout")
            status.timed_out();
        else
            status.port_failed();
    }
    QCOMPARE(QString::fromStdString(status.text(kStart + seconds(now))), expected);
}

// The answer heard on COM1 must not carry over to COM2: the text counts from the second watch, 7 -
// 5 = 2 s, and does not mention a last answer.
void ControllerStatusTest::another_port_forgets_the_last_answer() {
    ControllerStatus status;
    status.watch("COM1", "/dev/ttyS0", kStart);
    status.answered(kStart + seconds(1));
    status.watch("COM2", "/dev/ttyS1", kStart + seconds(5));
    QCOMPARE(status.text(kStart + seconds(7)),
             std::string("No controller has answered on COM2 (/dev/ttyS1) for 2 s (since 14:00:05)."));
    QVERIFY(!status.answering());
}

QTEST_GUILESS_MAIN(ControllerStatusTest)
#include "test_controller_status.moc"
