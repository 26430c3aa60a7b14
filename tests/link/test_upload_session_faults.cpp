// The upload session on a failing line and unreadable days, and the link monitor's judgement of
// each poll.

#include "UploadSessionRig.h"

class UploadSessionFaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void line_check_data();
    void line_check();
    void poll_judgement_data();
    void poll_judgement();
    void lost_line_is_told_once_data();
    void lost_line_is_told_once();
    void every_frame_of_a_day_must_be_written_data();
    void every_frame_of_a_day_must_be_written();
    void unreadable_days_data();
    void unreadable_days();
};

void UploadSessionFaultsTest::line_check_data() {
    QTest::addColumn<bool>("at_once");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("lost");
    QTest::newRow("nothing arrived") << true << 0x05 << false;
    QTest::newRow("ready reply") << true << 0xFD << false;
    QTest::newRow("other data") << true << 0x55 << false;
    QTest::newRow("line fault") << true << 0x00 << true;
    QTest::newRow("read not completed at once") << false << 0x05 << true;
}

void UploadSessionFaultsTest::line_check() {
    QFETCH(bool, at_once);
    QFETCH(int, first);
    QFETCH(bool, lost);
    Rig rig;
    add_day(rig.db, 2, 2);
    add_day(rig.db, 5, 1);
    rig.line.script({{true, 0x05}, {at_once, static_cast<std::uint8_t>(first)}});
    const Events events = rig.upload({"TUESDAY", "FRIDAY"});

    // The second line check and what follows it.
    auto at = events.begin();
    for (int seen = 0; seen < 2 && at != events.end(); ++at)
        seen += at->rfind("check ", 0) == 0;
    QVERIFY(events.end() - at >= 2);
    QCOMPARE(*(at - 1), std::string("check ") + (at_once ? "" : "late ") + bytes_to_hex({std::uint8_t(first)}));
    const Events after(at, at + 2);
    if (lost) {
        QCOMPARE(joined(after), joined({kLost, "dialog on"}));
        QCOMPARE(std::count(events.begin(), events.end(), kEndOfDay), 0);
        QCOMPARE(std::count(events.begin(), events.end(), header_write(5, 1)), 0);
        QVERIFY(std::search(events.begin(), events.end(), kFailureEnd.begin(), kFailureEnd.end()) != events.end());
    } else {
        QCOMPARE(after.front(), task_write(2, 2));
        QCOMPARE(std::count(events.begin(), events.end(), kEndOfDay), 2);
        QVERIFY(rig.flags.completed);
    }
}

void UploadSessionFaultsTest::poll_judgement_data() {
    QTest::addColumn<QByteArray>("firsts"); // first byte of each poll in turn
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<Events>("expected");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("misses");
    QTest::addColumn<bool>("slow");

    QTest::newRow("ready reply") << QByteArray("\xFD") << false << Events{"start on"} << false << 0 << false;
    QTest::newRow("three misses wake the controller")
        << QByteArray("\x05\x55\x05") << false << Events{kIdle, kIdle, kIdle, kIdle, kIdle, kIdle} << false << 3
        << true;
    QTest::newRow("the fourth miss is a time-out")
        << QByteArray("\x05\x05\x05\x05") << false
        << Events{kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, "start off", kTimedOut} << true << 0 << true;
    QTest::newRow("a ready reply starts the count again")
        << QByteArray("\x05\x05\x05\xFD\x05") << false
        << Events{kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, "start on", kIdle, kIdle} << false << 1 << true;
    QTest::newRow("line fault") << QByteArray("\x00", 1) << false << Events{kIdle, kIdle} << true << 0 << true;
    QTest::newRow("no idle command during a session")
        << QByteArray("\x05\x05\x05\x05") << true << Events{"start off", kTimedOut} << true << 0 << true;
}

void UploadSessionFaultsTest::lost_line_is_told_once_data() {
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<Events>("expected");
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle window") << false << Events{"start off", kLost} << true;
    // The worker fails at its next step and says so itself.
    QTest::newRow("during a session") << true << Events{"start off"} << false;
}

void UploadSessionFaultsTest::lost_line_is_told_once() {
    QFETCH(bool, uploading);
    QFETCH(Events, expected);
    QFETCH(bool, busy);
    Rig rig;
    rig.flags.uploading = uploading;
    rig.writer.lost = true;
    // No idle commands, no time-outs: one message for one fault, however long the window stays.
    for (int i = 0; i < 12; ++i)
        rig.session->on_upload_poll();
    QCOMPARE(joined(rig.log.events()), joined(expected));
    QCOMPARE(bool(rig.flags.busy), busy);
    QVERIFY(rig.line.slow);

    // The port opened again: polling and waking go on as before.
    rig.log.clear();
    rig.writer.lost = false;
    rig.flags.uploading = false;
    rig.session->on_upload_poll();
    QCOMPARE(joined(rig.log.events()), joined({kIdle, kIdle}));
}

void UploadSessionFaultsTest::every_frame_of_a_day_must_be_written_data() {
    QTest::addColumn<int>("failing_write"); // 1 busy query, 2 day header, 3 the last task, 4 end of day
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::addColumn<QString>("message"); // the sender's own, if any
    const QString instruction = DeviceSenders::kInstructionNotSent;
    QTest::newRow("busy query") << 1 << WriteOutcome::NotCompleted << QString(DeviceSenders::kBusyQueryNotSent);
    QTest::newRow("day header") << 2 << WriteOutcome::NotCompleted << instruction;
    QTest::newRow("last task") << 3 << WriteOutcome::NotCompleted << instruction;
    QTest::newRow("end of day") << 4 << WriteOutcome::NotCompleted << instruction;
    QTest::newRow("end of day, line already known lost") << 4 << WriteOutcome::LineLost << QString();
}

