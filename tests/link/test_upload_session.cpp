// The upload session against a recording line: the exact order of frames, pauses, window changes
// and messages for each way a session can go, and the link monitor's judgement of each poll.

#include "LinkTestSupport.h"
#include "TestDb.h"
#include "link/UploadSession.h"
#include "protocol/DeviceCommands.h"
#include "store/ScheduleDatabase.h"

#include <QtTest>

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

using Events = std::vector<std::string>;
using Setup = std::function<void(ScheduleDatabase&)>;
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(WriteOutcome)

namespace {

// Frames written out by hand (checksum included), independent of the product's builders.
std::string frame(std::uint8_t command, const Bytes& payload) {
    // The length byte counts the command and the payload but not itself, the lead byte or the
    // checksum. An idle command has two payload bytes, so its length is 3.
    Bytes b{0xFE, static_cast<std::uint8_t>(payload.size() + 1), command};
    for (auto x : payload)
        b.push_back(x);
    // The checksum is the low byte of the sum of all bytes before it, lead byte and length
    // included. For the idle command FE 03 09 10 24 the sum is 0x13E, so 3E follows.
    unsigned sum = 0;
    for (auto x : b)
        sum += x;
    b.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return "write " + bytes_to_hex(b);
}

// These texts have the form in which the log records a frame. They are spelled out so that a wrong
// command builder cannot also change what the tests expect.
const std::string kIdle = "write FE 03 09 10 24 3E";
const std::string kBusyQuery = "write FE 03 09 01 24 2F";
const std::string kEndOfDay = "write FE 01 0B 0A";
const std::string kDisconnect = "write FE 01 0C 0B";
const std::string kBusyMessage = "message The machine is busy, please try again later!";
const std::string kFailedMessage = "message Download failed, please re-download!";
const std::string kSentMessage = "message 发送成功！";
const std::string kSelectStatus = "status PLEASE SELECT THE CHECK BOXES TO UPLOAD WEEKS TASK";
const std::string kTimedOut = "message Connection timed out!Please click the OK button to try to reconnect";
const std::string kLost =
    "message Connection has been disconnected, please check the line connection and then re-download!";
// A day that has been worked through is followed by this reset of the progress bar, and so is the
// task part of a session with no day at all.
const Events kReset{"progress 0..116 @0", "progress text "};
// Both events come from START UPLOAD on the calling thread, before the worker's first step.
const Events kStart{"dialog off", "dialog on"};
// The worker's two closing idle commands and a successful session's two before them.
const Events kSuccessEnd{kSelectStatus, kIdle, kIdle, "dialog on", kIdle, kIdle};
// A failed session sends the disconnect command where a successful one sends its first two idle
// commands. The two closing idle commands of the worker follow in both cases.
const Events kFailureEnd{kSelectStatus, kDisconnect, kSentMessage, kFailedMessage, "dialog on", kIdle, kIdle};

// The task of a day's step s in these fixtures: s:0s:00, media 05, music s, mode 02, zones 01 00 80.
std::string task_write(std::uint8_t day, std::uint8_t step) {
    // In the frame the mode comes before the music number, unlike the order in the comment above.
    // Eleven payload bytes give the length 0x0C, the same value add_day stores in Len. The step
    // also serves as minute and music number, so frames of different steps differ.
    return frame(0x01, {day, step, 8, step, 0, 0x05, 0x02, step, 0x01, 0x00, 0x80});
}

// The times are fixed to those add_day stores: 0x06 and 0x1e are 6 and 30, 0x16 is 22. A day that
// add_day has not filled needs its frame written out with zeros.
std::string header_write(std::uint8_t day, std::uint8_t steps) {
    return frame(0x0A, {day, steps, 6, 30, 22, 0});
}

Events concat(std::initializer_list<Events> parts) {
    Events out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Putting one event on each line makes a single string of the whole sequence, so one comparison
// covers order, number and content.
QString joined(const Events& events) {
    QStringList out;
    for (const auto& e : events)
        out << QString::fromStdString(e);
    return out.join("\n");
}

// The window, recorded. Calls from any thread but the one that made it (the worker's) wait while
// the view is held, as a worker waits for a busy interface thread.
class RecordingView : public UploadView {
public:
    // The constructing thread is taken as the interface thread, so a view has to be made on the
    // thread that calls the session's methods.
    explicit RecordingView(EventLog& log) : m_log(log), m_ui(std::this_thread::get_id()) {}
    void hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        {
            // The lock ends with this inner block, before the waiting threads are woken, so they
            // do not wake only to wait for the mutex.
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_cv.notify_all();
    }

    // The caption is added only if there is one. The messages expected from a session therefore
    // have no separator at their end.
    void show_message(const std::string& text, const std::string& caption, Icon) override {
        add("message " + text + (caption.empty() ? "" : " | " + caption));
    }
    bool ask(const std::string& text, const std::string& caption, Icon icon) override {
        add("ask " + text + " | " + caption + (icon == Icon::Information ? " | information" : ""));
        // Each question is answered with no, so the tests follow the path on which the operator
        // declines.
        return false;
    }
    void set_status_text(const std::string& text) override { add("status " + text); }
    void set_progress(int lower, int upper, int pos) override {
        add("progress " + std::to_string(lower) + ".." + std::to_string(upper) + " @" + std::to_string(pos));
    }
    void set_progress_text(const std::string& text) override { add("progress text " + text); }
    void set_dialog_enabled(bool on) override { add(on ? "dialog on" : "dialog off"); }
    void set_start_enabled(bool on) override { add(on ? "start on" : "start off"); }

private:
    void add(std::string event) {
        // The interface thread must not wait here. It is the one that calls release, so blocking
        // it during START UPLOAD would stop the test for good.
        if (std::this_thread::get_id() != m_ui) {
            std::unique_lock lock(m_mutex);
            // The condition is tested before sleeping and after each wake-up. A release that came
            // earlier is therefore not missed, and a wake-up without cause does no harm.
            m_cv.wait(lock, [this] { return !m_held; });
        }
        // The lock is already gone at this point, so writing to the log does not hold up hold and
        // release.
        m_log.add(std::move(event));
    }
    EventLog& m_log;
    const std::thread::id m_ui;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
};

// The upload link, recorded: each line check takes the next scripted read (nothing arrived, by
// default) and may run a hook first, e.g. the monitor's polls that happen meanwhile.
class FakeLine : public UploadLine {
public:
    FakeLine(RecordingWriter& writer, EventLog& log) : m_writer(writer), m_log(log) {}
    void script(std::initializer_list<Read> reads) { m_reads.insert(m_reads.end(), reads); }
    // Checks are counted from 1. The hook runs on the thread that makes the check, before its
    // result is taken, so whatever it changes is in place when the caller looks at the read.
    void on_check(int n, std::function<void()> hook) {
        m_hook_at = n;
        m_hook = std::move(hook);
    }
    // Atomic because the worker stores the byte in a line check while another thread may ask for
    // it in a poll.
    std::atomic<std::uint8_t> buffer{0x05};
    std::atomic<bool> slow{false};

    LinkWriter& writer() override { return m_writer; }
    Read fill_and_read() override {
        if (++m_checks == m_hook_at && m_hook)
            m_hook();
        Read r{true, 0x05};
        if (stale_reply.exchange(false))
            r.first_byte = kReadyByte;
        else if (!m_reads.empty()) {
            r = m_reads.front();
            m_reads.pop_front();
        }
        buffer = r.first_byte;
        m_ready_checks += r.first_byte == kReadyByte;
        m_log.add(std::string("check ") + (r.completed_at_once ? "" : "late ") + bytes_to_hex({r.first_byte}));
        return r;
    }
    std::uint8_t first_byte() const override { return buffer; }
    // A controller that is there answers each busy query with a ready reply, which some read
    // (the monitor's, most often) takes; a silent one does not.
    std::uint64_t ready_reads() const override {
        std::uint64_t n = m_ready_checks;
        if (answers_busy_queries)
            for (const Bytes& frame : m_writer.frames())
                n += frame == busy_query_frame();
        return n;
    }
    // What was received before is gone, a reply already waiting included.
    std::uint64_t discard_received() override {
        stale_reply = false;
        return ready_reads();
    }
    void set_slow_poll(bool on) override { slow = on; }
    std::atomic<bool> answers_busy_queries{true};
    // A ready reply to an earlier command waits in the driver: the next read takes it.
    std::atomic<bool> stale_reply{false};

private:
    RecordingWriter& m_writer;
    EventLog& m_log;
    std::atomic<std::uint64_t> m_ready_checks{0};
    std::deque<Read> m_reads;
    int m_checks = 0;
    // Zero matches no check, because the counter is raised before it is compared.
    int m_hook_at = 0;
    std::function<void()> m_hook;
};

// The order of the members matters. Each one refers to those declared above it, and destruction
// runs in reverse, so the session goes before the line, the view, the flags and the database it
// uses.
struct Rig {
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    EventLog log;
    LoggedPacer pacer{log};
    RecordingWriter writer{pacer, log};
    FakeLine line{writer, log};
    RecordingView view{log};
    UploadFlags flags;
    std::unique_ptr<UploadSession> session;

    explicit Rig(bool ready = true) {
        db.connect(file.path());
        // A controller that has not reported ready is recorded as busy, so a rig made with false
        // starts as the program does before the first reply.
        flags.busy = !ready;
        open();
    }
    // A new opening of the window: a new session on the same flags.
    void open() {
        // The old session has to go first. Assigning the new one directly would build it while the
        // old one still exists, with both on the same flags and line.
        session.reset();
        session = std::make_unique<UploadSession>(flags, line, db, view);
    }
    // START UPLOAD, then the whole worker; the worker's first step waits until START UPLOAD has
    // returned, as it would wait for the window.
    Events upload(const std::vector<std::string>& days) {
        log.clear();
        // Held before the start, so that the worker cannot log anything until START UPLOAD has
        // returned. Without this the two threads' events would mix in an order that changes from
        // run to run.
        view.hold();
        const bool started = session->start_upload(days);
        // The release has to come before the wait, because a worker that stays held would never
        // finish.
        view.release();
        session->wait_for_worker();
        // A refused start would otherwise return an ordinary list of events that could be taken
        // for a short session.
        if (!started)
            return {"not started"};
        return log.events();
    }
};

} // namespace

class UploadSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void no_day_checked();
    void start_before_any_ready_reply();
    void day_with_no_steps();
    void monday_and_sunday();
    void time_out_during_tasks();
    void day_needs_an_answer_from_the_controller_data();
    void day_needs_an_answer_from_the_controller();
    void line_check_data();
    void line_check();
    void poll_judgement_data();
    void poll_judgement();
    void lost_line_is_told_once_data();
    void lost_line_is_told_once();
    void every_frame_of_a_day_must_be_written_data();
    void every_frame_of_a_day_must_be_written();
    void flags_outlive_the_window();
    void unreadable_days_data();
    void unreadable_days();
    void one_session_at_a_time();
};

