// The upload session against a recording line: the exact order of frames, pauses, window changes
// and messages of the sessions that run their course, time out or wait on the controller.

#include "UploadSessionRig.h"

class UploadSessionRunsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void no_day_checked();
    void start_before_any_ready_reply();
    void day_with_no_steps();
    void monday_and_sunday();
    void time_out_during_tasks();
    void day_needs_an_answer_from_the_controller_data();
    void day_needs_an_answer_from_the_controller();
    void flags_outlive_the_window();
    void one_session_at_a_time();
};

void UploadSessionRunsTest::no_day_checked() {
    Rig rig;
    const Events events = rig.upload({});
    QCOMPARE(joined(events), joined(concat({kStart, kReset, kSuccessEnd})));
    QVERIFY(rig.flags.completed);
    QVERIFY(!rig.flags.uploading);

    // The monitor's next poll tells the operator, then pauses before it judges the poll.
    rig.log.clear();
    rig.line.buffer = 0xFD;
    rig.session->on_upload_poll();
    QCOMPARE(joined(rig.log.events()), joined({"ask Upload Completed! | Tip | information", "pause 500", "start on"}));
    QVERIFY(!rig.flags.completed);
}

void UploadSessionRunsTest::start_before_any_ready_reply() {
    Rig rig(false);
    const Events events = rig.upload({"MONDAY", "TUESDAY"});
    QCOMPARE(joined(events), joined(concat({kStart, {kBusyMessage, "dialog on", kIdle, kIdle}})));
    QVERIFY(!rig.flags.completed);
    QVERIFY(!rig.flags.uploading);
}

void UploadSessionRunsTest::day_with_no_steps() {
    Rig rig;
    const Events events = rig.upload({"MONDAY"});
    const Events day{"status Monday's task is to download...",
                     kBusyQuery,
                     "pause 500",
                     frame(0x0A, {1, 0, 0, 0, 0, 0}),
                     "pause 300",
                     "dialog off",
                     "pause 50",
                     kEndOfDay};
    QCOMPARE(joined(events), joined(concat({kStart, day, kReset, kSuccessEnd})));
}

void UploadSessionRunsTest::monday_and_sunday() {
    Rig rig;
    add_day(rig.db, 1, 3);
    add_day(rig.db, 7, 1);
    const auto task = [](std::uint8_t day, std::uint8_t step, int upper, const char* percent) {
        return Events{"check 05", task_write(day, step), "pause 50",
                      "progress 0.." + std::to_string(upper) + " @" + std::to_string(step),
                      std::string("progress text Current progress of your upload:") + percent};
    };
    const Events events = rig.upload({"SUNDAY", "MONDAY"});
    const Events expected = concat({
        kStart,
        {"status Monday's task is to download...", kBusyQuery, "pause 500", header_write(1, 3), "pause 300",
         "dialog off"},
        task(1, 1, 3, "  33%"),
        task(1, 2, 3, "  67%"),
        task(1, 3, 3, " 100%"),
        {"pause 50", kEndOfDay},
        kReset,
        {"status Sunday's task is to download...", kBusyQuery, "pause 500", header_write(7, 1), "pause 300",
         "dialog off"},
        task(7, 1, 1, " 100%"),
        {"pause 50", kEndOfDay},
        kReset,
        kSuccessEnd,
    });
    QCOMPARE(joined(events), joined(expected));
}

void UploadSessionRunsTest::time_out_during_tasks() {
    Rig rig;
    add_day(rig.db, 3, 3);
    add_day(rig.db, 4, 1);
    // While the worker waits for its second line check, four polls in a row bring nothing.
    rig.line.on_check(2, [&] {
        for (int i = 0; i < 4; ++i)
            rig.session->on_upload_poll();
    });
    const Events events = rig.upload({"WEDNESDAY", "THURSDAY"});
    const Events expected = concat({
        kStart,
        {"status Wednesday's task is to download...", kBusyQuery, "pause 500", header_write(3, 3), "pause 300",
         "dialog off", "check 05", task_write(3, 1), "pause 50", "progress 0..3 @1",
         "progress text Current progress of your upload:  33%"},
        // No idle commands from the monitor while the session owns the line.
        {"start off", kTimedOut, "check 05", kBusyMessage, "pause 50"},
        kReset,
        kFailureEnd,
    });
    QCOMPARE(joined(events), joined(expected));
    QVERIFY(rig.flags.busy);
    QVERIFY(!rig.flags.failed);
    QVERIFY(rig.line.slow);
}

