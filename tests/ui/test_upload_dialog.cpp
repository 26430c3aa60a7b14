// The upload dialog end to end: the real window, its real serial link and real pauses, over a
// pseudo-terminal to the controller simulator, whose log shows what reached the line and when.

#include "Fakes.h"
#include "LinkTestSupport.h"
#include "SqlProbe.h"
#include "TestDb.h"
#include "link/DayChanges.h"
#include "link/SerialLink.h"
#include "link/SerialPort.h"
#include "link/UploadRecord.h"
#include "link/UploadSession.h"
#include "protocol/HexText.h"
#include "settings/SystemServices.h"
#include "store/ScheduleWorkspace.h"
#include "ui/DialogUnits.h"
#include "ui/UpLoadDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using Frames = std::vector<Controller::Frame>;

// Every wait is for a state; its bound matters only when the state never comes, so it is generous
// enough for a machine whose cores are both busy with other work.
constexpr int kStateWaitMs = 60000;

const char* const kHeaderOfExample = "FE 07 0A 03 04 06 1E 16 00 50";
const char* const kTaskOfExample = "FE 0C 01 03 04 0E 1E 05 02 02 0C 04 01 01 59";

// Real pauses, each also recorded: what the protocol asked to wait is a state the test can
// compare, while the simulator's stamps move with the load of the machine.
class RecordingSleepPacer : public SleepPacer {
public:
    void pause_ms(int ms) override {
        asked.pause_ms(ms);
        SleepPacer::pause_ms(ms);
    }
    FakePacer asked;
};

void add_task(ScheduleDatabase& db, int day, int step, int h, int m, int s, int media, int music, int mode,
              const std::string& zone) {
    db.execute("INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
               "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', "
               "'0x01,', ?1, '', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, '', '', '')",
               {format_item(day), format_item(step), static_cast<long long>(step), format_item(h), format_item(m),
                format_item(s), format_item(media), format_item(music), format_item(mode), zone});
}

void set_header(ScheduleDatabase& db, int day, int steps, int on_h, int on_m, int off_h, int off_m) {
    db.execute("UPDATE PreSendTable SET AllSteps = ?1, H_PowerOn = ?2, M_PowerOn = ?3, H_PowerOff = ?4, "
               "M_PowerOff = ?5 WHERE week = ?6",
               {format_item(steps), format_item(on_h), format_item(on_m), format_item(off_h), format_item(off_m),
                format_item(day)});
}

// The frames from the session's busy query on.
Frames session_frames(Controller& ctl) {
    const Frames all = ctl.frames();
    auto it = std::find_if(all.begin(), all.end(), [](const auto& f) { return f.name == "busy query"; });
    return Frames(it, all.end());
}

QStringList names(const Frames& frames) {
    QStringList out;
    for (const auto& f : frames)
        out << QString::fromStdString(f.name);
    return out;
}

// A program directory with the schedule database open as the main window opens it, COM1 and COM2
// mapped to the simulator's link (COM3 to nothing), and the dialog handed the schedule, on them.
struct Rig {
    TestDb file;
    PortMap ports;
    FakeMessages messages;
    ScheduleWorkspace schedule{kTestPassword};
    RecordingSleepPacer pacer;
    UploadFlags flags;
    std::unique_ptr<Controller> ctl;
    std::unique_ptr<CUpLoadDialog> dialog;

    explicit Rig(const QStringList& sim_args = {}) {
        ports.set({{"COM1", ports.path("ctl")}, {"COM2", ports.path("ctl")}});
        ctl = std::make_unique<Controller>(ports.path("ctl"), sim_args);
        if (!schedule.open(file.path(), messages))
            qFatal("the schedule does not open");
        dialog = std::make_unique<CUpLoadDialog>(
            schedule, UploadDialogServices{messages, pacer, flags, ports.settings(), file.dir()});
    }
    ~Rig() { dialog.reset(); }

