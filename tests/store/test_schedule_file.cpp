// The schedule's file on disk among other programs: nothing left beside it after a commit or a
// killed program, logs that belong to another file refused, and a file this user cannot write.

#include "StoreProbes.h"
#include "TestDb.h"
#include "store/DatabaseError.h"
#include "store/ScheduleDatabase.h"
#include "store/Statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sqlite3.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestScheduleFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A committed edit survives the program's being killed at once after it, in the file alone:
    // nothing is left beside it. So a backup put back by hand afterwards is what opens next, as it
    // was, and nothing of the killed program's reaches it.
    void committedEditSurvivesKill() {
        TestDb t;
        const std::string backup = t.dir() + "/backup.mdb";
        QVERIFY(QFile::copy(QString::fromStdString(t.path()), QString::fromStdString(backup)));
        QVERIFY(killed_once_ready([&] {
            ScheduleDatabase db(kTestPassword);
            db.connect(t.path());
            Transaction tx(db);
            add_task(db, "0x02,", "1", "07:00:00", "kept");
            tx.commit();
        }));
        QCOMPARE(logs_beside(t.path()), QStringList());
        {
            ScheduleDatabase db(kTestPassword);
            db.connect(t.path());
            QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x02,")}, "remark"),
                     std::vector<std::string>{"kept"});
        }

        QVERIFY(QFile::remove(QString::fromStdString(t.path())));
        QVERIFY(QFile::copy(QString::fromStdString(backup), QString::fromStdString(t.path())));
        const QByteArray put_back = file_bytes(t.path());
        {
            ScheduleDatabase db(kTestPassword);
            db.connect(t.path());
            QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x02,")}, "remark").size(), std::size_t(0));
            QCOMPARE(db.count("PRAGMA integrity_check"), 0); // "ok" reads as 0
        }
        QCOMPARE(file_bytes(t.path()), put_back);
    }

    // While connections stay open, the file alone holds every commit: copied without anything
    // beside it, it opens with them all.
    void fileAloneIsCompleteAfterEveryCommit() {
        TestDb t;
        QDir elsewhere(QString::fromStdString(t.dir()));
        QVERIFY(elsewhere.mkdir("elsewhere"));
        const std::string copy = t.dir() + "/elsewhere/copy.mdb";
        ScheduleDatabase reader(kTestPassword), db(kTestPassword);
        reader.connect(t.path());
        db.connect(t.path());
        std::vector<std::string> remarks;
        for (const char* remark : {"first", "second"}) {
            add_task(db, "0x04,", std::to_string(remarks.size() + 1), "07:00:00", remark);
            remarks.push_back(remark);
            QCOMPARE(logs_beside(t.path()), QStringList());
            QFile::remove(QString::fromStdString(copy));
            QVERIFY(QFile::copy(QString::fromStdString(t.path()), QString::fromStdString(copy)));
            ScheduleDatabase c(kTestPassword);
            c.connect(copy);
            QCOMPARE(column(c, sql::kDayTasksByStep, {std::string("0x04,")}, "remark"), remarks);
        }
    }

    // A write-ahead log found beside the file (this program keeps none) may be another file's, or
    // a killed program's from before the file was put back: it is never applied, and the file
    // and the log stay as they are.
    void logOfAnotherFileIsRefused() {
        TestDb t, other;
        const std::string other_log = other.path() + "-wal";
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(other.path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_key(raw, kTestPassword, 3), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, "PRAGMA journal_mode = WAL; DELETE FROM SendMessageTable; DELETE FROM MusicTable",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(QFileInfo(QString::fromStdString(other_log)).size() > 0);
        QVERIFY(QFile::copy(QString::fromStdString(other_log), QString::fromStdString(t.path() + "-wal")));
        sqlite3_close(raw);
        const QByteArray before = file_bytes(t.path());
        const QByteArray log_before = file_bytes(t.path() + "-wal");

        ScheduleDatabase db(kTestPassword);
        try {
            db.connect(t.path());
            QFAIL("a foreign log was accepted");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.fault(), DatabaseFault::ForeignLog);
            QVERIFY2(QString(e.what()).contains("VureVevuDAR.mdb-wal"), e.what());
        }
        QVERIFY(!db.connected());
        QCOMPARE(file_bytes(t.path()), before);
        QCOMPARE(file_bytes(t.path() + "-wal"), log_before);
    }

    // A program killed in the middle of a large change leaves a hot rollback journal, which the next
    // reader plays back: onto its own file that restores the content from before. Onto another
    // schedule put in the file's place meanwhile it would write the old file's pages: refused.
    void hotJournalMeetsOnlyItsOwnFile_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("its own file") << false;
        QTest::newRow("another schedule put in its place") << true;
    }
    void hotJournalMeetsOnlyItsOwnFile() {
        QFETCH(bool, replaced);
        TestDb t, other;
        {
            ScheduleDatabase o(kTestPassword);
            o.connect(other.path());
            add_task(o, "0x05,", "1", "06:00:00", "other");
        }
        QVERIFY(killed_once_ready([&] {
            // Left open when the child is killed: never ended, so never rolled back.
            auto* db = new ScheduleDatabase(kTestPassword);
            db->connect(t.path());
            // A small cache writes changed pages into the file before the commit.
            exec_plain(db->handle(), "PRAGMA cache_size = 4");
            new Transaction(*db);
            for (int i = 0; i < 400; ++i)
                add_task(*db, "0x01,", std::to_string(i + 1), "07:00:00", std::string(200, 'r'));
        }));
        QVERIFY(QFileInfo(QString::fromStdString(t.path() + "-journal")).size() > 0);

        if (replaced) {
            QVERIFY(QFile::remove(QString::fromStdString(t.path())));
            QVERIFY(QFile::copy(QString::fromStdString(other.path()), QString::fromStdString(t.path())));
            const QByteArray before = file_bytes(t.path());
            ScheduleDatabase db(kTestPassword);
            try {
                db.connect(t.path());
                QFAIL("another file's journal was played back");
            } catch (const DatabaseError& e) {
                QCOMPARE(e.fault(), DatabaseFault::ForeignLog);
            }
            QCOMPARE(file_bytes(t.path()), before);
            return;
        }
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x01,")}, "remark").size(), std::size_t(0));
        QCOMPARE(select_integrity(db), std::string("ok"));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(t.path() + "-journal")) ||
                QFileInfo(QString::fromStdString(t.path() + "-journal")).size() == 0);
    }

    // A schedule this user cannot write (the file read-only, or its folder) opens for reading every
    // time, refuses a change as read-only, and leaves nothing beside it that would block the next
    // open. Run as a user without write access: root writes everything, so a child drops to nobody.
    void readOnlyScheduleOpensEveryTime_data() {
        QTest::addColumn<bool>("file_read_only");
        QTest::addColumn<bool>("folder_read_only");
        QTest::newRow("read-only file") << true << false;
        QTest::newRow("read-only folder") << false << true;
        QTest::newRow("both") << true << true;
    }
    void readOnlyScheduleOpensEveryTime() {
        QFETCH(bool, file_read_only);
        QFETCH(bool, folder_read_only);
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() == 0 && !nobody)
            QSKIP("running as root without a user 'nobody' to drop to: no user here lacks write access");
        const uid_t uid = ::geteuid() == 0 ? nobody->pw_uid : ::geteuid();
        const gid_t gid = ::geteuid() == 0 ? nobody->pw_gid : ::getegid();
        TestDb t;
        {
            ScheduleDatabase db(kTestPassword);
            db.connect(t.path());
            add_task(db, "0x01,", "1", "07:00:00", "shown");
        }
        char folder_template[] = "/tmp/vm-read-only-XXXXXX";
        QVERIFY(::mkdtemp(folder_template));
        const std::string folder = folder_template;
        const std::string path = folder + "/VureVevuDAR.mdb";
        QVERIFY(QFile::copy(QString::fromStdString(t.path()), QString::fromStdString(path)));
        QCOMPARE(::chown(path.c_str(), uid, gid), 0);
        QCOMPARE(::chmod(path.c_str(), file_read_only ? 0444 : 0644), 0);
        QCOMPARE(::chown(folder.c_str(), folder_read_only ? ::geteuid() : uid, gid), 0);
        QCOMPARE(::chmod(folder.c_str(), folder_read_only ? 0555 : 0755), 0);
        const QByteArray before = file_bytes(path);

        // The child's answer: 0, or the number of the check that failed.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
                ::_exit(99);
            for (int round = 0; round < 3; ++round) {
                try {
                    ScheduleDatabase db(kTestPassword);
                    db.connect(path);
                    if (!db.read_only())
                        ::_exit(10 + round);
                    if (column(db, sql::kDayTasksByStep, {std::string("0x01,")}, "remark") !=
                        std::vector<std::string>{"shown"})
                        ::_exit(20 + round);
                    try {
                        Transaction tx(db);
                        ::_exit(30 + round);
                    } catch (const DatabaseError& e) {
                        if (e.fault() != DatabaseFault::ReadOnly)
                            ::_exit(40 + round);
                    }
                } catch (const DatabaseError&) {
                    ::_exit(50 + round);
                }
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 99)
            QSKIP("cannot drop the privileges of root here");
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(logs_beside(path), QStringList());
        QCOMPARE(file_bytes(path), before);
        QCOMPARE(::chmod(folder.c_str(), 0700), 0);
        QVERIFY(QDir(QString::fromStdString(folder)).removeRecursively());
    }
};

QTEST_GUILESS_MAIN(TestScheduleFile)
#include "test_schedule_file.moc"