void UploadSessionTest::no_day_checked() {
    Rig rig;
    const Events events = rig.upload({});
    // An empty selection still runs a worker and counts as a success: no busy query, no day
    // frames, just the reset and the successful ending.
    QCOMPARE(joined(events), joined(concat({kStart, kReset, kSuccessEnd})));
    QVERIFY(rig.flags.completed);
    QVERIFY(!rig.flags.uploading);

    // The monitor's next poll tells the operator, then pauses before it judges the poll.
    rig.log.clear();
    rig.line.buffer = 0xFD;
    // The session only sets a flag when it completes. It is the poll, called here by hand, that
    // turns the flag into a question to the operator.
    rig.session->on_upload_poll();
    QCOMPARE(joined(rig.log.events()), joined({"ask Upload Completed! | Tip | information", "pause 500", "start on"}));
    // The flag is cleared with the question, so the next poll does not ask again.
    QVERIFY(!rig.flags.completed);
}

void UploadSessionTest::start_before_any_ready_reply() {
    Rig rig(false);
    const Events events = rig.upload({"MONDAY", "TUESDAY"});
    // The worker stops at the busy flag before the first day. No status line, busy query or
    // progress reset appears, but the two closing idle commands are still sent.
    QCOMPARE(joined(events), joined(concat({kStart, {kBusyMessage, "dialog on", kIdle, kIdle}})));
    QVERIFY(!rig.flags.completed);
    QVERIFY(!rig.flags.uploading);
}