    // One opening, as run() makes it, without a nested event loop.
    void open(const std::string& port = "COM1") {
        dialog->set_port_name(port);
        dialog->OnInitDialog();
        dialog->show();
    }
    // A connection of the test's own, as the main window would hold one.
    std::unique_ptr<ScheduleDatabase> db() {
        auto d = std::make_unique<ScheduleDatabase>(kTestPassword);
        d->connect(file.path());
        return d;
    }
    QPushButton* button(int id) { return dialog->control_as<QPushButton>(id); }
    QCheckBox* day(int index) { return dialog->control_as<QCheckBox>(upload_ctl::kMonday + index); }
    std::vector<std::string> message_texts() { return messages.texts(); }
};

bool in_order(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
    auto at = texts.begin();
    for (const auto& w : wanted) {
        at = std::find(at, texts.end(), w);
        if (at == texts.end())
            return false;
        ++at;
    }
    return true;
}

} // namespace

class UploadDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout_and_opening();
    void worked_example_uploads();
    void controller_stops_mid_day();
    void reply_waiting_before_the_busy_query_does_not_count();
    void lost_line_is_told_once();
    void closing_while_the_monitor_runs();
    void flags_belong_to_their_owner();
    void opening_without_a_database_ends_the_program_data();
    void opening_without_a_database_ends_the_program();
    void start_upload_checks_first();
    void day_boxes_show_what_changed();
};

// What one opening learnt of the controller holds in the next opening of the same dialog; a
// second dialog with flags of its own, on a port without a controller, learns nothing from it.
void UploadDialogTest::flags_belong_to_their_owner() {
    Rig rig;
    QVERIFY(rig.ctl->started());
    UploadFlags other_flags;
    CUpLoadDialog other(
        rig.schedule, UploadDialogServices{rig.messages, rig.pacer, other_flags, rig.ports.settings(), rig.file.dir()});
    other.set_port_name("COM3");
    other.OnInitDialog();
    rig.open();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.flags.busy, kStateWaitMs);
    QVERIFY(other_flags.busy);

    rig.dialog->OnOK();
    rig.open();
    // Ready at once, before the new opening's monitor has polled.
    QVERIFY(!rig.flags.busy);
    QVERIFY(other_flags.busy);
    rig.dialog->OnOK();
    other.OnOK();
}

void UploadDialogTest::opening_without_a_database_ends_the_program_data() {
    QTest::addColumn<QByteArray>("schedule"); // the file the workspace holds; empty: none
    QTest::addColumn<QString>("message");
    QTest::newRow("no schedule") << QByteArray() << "Database configuration information exception!";
    QTest::newRow("database missing") << QByteArray("/nonexistent/VureVevuDAR.mdb") << "Database Initialization Error!";
}

void UploadDialogTest::opening_without_a_database_ends_the_program() {
    QFETCH(QByteArray, schedule);
    QFETCH(QString, message);
    Rig rig;
    rig.schedule.close();
    // The main window's start-up has said that the file cannot be opened; the dialog says its own.
    FakeMessages at_start_up;
    if (!schedule.isEmpty())
        QVERIFY(!rig.schedule.open(schedule.toStdString(), at_start_up));
    // exec() returns at once with the program's exit code, without a modal loop.
    QCOMPARE(rig.dialog->run("COM1"), -1);
    QCOMPARE(rig.dialog->exit_code(), -1);
    QCOMPARE(rig.message_texts(), std::vector<std::string>{message.toStdString()});
    QCOMPARE(rig.messages.entries().front().caption, std::string());
    // Nothing of the opening was made: no link on the port, no session.
    QVERIFY(!rig.dialog->link());
    QVERIFY(!rig.dialog->session());
    QVERIFY(!rig.dialog->isVisible());
}

