// vestomark-cli upload against the controller simulator when the controller stops answering or
// its device goes away in the middle of an upload: the outcome on standard output is the
// session's own ending, and the session ends the way the line's state calls for.

#include "CliRun.h"
#include "LinkTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A schedule, and the program directory whose COM1 is the simulator's link, with the program
// running in the background so that the test can pull the plug meanwhile.
class Rig {
public:
    Rig() : m_dir(link()) {}
    QString link() const { return m_links.path() + "/controller"; }

    void add_tasks(const QString& day, int count) {
        for (int i = 0; i < count; ++i)
            m_schedule.ok({"add", day, "--time", QString("08:%1:00").arg(i, 2, 10, QChar('0')), "--media", "MP3"});
    }
    void start(const QStringList& args) {
        m_process.start(m_dir.program(), m_dir.arguments(m_schedule, args));
        if (!m_process.waitForStarted(10000))
            qFatal("cannot start the program");
    }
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
        QVERIFY2(r.err.contains("Connection has been disconnected, please check the line connection and then "
                                "re-download!"),
                 qPrintable(r.err));
        // At most the task on its way when the device went: no message for every remaining task.
        QVERIFY2(r.err.count("The instruction is not sent successfully") <= 2, qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliUpload)
#include "test_cli_upload.moc"
