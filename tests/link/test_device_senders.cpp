// The controller's commands as they reach the link: their bytes, their write pattern (waits,
// pauses) and what the operator is told, for every outcome of the write.

#include "LinkTestSupport.h"
#include "link/DeviceSenders.h"

#include <QtTest>

#include <functional>

using Outcomes = std::vector<WriteOutcome>;
using Events = std::vector<std::string>;
using Send = std::function<void(DeviceSenders&)>;

// QTest::addColumn and QFETCH pass these column types through Qt's meta-type system. The macro has
// to stand at global scope, so the aliases cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(Outcomes)
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(Send)

namespace {
// The second byte counts the command and its payload, and the last is the low byte of the sum of
// all before it: FE+03+09+10+24 = 13E, hence 3E.
const std::string kIdle = "write FE 03 09 10 24 3E";
const std::string kBusy = "write FE 03 09 01 24 2F";
// Wednesday, three steps, on at 06:30, off at 22:00.
const std::string kHeader = "write FE 07 0A 03 03 06 1E 16 00 4F";
// Step 1 at 08:01:01, media 05, music 05, mode 02, zones 03 00 00: mode goes before music.
const std::string kTask = "write FE 0C 01 01 01 08 01 01 05 02 05 03 00 00 26";
const std::string kEndOfDay = "write FE 01 0B 0A";
const std::string kDisconnect = "write FE 01 0C 0B";
const std::string kPause = "pause 50";
// The text itself begins with a space, hence two after "message". The disconnect's text has none,
// so its row spells the message out instead of using this constant.
const std::string kInstruction =
    "message  The instruction is not sent successfully, please check the serial port settings";

const WriteOutcome kAtOnce = WriteOutcome::CompletedAtOnce;
const WriteOutcome kWithin = WriteOutcome::CompletedWithinWait;
const WriteOutcome kNot = WriteOutcome::NotCompleted;

const Send kSendIdle = [](DeviceSenders& s) { s.send_idle(); };
const Send kSendBusy = [](DeviceSenders& s) { s.send_busy_query(); };
const Send kSendHeader = [](DeviceSenders& s) {
    s.send_day_frame(day_header_frame(0x03, {0x03, 0x06, 0x1e, 0x16, 0x00}));
};
const Send kSendTask = [](DeviceSenders& s) {
    s.send_task_frame(task_frame(0x01, {0x01, 0x08, 0x01, 0x01, 0x05, 0x02, 0x05, {0x03, 0x00, 0x00}}));
};
// End of day goes through the same sender as the day header, so a lost write gives the same
// message and pause.
const Send kSendEnd = [](DeviceSenders& s) { s.send_day_frame(end_of_day_frame()); };
const Send kSendDisconnect = [](DeviceSenders& s) { s.send_disconnect(); };

// One event per line: a comparison then covers order as well as content, and a failure shows
// readable text.
QString joined(const Events& events) {
    QStringList out;
    for (const auto& e : events)
        out << QString::fromStdString(e);
    return out.join("\n");
}
} // namespace

class DeviceSendersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with write_pattern by the _data suffix and runs that once per row, so the
    // two names must change together.
    void write_pattern_data();
    void write_pattern();
};

void DeviceSendersTest::write_pattern_data() {
    QTest::addColumn<Send>("send");
    QTest::addColumn<Outcomes>("outcomes");
    QTest::addColumn<Events>("expected");

    QTest::newRow("idle, both at once") << kSendIdle << Outcomes{kAtOnce, kAtOnce} << Events{kIdle, kIdle};
    // Idle writes two frames and so takes two outcomes. A lost first frame is reported and paused
    // for, but does not hold back the second, which is merely late and adds a pause without a
    // message.
    QTest::newRow("idle, first lost, second late")
        << kSendIdle << Outcomes{kNot, kWithin}
        << Events{kIdle, "message Debug Information: Idle command is not sent successfully!", kPause, kIdle, kPause};
    QTest::newRow("busy query, at once") << kSendBusy << Outcomes{kAtOnce} << Events{kBusy};
    QTest::newRow("busy query, late") << kSendBusy << Outcomes{kWithin} << Events{kBusy, kPause};
    QTest::newRow("busy query, lost") << kSendBusy << Outcomes{kNot} << Events{kBusy, "message 未发送！", kPause};
    QTest::newRow("day header, at once") << kSendHeader << Outcomes{kAtOnce} << Events{kHeader};
    QTest::newRow("day header, lost") << kSendHeader << Outcomes{kNot} << Events{kHeader, kInstruction, kPause};
    QTest::newRow("task, at once") << kSendTask << Outcomes{kAtOnce} << Events{kTask, kPause};
    // One pause is for the late write and one follows every task frame, even one written at once.
    QTest::newRow("task, late") << kSendTask << Outcomes{kWithin} << Events{kTask, kPause, kPause};
    QTest::newRow("task, lost") << kSendTask << Outcomes{kNot} << Events{kTask, kInstruction, kPause, kPause};
    QTest::newRow("end of day, at once") << kSendEnd << Outcomes{kAtOnce} << Events{kEndOfDay};
    QTest::newRow("end of day, lost") << kSendEnd << Outcomes{kNot} << Events{kEndOfDay, kInstruction, kPause};
    QTest::newRow("disconnect, at once") << kSendDisconnect << Outcomes{kAtOnce}
                                         << Events{kDisconnect, "message 发送成功！"};
    // Success is announced only for a write that completes at once; a late one just pauses.
    QTest::newRow("disconnect, late") << kSendDisconnect << Outcomes{kWithin} << Events{kDisconnect, kPause};
    QTest::newRow("disconnect, lost")
        << kSendDisconnect << Outcomes{kNot}
        << Events{kDisconnect,
                  "message The instruction is not sent successfully, please check the serial port settings", kPause};
}

void DeviceSendersTest::write_pattern() {
    QFETCH(Send, send);
    QFETCH(Outcomes, outcomes);
    QFETCH(Events, expected);

    // Pacer, messages and writer share this one log, which is what fixes the order of writes,
    // pauses and messages relative to each other. They hold on to it, so it is declared first and
    // destroyed last.
    EventLog log;
    LoggedPacer pacer(log);
    LoggedMessages messages(log);
    RecordingWriter writer(pacer, log);
    // Outcomes are queued before sending, in the order the writes will use them.
    for (WriteOutcome o : outcomes)
        writer.queue_outcomes({o});
    DeviceSenders senders(writer, messages);

    send(senders);

    QCOMPARE(joined(log.events()), joined(expected));
    // Messages other than the port set-up's carry the application's name: the empty caption.
    for (const auto& e : messages.entries()) {
        QVERIFY(e.caption.empty());
        QVERIFY(!e.question);
    }
}

QTEST_GUILESS_MAIN(DeviceSendersTest)
#include "test_device_senders.moc"