void UploadDialogTest::layout_and_opening() {
    Rig rig;
    QVERIFY(rig.ctl->started());
    CUpLoadDialog& d = *rig.dialog;
    QCOMPARE(d.windowTitle(), QStringLiteral("UPLOAD"));
    const DialogUnits du(d.font());
    QCOMPARE(d.size(), QSize(du.x(450), du.y(127)));
    QCOMPARE(d.control(upload_ctl::kProgress)->geometry(), du.rect(40, 54, 389, 10));
    QCOMPARE(d.control_as<QGroupBox>(upload_ctl::kGroup)->title(), QStringLiteral("WEEKS TASK OPTIONS"));

    rig.open();
    // Tab stops in the order of the layout; the hidden OK and Cancel take no part.
    QList<int> order;
    QWidget* w = rig.day(0);
    do {
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && w->property("controlId").isValid())
            order << w->property("controlId").toInt();
        w = w->nextInFocusChain();
    } while (w != rig.day(0));
    QCOMPARE(order, (QList<int>{1063, 1064, 1065, 1066, 1067, 1068, 1069, 1001, 1002, 1004, 1005, 1006, 1007}));
    QVERIFY(rig.button(upload_ctl::kOk)->isDefault());
    QVERIFY(!rig.button(upload_ctl::kOk)->isVisible());
    QVERIFY(!rig.button(upload_ctl::kCancel)->isVisible());
    QCOMPARE(d.control_as<QLabel>(upload_ctl::kStatus)->text(), QString(UploadSession::kSelectDays));
    QCOMPARE(d.control_as<QProgressBar>(upload_ctl::kProgress)->maximum(), 116);

    rig.button(upload_ctl::kSelectAll)->click();
    QCOMPARE(d.checked_day_names(),
             (std::vector<std::string>{"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"}));
    rig.button(upload_ctl::kUncheckAll)->click();
    QVERIFY(d.checked_day_names().empty());

    // The next opening starts afresh: no day checked, START UPLOAD enabled.
    rig.day(6)->setChecked(true);
    rig.button(upload_ctl::kStartUpload)->setEnabled(false);
    d.OnOK();
    QVERIFY(!d.isVisible());
    QVERIFY(!d.link());
    rig.open("COM2");
    QVERIFY(d.checked_day_names().empty());
    QVERIFY(rig.button(upload_ctl::kStartUpload)->isEnabled());
    QCOMPARE(d.link()->port_name(), std::string("COM2"));
    QTRY_VERIFY_WITH_TIMEOUT(d.link()->port_open(), kStateWaitMs);
    d.OnOK();
}