// Monday has not been filled, so its step count and times are all 0. The header and the end of the
// day are sent all the same, with no line check between them because checks belong to tasks.
void UploadSessionTest::day_with_no_steps() {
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

void UploadSessionTest::monday_and_sunday() {
    Rig rig;
    add_day(rig.db, 1, 3);
    add_day(rig.db, 7, 1);
    // Each task is preceded by a line check, so a dead line is noticed before the frame is
    // written. The percentage is rounded and padded to one width: 2 of 3 is 66.7 and shows as 67%.
    const auto task = [](std::uint8_t day, std::uint8_t step, int upper, const char* percent) {
        return Events{"check 05", task_write(day, step), "pause 50",
                      "progress 0.." + std::to_string(upper) + " @" + std::to_string(step),
                      std::string("progress text Current progress of your upload:") + percent};
    };
    // The days are given in the wrong order on purpose. The session must send them in week order,
    // Monday first.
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

void UploadSessionTest::time_out_during_tasks() {
    Rig rig;
    add_day(rig.db, 3, 3);
    add_day(rig.db, 4, 1);
    // While the worker waits for its second line check, four polls in a row bring nothing.
    rig.line.on_check(2, [&] {
        for (int i = 0; i < 4; ++i)
            rig.session->on_upload_poll();
    });
    // Thursday is there to show that a time-out ends the session. None of its frames appear in the
    // expected list.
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
    // The time-out leaves the controller marked as busy, so the next session needs a ready reply
    // first. The failure flag has been used up by the ending and is clear again.
    QVERIFY(rig.flags.busy);
    QVERIFY(!rig.flags.failed);
    QVERIFY(rig.line.slow);
}

void UploadSessionTest::day_needs_an_answer_from_the_controller_data() {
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

void UploadSessionTest::day_needs_an_answer_from_the_controller() {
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

// A check asks only whether the line is alive. Silence and unknown data both pass; a first byte of
// 0x00 or a read that did not complete at once means that the line is lost.
void UploadSessionTest::line_check_data() {
    QTest::addColumn<bool>("at_once");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("lost");
    QTest::newRow("nothing arrived") << true << 0x05 << false;
    QTest::newRow("ready reply") << true << 0xFD << false;
    QTest::newRow("other data") << true << 0x55 << false;
    QTest::newRow("line fault") << true << 0x00 << true;
    QTest::newRow("read not completed at once") << false << 0x05 << true;
}

void UploadSessionTest::line_check() {
    QFETCH(bool, at_once);
    QFETCH(int, first);
    QFETCH(bool, lost);
    Rig rig;
    // Two tasks on Tuesday give two checks, the second of which is judged. Friday shows whether
    // the session goes on to another day.
    add_day(rig.db, 2, 2);
    add_day(rig.db, 5, 1);
    rig.line.script({{true, 0x05}, {at_once, static_cast<std::uint8_t>(first)}});
    const Events events = rig.upload({"TUESDAY", "FRIDAY"});

    // The second line check and what follows it.
    auto at = events.begin();
    // The step of the loop runs after its body, so when the second check has been counted the
    // iterator stands just behind it.
    for (int seen = 0; seen < 2 && at != events.end(); ++at)
        seen += at->rfind("check ", 0) == 0;
    // Two more events must exist before they are copied. If the second check was never found, this
    // fails instead of reading past the end.
    QVERIFY(events.end() - at >= 2);
    QCOMPARE(*(at - 1), std::string("check ") + (at_once ? "" : "late ") + bytes_to_hex({std::uint8_t(first)}));
    const Events after(at, at + 2);
    if (lost) {
        QCOMPARE(joined(after), joined({kLost, "dialog on"}));
        // Without the end-of-day command the controller is not told that Tuesday is whole, and
        // without Friday's header the session has not gone on.
        QCOMPARE(std::count(events.begin(), events.end(), kEndOfDay), 0);
        QCOMPARE(std::count(events.begin(), events.end(), header_write(5, 1)), 0);
        QVERIFY(std::search(events.begin(), events.end(), kFailureEnd.begin(), kFailureEnd.end()) != events.end());
    } else {
        QCOMPARE(after.front(), task_write(2, 2));
        QCOMPARE(std::count(events.begin(), events.end(), kEndOfDay), 2);
        QVERIFY(rig.flags.completed);
    }
}

void UploadSessionTest::poll_judgement_data() {
    QTest::addColumn<QByteArray>("firsts"); // first byte of each poll in turn
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<Events>("expected");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("misses");
    QTest::addColumn<bool>("slow");

    QTest::newRow("ready reply") << QByteArray("\xFD") << false << Events{"start on"} << false << 0 << false;
    // Here 0x55 counts as a miss just like silence, although the line check during a session lets
    // it pass: a poll wants a ready reply. Each miss sends two idle commands, so three give six.
    QTest::newRow("three misses wake the controller")
        << QByteArray("\x05\x55\x05") << false << Events{kIdle, kIdle, kIdle, kIdle, kIdle, kIdle} << false << 3
        << true;
    // The fourth miss still sends its two idle commands before the time-out. After that the count
    // starts again from 0 and the controller is marked busy.
    QTest::newRow("the fourth miss is a time-out")
        << QByteArray("\x05\x05\x05\x05") << false
        << Events{kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, "start off", kTimedOut} << true << 0 << true;
    // The ready reply sets the count back to 0, so the last miss makes it 1 and not a fourth. It
    // also turns slow polling on again.
    QTest::newRow("a ready reply starts the count again")
        << QByteArray("\x05\x05\x05\xFD\x05") << false
        << Events{kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, "start on", kIdle, kIdle} << false << 1 << true;
    // The length is given because the text would otherwise end at its zero byte and the row would
    // run no poll. A fault marks the controller busy at once, without waiting for four misses and
    // without a message.
    QTest::newRow("line fault") << QByteArray("\x00", 1) << false << Events{kIdle, kIdle} << true << 0 << true;
    QTest::newRow("no idle command during a session")
        << QByteArray("\x05\x05\x05\x05") << true << Events{"start off", kTimedOut} << true << 0 << true;
}

void UploadSessionTest::lost_line_is_told_once_data() {
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<Events>("expected");
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle window") << false << Events{"start off", kLost} << true;
    // The worker fails at its next step and says so itself.
    QTest::newRow("during a session") << true << Events{"start off"} << false;
}

void UploadSessionTest::lost_line_is_told_once() {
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

void UploadSessionTest::every_frame_of_a_day_must_be_written_data() {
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

void UploadSessionTest::every_frame_of_a_day_must_be_written() {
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

void UploadSessionTest::poll_judgement() {
    QFETCH(QByteArray, firsts);
    QFETCH(bool, uploading);
    QFETCH(Events, expected);
    QFETCH(bool, busy);
    QFETCH(int, misses);
    QFETCH(bool, slow);
    Rig rig;
    // The flag is set by hand and no worker runs, so the log holds only what the polls themselves
    // do.
    rig.flags.uploading = uploading;
    for (char c : firsts) {
        // A char may be signed, so 0xFD would come out as a negative number without the cast.
        rig.line.buffer = static_cast<std::uint8_t>(c);
        rig.session->on_upload_poll();
    }
    QCOMPARE(joined(rig.log.events()), joined(expected));
    QCOMPARE(bool(rig.flags.busy), busy);
    QCOMPARE(int(rig.flags.miss_counter), misses);
    QCOMPARE(bool(rig.line.slow), slow);
}

void UploadSessionTest::flags_outlive_the_window() {
    Rig rig(false);
    rig.line.buffer = 0xFD;
    rig.session->on_upload_poll();
    QVERIFY(!rig.flags.busy);

    // Next opening: accepted before any new reply. The window closes before the monitor's next
    // poll, so "Upload Completed!" waits for the opening after.
    rig.open();
    // Index 3 is the first frame: two events from START UPLOAD and the status line come before it.
    // A busy query there means that the earlier ready reply still counted.
    QCOMPARE(rig.upload({"MONDAY"}).at(3), kBusyQuery);
    QVERIFY(rig.flags.completed);

    rig.open();
    rig.log.clear();
    // Even a poll that brings nothing has to give the message, because the completion flag is
    // looked at before the poll is judged.
    rig.line.buffer = 0x05;
    rig.session->on_upload_poll();
    QCOMPARE(rig.log.events().front(), std::string("ask Upload Completed! | Tip | information"));
}

void UploadSessionTest::unreadable_days_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Events>("frames"); // Tuesday's frames after its busy query
    QTest::addColumn<bool>("fails");

    // Wraps one SQL statement as a set-up step. Only the pointer is captured, which is enough for
    // string literals since they live as long as the program.
    const auto run = [](const char* statement) {
        return Setup([statement](ScheduleDatabase& db) { db.execute(statement); });
    };
    const Events whole{header_write(2, 3), task_write(2, 1), task_write(2, 2), task_write(2, 3), kEndOfDay};
    // WHERE 0 matches no row, so this row of the table leaves the day intact and gives the full
    // list of frames to compare the others with.
    QTest::newRow("whole day") << run("UPDATE PreSendTable SET Address = Address WHERE 0") << whole << false;
    QTest::newRow("no day header") << run("DELETE FROM PreSendTable WHERE week = '0x02,'") << Events{} << true;
    QTest::newRow("empty power-on hour") << run("UPDATE PreSendTable SET H_PowerOn = '' WHERE week = '0x02,'")
                                         << Events{} << true;
    QTest::newRow("empty step count") << run("UPDATE PreSendTable SET AllSteps = '' WHERE week = '0x02,'") << Events{}
                                      << true;
    // A text that is there but does not convert counts as 0 steps. Unlike an empty text it does
    // not fail: the day is sent without tasks and the session goes on.
    QTest::newRow("step count that does not convert")
        << run("UPDATE PreSendTable SET AllSteps = 'zz,' WHERE week = '0x02,'") << Events{header_write(2, 0), kEndOfDay}
        << false;
    // Tasks are read as they are needed, so the first one has been sent before the gap is found.
    // The end-of-day command is then left out.
    QTest::newRow("second task missing") << run("DELETE FROM SendMessageTable WHERE week = '0x02,' AND steptitle = 2")
                                         << Events{header_write(2, 3), task_write(2, 1)} << true;
    QTest::newRow("second task's zone short of an item")
        << run("UPDATE SendMessageTable SET zone = '0x01,0x00,' WHERE week = '0x02,' AND steptitle = 2")
        << Events{header_write(2, 3), task_write(2, 1)} << true;
    // The header comes from the other table and is still sent; the failure shows only when the
    // tasks are asked for.
    QTest::newRow("task query fails") << run("DROP TABLE SendMessageTable") << Events{header_write(2, 3)} << true;
}

void UploadSessionTest::unreadable_days() {
    QFETCH(Setup, setup);
    QFETCH(Events, frames);
    QFETCH(bool, fails);
    Rig rig;
    add_day(rig.db, 2, 3);
    add_day(rig.db, 6, 1);
    // Runs after add_day, so that the statement damages a filled day. The other way round add_day
    // would repair it.
    setup(rig.db);
    const Events events = rig.upload({"TUESDAY", "SATURDAY"});

    Events written;
    for (const auto& e : events)
        if (e.rfind("write ", 0) == 0)
            written.push_back(e);
    // Entry 0 is Tuesday's busy query. For the whole day, entries 1 to 5 are its frames and entry
    // 6 is Saturday's busy query, which is where the last branch looks.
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

void UploadSessionTest::one_session_at_a_time() {
    Rig rig;
    add_day(rig.db, 1, 1);
    // With the view held the worker stops at its first call to the window, so the first session is
    // certain to be still running at the second start.
    rig.view.hold();
    QVERIFY(rig.session->start_upload({"MONDAY"}));
    // The first session stands at its first step: a second START UPLOAD changes nothing.
    QVERIFY(!rig.session->start_upload({"MONDAY", "TUESDAY"}));
    // The refused start has logged nothing, not even the switching of the dialog.
    QCOMPARE(joined(rig.log.events()), joined(kStart));
    rig.view.release();
    rig.session->wait_for_worker();
    const Events events = rig.log.events();
    // A second query would mean that Tuesday from the refused request had been taken into the
    // running session, or that a second worker had run.
    QCOMPARE(std::count(events.begin(), events.end(), kBusyQuery), 1);
    QCOMPARE(std::count(events.begin(), events.end(), kEndOfDay), 1);

    // Once it has ended the next one starts.
    QCOMPARE(rig.upload({"MONDAY"}).at(3), kBusyQuery);
}

QTEST_GUILESS_MAIN(UploadSessionTest)
#include "test_upload_session.moc"
