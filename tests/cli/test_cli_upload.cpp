// vestomark-cli upload against the controller simulator when the controller stops answering or
// its device goes away in the middle of an upload: the outcome on standard output is the
// session's own ending, and the session ends the way the line's state calls for.

#include "LinkTestSupport.h"
#include "TestDb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// A schedule database beside a program directory whose COM1 is the simulator's link.
class Rig {
public:
    Rig() {
        m_program = m_dir.path() + "/vestomark-cli";
        if (!QFile::copy(VESTOMARK_CLI, m_program))
            qFatal("cannot copy the program");
        QFile ini(m_dir.path() + "/vestomark.ini");
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write vestomark.ini");
        ini.write("[database]\npassword=" + QByteArray(kTestPassword) + "\n[ports]\nCOM1=" + link().toUtf8() + "\n");
    }
    QString link() const { return m_dir.path() + "/controller"; }

    void add_tasks(const QString& day, int count) {
        for (int i = 0; i < count; ++i) {
            const QString time = QString("%1:%2:00").arg(8 + i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'));
            start({"add", day, "--time", time, "--media", "MP3"});
            const Run r = finish();
            if (r.code != 0)
                qFatal("add failed: %s", qPrintable(r.err));
        }
    }
    void start(QStringList args) {
        args.prepend(QString::fromStdString(m_db.path()));
        args.prepend("--db");
        m_process.start(m_program, args);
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
    QTemporaryDir m_dir;
    TestDb m_db;
    QString m_program;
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
        rig.start({"upload", "--port", "COM1", "MON", "TUE"});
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
        rig.start({"upload", "--port", "COM1", "WED"});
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