void UploadDialogTest::worked_example_uploads() {
    Rig rig;
    QVERIFY(rig.ctl->started());
    {
        const auto connection = rig.db();
        ScheduleDatabase& db = *connection;
        set_header(db, 3, 4, 6, 30, 22, 0);
        add_task(db, 3, 1, 7, 0, 0, 0x05, 0x01, 0x00, "0x01,0x00,0x00,");
        add_task(db, 3, 2, 9, 15, 0, 0x05, 0x02, 0x01, "0x02,0x00,0x00,");
        add_task(db, 3, 3, 12, 0, 30, 0x03, 0x00, 0x05, "0x00,0x01,0x00,");
        // CD, ALL, track 12, zones 3, 9 and 17, at 14:30:05.
        add_task(db, 3, 4, 14, 30, 5, 0x02, 0x0c, 0x02, "0x04,0x01,0x01,");
    }
    rig.open();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.flags.busy, kStateWaitMs);
    // Every value the bar takes, with its maximum then: the worker does not wait for the window, and
    // still no step is lost or shown out of order.
    QList<QPair<int, int>> bar_states;
    QObject recorder;
    auto* bar = rig.dialog->control_as<QProgressBar>(upload_ctl::kProgress);
    QObject::connect(bar, &QProgressBar::valueChanged, &recorder, [&](int value) {
        bar_states.append({bar->maximum(), value});
    });
    rig.day(2)->setChecked(true);
    rig.pacer.asked.clear();
    rig.button(upload_ctl::kStartUpload)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->uploading(), kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig.messages.contains("Upload Completed!"), kStateWaitMs);
    // The pauses of the protocol: after the busy query, after the day header, after each task,
    // before the end of day, and the monitor's after "Upload Completed!". Every write on the pty
    // completed at once, so the write pattern added none.
    QTRY_COMPARE_WITH_TIMEOUT(rig.pacer.asked.pauses(), (std::vector<int>{500, 300, 50, 50, 50, 50, 50, 500}),
                              kStateWaitMs);
    QCOMPARE(bar_states, (QList<QPair<int, int>>{{4, 1}, {4, 2}, {4, 3}, {4, 4}, {116, 0}}));
    QCOMPARE(rig.dialog->control_as<QLabel>(upload_ctl::kProgressText)->text(), QString());

    // The worker's closing idle commands reach the simulator's log a moment after the session ends.
    QTRY_VERIFY_WITH_TIMEOUT(session_frames(*rig.ctl).size() >= 11, kStateWaitMs);
    const Frames frames = session_frames(*rig.ctl);
    const Frames session(frames.begin(), frames.begin() + 11);
    QCOMPARE(names(session), (QStringList{"busy query", "day header", "task", "task", "task", "task", "end of day",
                                          "idle", "idle", "idle", "idle"}));
    QCOMPARE(session[1].hex, std::string(kHeaderOfExample));
    QCOMPARE(session[5].hex, std::string(kTaskOfExample));
    for (int step = 1; step <= 4; ++step)
        QCOMPARE(hex_bytes(session[1 + step].hex).at(4), std::uint8_t(step));
    // Every frame the line carried, before, during and after the session, is whole and sound.
    for (const auto& f : rig.ctl->frames())
        QVERIFY2(f.name.find('\t') == std::string::npos && f.name != "garbage" && f.name != "incomplete",
                 (f.hex + " " + f.name).c_str());

    const auto entries = rig.messages.entries();
    const auto done =
        std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.text == "Upload Completed!"; });
    QCOMPARE(done->caption, std::string("Tip"));
    QVERIFY(done->question);
    QCOMPARE(done->icon, MessageService::Icon::Information);
    QCOMPARE(rig.dialog->control_as<QLabel>(upload_ctl::kStatus)->text(), QString(UploadSession::kSelectDays));
    QVERIFY(rig.dialog->control(upload_ctl::kStartUpload)->isEnabled());

    // DISCONNECT goes out from the window at once.
    rig.messages.clear();
    rig.button(upload_ctl::kDisconnect)->click();
    QCOMPARE(rig.message_texts(), std::vector<std::string>{"发送成功！"});
    QTRY_COMPARE_WITH_TIMEOUT(rig.ctl->last_name(), std::string("disconnect"), kStateWaitMs);
    rig.dialog->on_cancel_button();
    QVERIFY(!rig.dialog->isVisible());
}

void UploadDialogTest::reply_waiting_before_the_busy_query_does_not_count() {
    // Answers idle commands 5 ms late, and busy queries never.
    Rig rig({"--ignore-busy", "--reply-delay", "5"});
    QVERIFY(rig.ctl->started());
    {
        const auto connection = rig.db();
        set_header(*connection, 3, 1, 6, 30, 22, 0);
        add_task(*connection, 3, 1, 7, 0, 0, 0x05, 0x01, 0x00, "0x01,0x00,0x00,");
    }
    rig.open();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.flags.busy, kStateWaitMs);
    // The monitor found nothing, woke the controller and sleeps for a second; the answers arrive
    // meanwhile and wait in the driver. START UPLOAD now.
    const int idles = rig.ctl->count("idle");
    QTRY_VERIFY_WITH_TIMEOUT(rig.ctl->count("idle") >= idles + 2 && rig.dialog->link()->slow_poll(), kStateWaitMs);
    rig.day(2)->setChecked(true);
    rig.button(upload_ctl::kStartUpload)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->uploading(), kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig.messages.contains("Download failed, please re-download!"), kStateWaitMs);
    QVERIFY(!rig.messages.contains("Upload Completed!"));
    QCOMPARE(rig.ctl->count("end of day"), 0);
    rig.dialog->OnOK();
}