void UploadSessionRunsTest::day_needs_an_answer_from_the_controller_data() {
    QTest::addColumn<bool>("answers");
    QTest::addColumn<bool>("stale_reply");
    QTest::addColumn<Events>("last_look");
    QTest::addColumn<Events>("ending");
    // A controller that stopped answering before the day: a short day must not pass as completed
    // just because nothing arriving counts as a live line and four polls take longer than the day.
    QTest::newRow("silent controller") << false << false << Events{"check 05"} << concat({kReset, kFailureEnd});
    // Its answer to the busy query still waits in the driver when the day's frames are out.
    QTest::newRow("answer read at the end")
        << false << false << Events{"check FD", kEndOfDay} << concat({kReset, kSuccessEnd});
    QTest::newRow("answered busy query") << true << false << Events{kEndOfDay} << concat({kReset, kSuccessEnd});
    // A controller that ignores the busy query, with its answer to an earlier idle command still
    // unread when the query goes out: that answer is not the day's.
    QTest::newRow("only an earlier reply waiting")
        << false << true << Events{"check 05"} << concat({kReset, kFailureEnd});
}

void UploadSessionRunsTest::day_needs_an_answer_from_the_controller() {
    QFETCH(bool, answers);
    QFETCH(bool, stale_reply);
    QFETCH(Events, last_look);
    QFETCH(Events, ending);
    Rig rig;
    add_day(rig.db, 2, 1);
    rig.line.answers_busy_queries = answers;
    rig.line.stale_reply = stale_reply;
    if (last_look.front() == "check FD")
        rig.line.script({{true, 0x05}, {true, 0xFD}});
    const Events events = rig.upload({"TUESDAY"});
    const Events expected = concat({
        kStart,
        {"status Tuesday's task is to download...", kBusyQuery, "pause 500", header_write(2, 1), "pause 300",
         "dialog off", "check 05", task_write(2, 1), "pause 50", "progress 0..1 @1",
         "progress text Current progress of your upload: 100%", "pause 50"},
        last_look,
        ending,
    });
    QCOMPARE(joined(events), joined(expected));
    QCOMPARE(rig.session->outcome(),
             answers || last_look.front() == "check FD" ? UploadOutcome::Completed : UploadOutcome::Failed);
}

void UploadSessionRunsTest::flags_outlive_the_window() {
    Rig rig(false);
    rig.line.buffer = 0xFD;
    rig.session->on_upload_poll();
    QVERIFY(!rig.flags.busy);

    // Next opening: accepted before any new reply. The window closes before the monitor's next
    // poll, so "Upload Completed!" waits for the opening after.
    rig.open();
    QCOMPARE(rig.upload({"MONDAY"}).at(3), kBusyQuery);
    QVERIFY(rig.flags.completed);

    rig.open();
    rig.log.clear();
    rig.line.buffer = 0x05;
    rig.session->on_upload_poll();
    QCOMPARE(rig.log.events().front(), std::string("ask Upload Completed! | Tip | information"));
}

void UploadSessionRunsTest::one_session_at_a_time() {
    Rig rig;
    add_day(rig.db, 1, 1);
    rig.view.hold();
    QVERIFY(rig.session->start_upload({"MONDAY"}));
    // The first session stands at its first step: a second START UPLOAD changes nothing.
    QVERIFY(!rig.session->start_upload({"MONDAY", "TUESDAY"}));
    QCOMPARE(joined(rig.log.events()), joined(kStart));
    rig.view.release();
    rig.session->wait_for_worker();
    const Events events = rig.log.events();
    QCOMPARE(std::count(events.begin(), events.end(), kBusyQuery), 1);
    QCOMPARE(std::count(events.begin(), events.end(), kEndOfDay), 1);

    // Once it has ended the next one starts.
    QCOMPARE(rig.upload({"MONDAY"}).at(3), kBusyQuery);
}

QTEST_GUILESS_MAIN(UploadSessionRunsTest)
#include "test_upload_session_runs.moc"
