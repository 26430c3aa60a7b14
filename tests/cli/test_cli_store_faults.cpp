// What the command line says when the schedule cannot be used or a change cannot be stored: the
// window's fixed text where it has one, then the cause a user can act on. And the files it must
// never take for something else: the schedule as an export's target, a FIFO as the upload record.

#include "CliRun.h"
#include "SqlProbe.h"
#include "TestDb.h"
#include "store/ScheduleDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Run cli_on(const std::string& db, QStringList args) {
    args.prepend(qs(db));
    args.prepend("--db");
    return run_program(VESTOMARK_CLI, args);
}

QByteArray hash_of(const std::string& path) {
    QFile f(qs(path));
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

const QStringList kAdd{"add", "MON", "--time", "08:00:00", "--media", "CD"};

} // namespace

class TestCliStoreFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_why_the_schedule_cannot_be_used_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        const QString other = "not a schedule file (or another password)";
        QTest::newRow("missing") << "missing"
                                 << "no such file or folder";
        QTest::newRow("directory") << "directory" << other;
        QTest::newRow("FIFO") << "fifo" << other;
        QTest::newRow("another kind of file") << "garbage" << other;
        QTest::newRow("a log left beside it")
            << "log"
            << "a log file that another program or an earlier run left lies beside it";
    }
    void names_why_the_schedule_cannot_be_used() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/VureVevuDAR.mdb";
        if (kind == "directory")
            QVERIFY(QDir().mkdir(qs(path)));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        else if (kind == "garbage" || kind == "log") {
            QFile f(qs(kind == "log" ? path + "-wal" : path));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'z'));
        }
        if (kind == "log") {
            const TestDb db;
            QVERIFY(QFile::copy(qs(db.path()), qs(path)));
        }
        const Run r = cli_on(path, {"tasks", "MON"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, "vestomark-cli: cannot use the schedule database " + qs(path) + ": " + cause + "\n");
    }

    // Another program holding the schedule for writing makes every change wait the five seconds,
    // then fail with the window's text and the cause; nothing changes.
    void names_another_program_that_holds_the_schedule_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message"); // the window's text, where it has one
        QTest::newRow("add") << kAdd << "The task could not be saved, please try again!\n";
        QTest::newRow("modify") << QStringList{"modify", "MON", "1", "--time", "09:00:00"}
                                << "The task could not be saved, please try again!\n";
        QTest::newRow("delete")
            << QStringList{"delete", "MON", "1"}
            << "the items can not be deleted successfully,please try again!\nNothing was deleted.\n";
        QTest::newRow("copy") << QStringList{"copy", "MON", "TUE"} << QString();
        QTest::newRow("import") << QStringList{"import", "WEEK"} << "Nothing was imported.\n";
    }
    void names_another_program_that_holds_the_schedule() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Schedule s;
        s.ok(kAdd);
        QTemporaryDir dir;
        const QString week = dir.path() + "/week.json";
        {
            QFile f(week);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(s.ok({"export", "-"}).toUtf8());
        }
        args.replaceInStrings("WEEK", week);
        ScheduleDatabase other(kTestPassword);
        other.connect(s.path());
        exec_sql(other, "BEGIN IMMEDIATE");
        const std::string before = s.snapshot();

        const Run r = s.cli(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        QVERIFY2(r.err.contains(qs(s.path()) + ": another program holds the schedule (waited 5 s)"), qPrintable(r.err));
        exec_sql(other, "ROLLBACK");
        QCOMPARE(s.snapshot(), before);
    }

    // A full disk: reading goes on, a change says the disk is full, and the file stays as it was.
    // The disk is a small tmpfs of its own, which needs the right to mount one.
    void names_a_full_disk() {
        QTemporaryDir dir;
        const QByteArray disk = QFile::encodeName(dir.path() + "/disk");
        QVERIFY(QDir().mkdir(dir.path() + "/disk"));
        if (::mount("vestomark-test", disk.constData(), "tmpfs", 0, "size=512k") != 0)
            QSKIP("cannot mount a small tmpfs here (needs root in a namespace that allows it)");
        const auto unmount = qScopeGuard([&] { ::umount(disk.constData()); });
        const std::string path = disk.toStdString() + "/VureVevuDAR.mdb";
        {
            const Schedule s;
            s.ok(kAdd);
            QVERIFY(QFile::copy(qs(s.path()), qs(path)));
        }
        {
            QFile filler(QString::fromLocal8Bit(disk) + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        const QByteArray before = hash_of(path);
        QCOMPARE(cli_on(path, {"tasks", "MON"}).code, 0);
        for (const QStringList& change : {kAdd, QStringList{"delete", "MON", "1"}}) {
            const Run r = cli_on(path, change);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(qs(path) + ": the disk is full"), qPrintable(r.err));
            QCOMPARE(hash_of(path), before);
        }
        QCOMPARE(cli_on(path, {"tasks", "MON"}).code, 0);
    }

    // Compared by identity, as SAVE compares: any name of the schedule's own file is refused.
    void export_onto_the_schedule_itself_is_refused_data() {
        QTest::addColumn<QString>("name"); // how the export names the schedule's file
        QTest::newRow("its path") << "path";
        QTest::newRow("a dot segment") << "dot";
        QTest::newRow("a symbolic link") << "link";
        QTest::newRow("a hard link") << "hard link";
    }
    void export_onto_the_schedule_itself_is_refused() {
        QFETCH(QString, name);
        const Schedule s;
        s.ok(kAdd);
        const QString dir = QFileInfo(qs(s.path())).absolutePath();
        QString target = qs(s.path());
        if (name == "dot")
            target = dir + "/./VureVevuDAR.mdb";
        else if (name == "link") {
            target = dir + "/link.mdb";
            QVERIFY(QFile::link(qs(s.path()), target));
        } else if (name == "hard link") {
            target = dir + "/hard.mdb";
            QCOMPARE(::link(s.path().c_str(), QFile::encodeName(target).constData()), 0);
        }
        const QByteArray before = s.file_hash();
        const Run r = s.cli({"export", target});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, "vestomark-cli: cannot write " + target +
                            ": it is the schedule database itself; nothing was written\n");
        QCOMPARE(s.file_hash(), before);
        QCOMPARE(lines(s.ok({"tasks", "MON"})).size(), 2);
    }

    // A FIFO in the upload record's place would make every reader wait for a writer for good: it
    // is refused as not a regular file, at once.
    void upload_record_that_is_not_a_regular_file() {
        const Schedule s;
        ProgramDir dir("/dev/null");
        QCOMPARE(::mkfifo(QFile::encodeName(dir.path("upload-record.jsonl")).constData(), 0600), 0);
        for (const QStringList& command : {QStringList{"history"}, QStringList{"status"}}) {
            const Run r = dir.cli(s, command);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains("upload-record.jsonl: cannot read: not a regular file"), qPrintable(r.err));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliStoreFaults)
#include "test_cli_store_faults.moc"