void UploadDialogTest::lost_line_is_told_once() {
    // Answers the first four idle commands, then the adapter is pulled.
    Rig rig({"--vanish-after", "idle:4"});
    QVERIFY(rig.ctl->started());
    rig.open();
    QTRY_VERIFY_WITH_TIMEOUT(rig.messages.contains(UploadSession::kConnectionLost), kStateWaitMs);
    QVERIFY(!rig.button(upload_ctl::kStartUpload)->isEnabled());
    // However long the dialog stays open: no idle commands, no time-outs, no second message.
    for (int i = 0; i < 8; ++i)
        rig.dialog->session()->on_upload_poll();
    const auto texts = rig.message_texts();
    QCOMPARE(std::count(texts.begin(), texts.end(), UploadSession::kConnectionLost), 1);
    QVERIFY(std::count(texts.begin(), texts.end(), DeviceSenders::kIdleNotSent) <= 1);
    QVERIFY(!rig.messages.contains(UploadSession::kConnectionTimedOut));
    QVERIFY(rig.dialog->link()->line_lost());
    rig.messages.queue_answers({true});
    rig.dialog->reject();
}

void UploadDialogTest::controller_stops_mid_day() {
    // The controller acknowledges every frame until its fourth (busy query, day header, two tasks)
    // and then falls silent, in the middle of a day of 99 tasks.
    Rig rig({"--answer-all", "--stop-after", "4"});
    QVERIFY(rig.ctl->started());
    {
        const auto connection = rig.db();
        ScheduleDatabase& db = *connection;
        set_header(db, 3, 99, 6, 0, 23, 0);
        for (int s = 1; s <= 99; ++s)
            add_task(db, 3, s, 8, s / 60, s % 60, 0x05, s, 0x00, "0x01,0x00,0x00,");
    }
    // Ready from an earlier opening; START UPLOAD before the monitor's first poll is handled, so
    // that the session's frames are the first the controller counts.
    rig.flags.busy = false;
    rig.flags.miss_counter = 0;
    rig.open();
    // What the window shows as each message comes up: every state the worker set before it.
    struct Shown {
        QString status;
        int maximum;
        int value;
    };
    std::map<std::string, Shown> at_message;
    rig.messages.on_shown = [&](const std::string& text) {
        const auto* bar = rig.dialog->control_as<QProgressBar>(upload_ctl::kProgress);
        at_message.emplace(
            text, Shown{rig.dialog->control_as<QLabel>(upload_ctl::kStatus)->text(), bar->maximum(), bar->value()});
    };
    rig.day(2)->setChecked(true);
    rig.button(upload_ctl::kStartUpload)->click();
    QVERIFY(rig.dialog->uploading());

    // While the session runs the window does not end.
    QTest::qWait(200);
    rig.dialog->reject();
    rig.dialog->on_cancel_button();
    rig.dialog->done(QDialog::Accepted);
    QVERIFY(rig.dialog->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->uploading(), kStateWaitMs);
    QVERIFY(in_order(rig.message_texts(), {"Connection timed out!Please click the OK button to try to reconnect",
                                           "The machine is busy, please try again later!", "发送成功！",
                                           "Download failed, please re-download!"}));
    QVERIFY(!rig.messages.contains("Are you sure you want to close the current window?"));

    // The closing disconnect and idle commands are logged a moment after the session ends.
    QTRY_VERIFY_WITH_TIMEOUT(names(session_frames(*rig.ctl)).count("idle") >= 2, kStateWaitMs);
    const Frames frames = session_frames(*rig.ctl);
    const QStringList seen = names(frames);
    QCOMPARE(seen.count("end of day"), 0);
    const auto tasks = seen.count("task");
    QVERIFY2(tasks > 2 && tasks < 99, qPrintable(QString::number(tasks)));
    QCOMPARE(seen.mid(0, 2 + tasks), (QStringList{"busy query", "day header"} + QStringList(tasks, "task")));
    QCOMPARE(seen.mid(2 + tasks, 3), (QStringList{"disconnect", "idle", "idle"}));
    QCOMPARE(rig.dialog->control_as<QLabel>(upload_ctl::kStatus)->text(), QString(UploadSession::kSelectDays));
    QVERIFY(rig.dialog->control(upload_ctl::kCancelButton)->isEnabled());
    // The busy message comes after the last task's step; the closing disconnect's message a moment
    // after the day's reset and the closing status.
    const Shown busy = at_message.at("The machine is busy, please try again later!");
    QCOMPARE(busy.status, QString("Wednesday's task is to download..."));
    QCOMPARE(busy.maximum, 99);
    QCOMPARE(busy.value, static_cast<int>(tasks));
    const Shown disconnected = at_message.at("发送成功！");
    QCOMPARE(disconnected.status, QString(UploadSession::kSelectDays));
    QCOMPARE(disconnected.maximum, UploadSession::kProgressUpperAfterReset);
    QCOMPARE(disconnected.value, 0);

    rig.messages.queue_answers({true});
    rig.dialog->reject();
    QVERIFY(!rig.dialog->isVisible());
    QVERIFY(!rig.dialog->link());
}

