// vestomark-cli upload against the controller simulator when the controller stops answering or
// its device goes away in the middle of an upload: the outcome on standard output is the
// session's own ending, and the session ends the way the line's state calls for. Also probe, and
// upload to several controllers at once.

#include "CliRun.h"
#include "CliUploads.h"
#include "LinkTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A schedule, and the program directory whose COM1 is the simulator's link, with the program
// running in the background so that the test can pull the plug meanwhile.
class Rig {
public:
    Rig() : m_dir(link()) {}
    QString link() const { return m_links.path() + "/controller"; }

    void add_tasks(const QString& day, int count) { ::add_tasks(m_schedule, day, count); }
    void start(const QStringList& args) {
        m_process.start(m_dir.program(), m_dir.arguments(m_schedule, args));
        if (!m_process.waitForStarted(10000))
            qFatal("cannot start the program");
    }
    // Another command on the same schedule and program directory, run to its end.
    Run run(const QStringList& args) const { return run_program(m_dir.program(), m_dir.arguments(m_schedule, args)); }
    Run finish() {
        if (!m_process.waitForFinished(90000))
            qFatal("the program did not finish");
        Run r;
        r.code = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        r.out = QString::fromUtf8(m_process.readAllStandardOutput());
        r.err = QString::fromUtf8(m_process.readAllStandardError());
        return r;
    }

private:
    QTemporaryDir m_links;
    ProgramDir m_dir;
    Schedule m_schedule;
    QProcess m_process;
};

// Controllers on COM1, COM2, ... as the rows name them: "ready" (acknowledging every frame),
// "silent", or "missing" (a device path where nothing is).
class Controllers {
public:
    explicit Controllers(const QStringList& kinds) {
        for (int i = 0; i < kinds.size(); ++i) {
            const QString link = m_links.path() + "/controller" + QString::number(i + 1);
            m_devices << link;
            if (kinds[i] == "missing")
                m_sims.push_back(nullptr);
            else
                m_sims.push_back(std::make_unique<Controller>(
                    link.toStdString(), kinds[i] == "silent" ? QStringList{"--mode", "silent"} : QStringList{}));
        }
    }
    bool started() const {
        return std::all_of(m_sims.begin(), m_sims.end(), [](const auto& c) { return !c || c->started(); });
    }
    const QStringList& devices() const { return m_devices; }
    Controller& at(int i) { return *m_sims.at(static_cast<std::size_t>(i)); }

private:
    QTemporaryDir m_links;
    QStringList m_devices;
    std::vector<std::unique_ptr<Controller>> m_sims;
};

// When a controller received the first or the last frame of that name (ms since it started).
long long frame_ms(Controller& c, const std::string& name, bool last) {
    long long ms = -1;
    for (const auto& f : c.frames())
        if (f.name == name && (last || ms < 0))
            ms = f.ms;
    return ms;
}

} // namespace