void UploadSessionFaultsTest::every_frame_of_a_day_must_be_written() {
    QFETCH(int, failing_write);
    QFETCH(WriteOutcome, outcome);
    QFETCH(QString, message);
    Rig rig;
    add_day(rig.db, 2, 1);
    for (int i = 1; i < failing_write; ++i)
        rig.writer.queue_outcomes({WriteOutcome::CompletedAtOnce});
    rig.writer.queue_outcomes({outcome});
    const Events events = rig.upload({"TUESDAY"});
    QCOMPARE(rig.session->outcome(), UploadOutcome::Failed);
    QCOMPARE(std::count(events.begin(), events.end(), kFailedMessage), 1);
    // The frame's own message once, and nothing written of the day after the failed frame.
    const auto own = std::count(events.begin(), events.end(), "message " + message.toStdString());
    QCOMPARE(own, message.isEmpty() ? 0 : 1);
    const auto failed_at =
        std::find_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("message ", 0) == 0; });
    const std::vector<std::string> day_frames{kBusyQuery, header_write(2, 1), task_write(2, 1), kEndOfDay};
    for (std::size_t i = static_cast<std::size_t>(failing_write); i < day_frames.size(); ++i)
        QVERIFY2(std::find(failed_at, events.end(), day_frames[i]) == events.end(), day_frames[i].c_str());
    QVERIFY(!rig.flags.completed);
}

void UploadSessionFaultsTest::poll_judgement() {
    QFETCH(QByteArray, firsts);
    QFETCH(bool, uploading);
    QFETCH(Events, expected);
    QFETCH(bool, busy);
    QFETCH(int, misses);
    QFETCH(bool, slow);
    Rig rig;
    rig.flags.uploading = uploading;
    for (char c : firsts) {
        rig.line.buffer = static_cast<std::uint8_t>(c);
        rig.session->on_upload_poll();
    }
    QCOMPARE(joined(rig.log.events()), joined(expected));
    QCOMPARE(bool(rig.flags.busy), busy);
    QCOMPARE(int(rig.flags.miss_counter), misses);
    QCOMPARE(bool(rig.line.slow), slow);
}

void UploadSessionFaultsTest::unreadable_days_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Events>("frames"); // Tuesday's frames after its busy query
    QTest::addColumn<bool>("fails");

    const auto run = [](const char* statement) {
        return Setup([statement](ScheduleDatabase& db) { db.execute(statement); });
    };
    const Events whole{header_write(2, 3), task_write(2, 1), task_write(2, 2), task_write(2, 3), kEndOfDay};
    QTest::newRow("whole day") << run("UPDATE PreSendTable SET Address = Address WHERE 0") << whole << false;
    QTest::newRow("no day header") << run("DELETE FROM PreSendTable WHERE week = '0x02,'") << Events{} << true;
    QTest::newRow("empty power-on hour") << run("UPDATE PreSendTable SET H_PowerOn = '' WHERE week = '0x02,'")
                                         << Events{} << true;
    QTest::newRow("empty step count") << run("UPDATE PreSendTable SET AllSteps = '' WHERE week = '0x02,'") << Events{}
                                      << true;
    QTest::newRow("step count that does not convert")
        << run("UPDATE PreSendTable SET AllSteps = 'zz,' WHERE week = '0x02,'") << Events{header_write(2, 0), kEndOfDay}
        << false;
    QTest::newRow("second task missing") << run("DELETE FROM SendMessageTable WHERE week = '0x02,' AND steptitle = 2")
                                         << Events{header_write(2, 3), task_write(2, 1)} << true;
    QTest::newRow("second task's zone short of an item")
        << run("UPDATE SendMessageTable SET zone = '0x01,0x00,' WHERE week = '0x02,' AND steptitle = 2")
        << Events{header_write(2, 3), task_write(2, 1)} << true;
    QTest::newRow("task query fails") << run("DROP TABLE SendMessageTable") << Events{header_write(2, 3)} << true;
}

void UploadSessionFaultsTest::unreadable_days() {
    QFETCH(Setup, setup);
    QFETCH(Events, frames);
    QFETCH(bool, fails);
    Rig rig;
    add_day(rig.db, 2, 3);
    add_day(rig.db, 6, 1);
    setup(rig.db);
    const Events events = rig.upload({"TUESDAY", "SATURDAY"});

    Events written;
    for (const auto& e : events)
        if (e.rfind("write ", 0) == 0)
            written.push_back(e);
    const Events tuesday(written.begin() + 1, written.begin() + 1 + static_cast<std::ptrdiff_t>(frames.size()));
    QCOMPARE(written.front(), kBusyQuery);
    QCOMPARE(joined(tuesday), joined(frames));
    if (fails) {
        // Saturday is never begun, and the session ends with the failure ending.
        QCOMPARE(joined(Events(written.begin() + 1 + static_cast<std::ptrdiff_t>(frames.size()), written.end())),
                 joined({kDisconnect, kIdle, kIdle}));
        QVERIFY(std::search(events.begin(), events.end(), kFailureEnd.begin(), kFailureEnd.end()) != events.end());
        QVERIFY(!rig.flags.completed);
    } else {
        QCOMPARE(written.at(1 + frames.size()), kBusyQuery);
        QVERIFY(rig.flags.completed);
    }
}

QTEST_GUILESS_MAIN(UploadSessionFaultsTest)
#include "test_upload_session_faults.moc"