void UploadDialogTest::closing_while_the_monitor_runs() {
    Rig rig;
    QVERIFY(rig.ctl->started());
    const auto last_question = [&] {
        const auto entries = rig.messages.entries();
        return entries.empty() ? std::string() : entries.back().caption;
    };
    for (int round = 0; round < 6; ++round) {
        // Even rounds close at once, while the monitor's first hand-off is still waiting; odd
        // rounds once it has polled a while.
        const std::string port = round % 3 == 2 ? "COM3" : (round % 2 ? "COM2" : "COM1");
        rig.messages.clear();
        rig.open(port);
        SerialLink* link = rig.dialog->link();
        QVERIFY(link->reader_running() || port == "COM3");
        if (round % 2)
            QTest::qWait(300);
        if (port == "COM3") { // the message's first line; the device and the cause follow
            const std::string first =
                "Can not open the currently selected port!\nDevice: " + rig.ports.path("missing-COM3") +
                "\nNothing is plugged in at ";
            const auto shown = [&] {
                const auto texts = rig.messages.texts();
                return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.rfind(first, 0) == 0; });
            };
            QTRY_VERIFY_WITH_TIMEOUT(shown(), kStateWaitMs);
        }

        // Cancel to the question leaves everything as it was.
        rig.messages.queue_answers({false, true});
        rig.dialog->reject();
        QVERIFY(rig.dialog->isVisible());
        QCOMPARE(rig.dialog->link(), link);
        QTRY_COMPARE_WITH_TIMEOUT(link->reader_running(), port != "COM3", kStateWaitMs);

        if (round % 2)
            rig.dialog->on_cancel_button();
        else
            QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
        QCOMPARE(last_question(), std::string(round % 2 ? "Confirm Operation" : "Confrim Operation"));
        QVERIFY(!rig.dialog->isVisible());
        QVERIFY(!rig.dialog->link());
        QVERIFY(!rig.dialog->database());
    }
    // The port is free again: another program can open it.
    SerialPort port;
    QCOMPARE(port.open(rig.ports.path("ctl")), SerialPort::OpenResult::Opened);
}

// One Wednesday task that plays into no zone.
void add_unplayable_wednesday(Rig& rig) {
    const auto connection = rig.db();
    set_header(*connection, 3, 1, 6, 30, 22, 0);
    add_task(*connection, 3, 1, 7, 0, 0, 0x05, 0x01, 0x00, "0x00,0x00,0x00,");
}