class TestCliUpload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controller_that_goes_silent_fails_the_upload() {
        Rig rig;
        rig.add_tasks("MON", 2);
        rig.add_tasks("TUE", 2);
        // Answers Monday's busy query, then nothing: Tuesday is short enough to end before four
        // unanswered polls could time the line out.
        Controller controller(rig.link().toStdString(), {"--busy-answers", "1"});
        QVERIFY(controller.started());
        rig.start({"upload", "--port", "COM1", "MON", "TUE", "--force"});
        const Run r = rig.finish();
        QCOMPARE(r.out, QString("Download failed, please re-download!\n"));
        QCOMPARE(r.code, 1);
        // Monday was closed with its end of day; Tuesday's tasks went out, then the disconnect
        // command and no end of day.
        QTRY_VERIFY(controller.count("disconnect") == 1);
        QStringList names;
        for (const auto& f : controller.frames())
            if (f.name != "idle")
                names << QString::fromStdString(f.name);
        QCOMPARE(names.join(", "), QString("busy query, day header, task, task, end of day, "
                                           "busy query, day header, task, task, disconnect"));
        // The record says what the controller holds: Monday, which went through whole, and not
        // Tuesday, so that the next upload of what is due sends Tuesday alone.
        const QStringList status = rig.run({"status"}).out.split('\n');
        QVERIFY2(status.filter(QRegularExpression("^MONDAY\t.*\tunchanged$")).size() == 1,
                 qPrintable(status.join('\n')));
        QVERIFY2(status.filter(QRegularExpression("^TUESDAY\t.*\tnever uploaded to this device$")).size() == 1,
                 qPrintable(status.join('\n')));
    }

    void device_that_vanishes_is_a_lost_line() {
        Rig rig;
        rig.add_tasks("WED", 30);
        auto controller = std::make_unique<Controller>(rig.link().toStdString(), QStringList{"--answer-all"});
        QVERIFY(controller->started());
        rig.start({"upload", "--port", "COM1", "WED", "--force"});
        QTRY_VERIFY_WITH_TIMEOUT(controller->count("task") >= 3, 30000);
        controller->kill(); // the adapter is unplugged
        const Run r = rig.finish();
        QCOMPARE(r.out, QString("Download failed, please re-download!\n"));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("the line to the controller was lost; check the cable and the adapter, then run the "
                                "upload again"),
                 qPrintable(r.err));
        // At most the task on its way when the device went: no message for every remaining task.
        QVERIFY2(r.err.count("a frame of the day could not be written to the port") <= 2, qPrintable(r.err));
    }

    // A day counts only when the controller answered its own busy query and every frame of the
    // day went out; anything else is a failed upload, however the line came to fail.
    void day_counts_only_when_received_whole_data() {
        QTest::addColumn<QStringList>("controller");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("last_frame"); // the last frame the controller received
        // Answers idle commands a little late and busy queries never: the answer to an idle
        // command sent before the session still waits in the driver when the busy query goes.
        QTest::newRow("busy query ignored, idle answered late")
            << QStringList{"--ignore-busy", "--reply-delay", "5"} << 2 << "task";
        // The adapter is pulled right after the last task, or right after the busy reply of a day
        // with no tasks: the end of day or the day header cannot be written.
        QTest::newRow("gone after the last task")
            << QStringList{"--answer-all", "--vanish-after", "task:2"} << 2 << "task";
        QTest::newRow("gone after the busy reply of an empty day")
            << QStringList{"--vanish-after", "busy:1"} << 0 << "busy query";
    }
    void day_counts_only_when_received_whole() {
        QFETCH(QStringList, controller);
        QFETCH(int, tasks);
        QFETCH(QString, last_frame);
        Rig rig;
        rig.add_tasks("MON", tasks);
        Controller sim(rig.link().toStdString(), controller);
        QVERIFY(sim.started());
        rig.start({"upload", "--port", "COM1", "MON", "--force"});
        const Run r = rig.finish();
        QCOMPARE(r.out, QString("Download failed, please re-download!\n"));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.count("a frame of the day could not be written to the port") <= 1, qPrintable(r.err));
        QStringList names;
        for (const auto& f : sim.frames())
            if (f.name != "idle")
                names << QString::fromStdString(f.name);
        QVERIFY2(!names.contains("end of day") && names.filter("busy query").size() == 1, qPrintable(names.join(", ")));
        if (last_frame != "task")
            QCOMPARE(names.last(), last_frame);
    }

    // probe wakes and polls the controller as an upload does and needs no schedule database.
    void probe_data() {
        QTest::addColumn<QString>("kind"); // of the controller on COM1
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text"); // standard output for 0, standard error otherwise
        QTest::newRow("ready") << "ready"
                               << "com1" << 0 << "COM1 (DEVICE): ready\n";
        QTest::newRow("silent") << "silent"
                                << "COM1" << 3 << "the controller on COM1 did not become ready within 1.5 seconds";
        QTest::newRow("no device") << "missing"
                                   << "COM1" << 1 << "vestomark-cli: cannot open COM1 (";
        QTest::newRow("device path") << "missing"
                                     << "/nonexistent/ttyUSB9" << 1
                                     << "vestomark-cli: cannot open /nonexistent/ttyUSB9";
    }
    void probe() {
        QFETCH(QString, kind);
        QFETCH(QString, port);
        QFETCH(int, code);
        QFETCH(QString, text);
        Controllers controllers({kind});
        QVERIFY(controllers.started());
        const ProgramDir program(controllers.devices());
        // Unanswered, the link polls once a second: a ready controller may need a second poll.
        const QString wait = kind == "ready" ? "10" : "1.5";
        const Run r = run_program(program.program(), {"probe", "--port", port, "--wait", wait});
        QCOMPARE(r.code, code);
        text.replace("DEVICE", controllers.devices().front());
        if (code == 0)
            QCOMPARE(r.out, text);
        else
            QVERIFY2(r.err.contains(text) && r.out.isEmpty(), qPrintable(r.out + r.err));
        if (code == 1)
            QVERIFY2(r.err.contains("Can not open the currently selected port!"), qPrintable(r.err));
        if (kind != "missing") {
            // Woken with idle commands, and nothing else sent.
            Controller& c = controllers.at(0);
            QVERIFY(c.count("idle") > 0);
            QCOMPARE(c.count("idle"), static_cast<int>(c.frames().size()));
        }
    }

    // Two controllers take the same week side by side, each exactly what frames lists.
    void upload_to_two_controllers() {
        Controllers controllers({"ready", "ready"});
        QVERIFY(controllers.started());
        const ProgramDir program(controllers.devices());
        const Schedule s;
        for (const char* day : {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"})
            add_tasks(s, day, 2);
        const Run r = program.cli(s, {"upload", "--port", "COM1", "--port", "com2", "--all"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("COM1: Upload Completed!\nCOM2: Upload Completed!\n"));
        for (const QString& line : lines(r.err))
            QVERIFY2(line.startsWith("COM1: ") || line.startsWith("COM2: "), qPrintable(line));
        QVERIFY2(r.err.contains("COM2: Sunday's task is to download..."), qPrintable(r.err));

        const QStringList expected = lines(s.ok({"frames", "--all"}));
        for (int i : {0, 1})
            QCOMPARE(session_frames(controllers.at(i)).mid(0, expected.size()), expected);
        // Side by side, not one after the other: each controller's week began seconds before the
        // other's ended (the simulators started within a moment of each other).
        Controller& a = controllers.at(0);
        Controller& b = controllers.at(1);
        QVERIFY(frame_ms(b, "busy query", false) < frame_ms(a, "end of day", true) - 2000);
        QVERIFY(frame_ms(a, "busy query", false) < frame_ms(b, "end of day", true) - 2000);

        // Each session appended its own whole entry to the one record, for its own device.
        const QStringList history = lines(program.cli(s, {"history"}).out);
        for (const QString& device : controllers.devices())
            QCOMPARE(history.filter(device).filter("Upload Completed!").size(), 1);
    }

    // A controller that does not answer, or a port that cannot be opened, leaves the others to
    // complete without waiting for it; the exit code is the worst: 1 before 3.
    void upload_with_a_port_that_fails_data() {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::newRow("silent") << QStringList{"ready", "silent"} << 3 << "COM1: Upload Completed!\nCOM2: not ready\n";
        QTest::newRow("missing") << QStringList{"ready", "missing"} << 1
                                 << "COM1: Upload Completed!\nCOM2: cannot be opened\n";
        QTest::newRow("silent and missing") << QStringList{"ready", "silent", "missing"} << 1
                                            << "COM1: Upload Completed!\nCOM2: not ready\nCOM3: cannot be opened\n";
    }
    void upload_with_a_port_that_fails() {
        QFETCH(QStringList, kinds);
        QFETCH(int, code);
        QFETCH(QString, out);
        Controllers controllers(kinds);
        QVERIFY(controllers.started());
        const ProgramDir program(controllers.devices());
        const Schedule s;
        add_tasks(s, "MON", 2);
        // Long enough for the ready controller's second poll on a busy machine.
        QStringList args{"upload", "MON", "--wait", "6"};
        for (int i = 1; i <= kinds.size(); ++i)
            args << "--port" << QString("COM%1").arg(i);
        const Run r = program.cli(s, args);
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, out);
        // A port that cannot be opened says why, each line under its port.
        if (const int missing = kinds.indexOf("missing"); missing >= 0) {
            const QString port = QString("COM%1: ").arg(missing + 1);
            const QString device = controllers.devices()[missing];
            QVERIFY2(r.err.contains(port + "Can not open the currently selected port!\n" + port + "Device: " + device +
                                    "\n" + port + "Nothing is plugged in at " + device + "."),
                     qPrintable(r.err));
        }
        QVERIFY2(r.err.contains("vestomark-cli: the controller on COM2 did not become ready within 6 seconds") ==
                     (kinds[1] == "silent"),
                 qPrintable(r.err));
        Controller& first = controllers.at(0);
        const QStringList expected = lines(s.ok({"frames", "MON"}));
        QCOMPARE(session_frames(first).mid(0, expected.size()), expected);
        // Its session began as soon as it answered, well within the wait for the others.
        QVERIFY(frame_ms(first, "busy query", false) - frame_ms(first, "idle", false) < 4500);
    }

    // The logging categories are quiet unless QT_LOGGING_RULES turns them on, one by one or all.
    void logging_categories_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("upload");
        QTest::newRow("default") << QString() << false << false;
        QTest::newRow("the link's") << "vestomark.link.debug=true" << true << false;
        QTest::newRow("all") << "vestomark.*.debug=true" << true << true;
    }
    void logging_categories() {
        QFETCH(QString, rules);
        QFETCH(bool, link);
        QFETCH(bool, upload);
        Controllers controllers({"ready"});
        QVERIFY(controllers.started());
        const ProgramDir program(controllers.devices());
        const Schedule s;
        add_tasks(s, "MON", 1);
        if (rules.isEmpty())
            qunsetenv("QT_LOGGING_RULES");
        else
            qputenv("QT_LOGGING_RULES", rules.toUtf8());
        const Run r = program.cli(s, {"upload", "--port", "COM1", "MON"});
        qunsetenv("QT_LOGGING_RULES");
        QCOMPARE(r.code, 0);
        // Every frame with its outcome, the idle command among them; the session's ending.
        QCOMPARE(r.err.contains("vestomark.link: wrote fe 03 09 10 24 3e - completed at once"), link);
        QCOMPARE(r.err.contains("vestomark.link: opened and locked COM1 at " + controllers.devices().front()), link);
        QCOMPARE(r.err.contains("vestomark.upload: session ended: Upload Completed!"), upload);
        QCOMPARE(r.err.contains("vestomark.store: opened the schedule"), upload);
        QCOMPARE(r.err.contains("vestomark."), link || upload);
    }
};

QTEST_GUILESS_MAIN(TestCliUpload)
#include "test_cli_upload.moc"