void UploadDialogTest::start_upload_checks_first() {
    Rig rig;
    QVERIFY(rig.ctl->started());
    add_unplayable_wednesday(rig);
    rig.open();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.flags.busy, kStateWaitMs);
    rig.day(2)->setChecked(true);

    // Cancel: back to the dialog, and nothing of the schedule goes out.
    rig.messages.queue_answers({false});
    rig.button(upload_ctl::kStartUpload)->click();
    const auto entries = rig.messages.entries();
    QCOMPARE(entries.size(), std::size_t(1));
    QVERIFY(entries[0].question);
    QCOMPARE(entries[0].text, std::string("These tasks cannot play as meant:\n\n"
                                          "WEDNESDAY step 1 at 07:00:00: no zone is open\n\nUpload anyway?"));
    QVERIFY(!rig.dialog->uploading());
    QTest::qWait(700);
    QVERIFY(session_frames(*rig.ctl).empty());
    QVERIFY(rig.dialog->control(upload_ctl::kStartUpload)->isEnabled());

    // OK: the session as it runs without findings, its day recorded as it went out.
    rig.messages.queue_answers({true});
    rig.button(upload_ctl::kStartUpload)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->uploading(), kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig.messages.contains("Upload Completed!"), kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(session_frames(*rig.ctl).size() >= 5, kStateWaitMs);
    const Frames frames = session_frames(*rig.ctl);
    QCOMPARE(names(Frames(frames.begin(), frames.begin() + 5)),
             (QStringList{"busy query", "day header", "task", "end of day", "idle"}));
    Bytes sent;
    for (std::size_t i = 1; i <= 3; ++i) {
        const Bytes frame = hex_bytes(frames[i].hex);
        sent.insert(sent.end(), frame.begin(), frame.end());
    }
    const auto now = day_frames_now(*rig.db(), 3);
    QVERIFY(now);
    Bytes expected;
    for (const Bytes& frame : *now)
        expected.insert(expected.end(), frame.begin(), frame.end());
    QCOMPARE(bytes_to_hex(sent), bytes_to_hex(expected));

    const RecordContents record = read_upload_record(upload_record_path(rig.file.dir()));
    QCOMPARE(record.entries.size(), std::size_t(1));
    const UploadEntry& entry = record.entries[0];
    QCOMPARE(entry.port, std::string("COM1"));
    QCOMPARE(entry.device, rig.ports.path("ctl"));
    QCOMPARE(entry.outcome, std::string("Upload Completed!"));
    QCOMPARE(entry.days, (std::vector<RecordedDay>{{3, sha256_hex(sent)}}));
}

void UploadDialogTest::day_boxes_show_what_changed() {
    Rig rig;
    QVERIFY(rig.ctl->started());
    add_unplayable_wednesday(rig);
    const std::string device = rig.ports.path("ctl");
    {
        // Earlier sessions on this device: Monday and Wednesday completed, then a failed Tuesday.
        const auto connection = rig.db();
        const std::string path = upload_record_path(rig.file.dir());
        UploadEntry done{"2026-12-16T14:02:00+00:00", "2026-12-16T14:02:07+00:00", "COM1", device, {},
                         "Upload Completed!"};
        for (std::uint8_t day : {1, 3})
            done.days.push_back({day, *day_digest_now(*connection, day)});
        QCOMPARE(append_upload_entry(path, done), std::string());
        UploadEntry failed{done.started, done.ended, "COM1", device, {}, "Download failed, please re-download!"};
        failed.days.push_back({2, *day_digest_now(*connection, 2)});
        QCOMPARE(append_upload_entry(path, failed), std::string());
        exec_sql(*connection, "UPDATE SendMessageTable SET zone = '0x00,0x02,0x00,' WHERE week = '0x03,'");
    }
    rig.open();
    const QString never("never uploaded to this device");
    QCOMPARE(rig.day(0)->toolTip(), QString("unchanged"));
    QCOMPARE(rig.day(1)->toolTip(), never);
    QCOMPARE(rig.day(2)->toolTip(), QString::fromStdString("changed since the upload of " +
                                                           shown_time("2026-12-16T14:02:00+00:00") + " to " + device));
    // A marker under each day box but an unchanged one's; the captions stay.
    const auto marked = [&](int day) {
        return !rig.dialog->control_as<QLabel>(upload_ctl::kMondayMarker + day)->pixmap().isNull();
    };
    QVERIFY(!marked(0) && marked(1) && marked(2));
    QCOMPARE(rig.day(2)->text(), QString("WEDNESDAY"));

    rig.day(0)->setChecked(true);
    rig.button(upload_ctl::kSelectChanged)->click();
    QCOMPARE(rig.dialog->checked_day_names(), std::vector<std::string>{"WEDNESDAY"});
    rig.dialog->OnOK();

    // Another device has received nothing.
    rig.open("COM3");
    for (int day = 0; day < 7; ++day)
        QCOMPARE(rig.day(day)->toolTip(), never);
    rig.button(upload_ctl::kSelectChanged)->click();
    QVERIFY(rig.dialog->checked_day_names().empty());
    rig.dialog->OnOK();
}

QTEST_MAIN(UploadDialogTest)
#include "test_upload_dialog.moc"
