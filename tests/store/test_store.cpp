#include "StoreProbes.h"
#include "TestDb.h"
#include "store/ScheduleDatabase.h"
#include "store/Schema.h"
#include "store/Statements.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// What a database is on disk while it is open: the file and its write-ahead log.
QByteArray stored_bytes(const std::string& path) {
    // A commit may change just the log and leave the main file alone. Comparing the file by itself
    // would miss it.
    return file_bytes(path) + file_bytes(path + "-wal");
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectFailsLikeAMissingFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("wrong password") << "password";
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("empty file") << "empty";
    }
    void connectFailsLikeAMissingFile() {
        QFETCH(QString, kind);
        TestDb t;
        // Path and password start out right, and each kind spoils just one of them, so the failure
        // can have no other cause.
        std::string path = t.path();
        std::string password = kTestPassword;
        if (kind == "missing")
            path = t.dir() + "/nothing.mdb";
        if (kind == "password")
            password = "737";
        // SQLite accepts a file of zero bytes as a new, empty database, so for "empty" connect has
        // to notice more than whether the file opens. The QFile closes at the end of this block,
        // which writes its bytes out before connect reads them.
        if (kind == "garbage" || kind == "empty") {
            path = t.dir() + "/other.mdb";
            QFile f(QString::fromStdString(path));
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "garbage")
                f.write(QByteArray(4096, 'x'));
        }
        ScheduleDatabase db(password);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.connect(path));
        // A failed connect must not leave the object half open.
        QVERIFY(!db.connected());
        if (kind == "missing")
            QVERIFY(!QFile::exists(QString::fromStdString(path))); // connect never creates a file
    }

    void fileIsEncrypted() {
        TestDb t;
        const QByteArray head = file_bytes(t.path()).left(16);
        // Checked first, because a file that could not be read would give no bytes and pass the
        // comparison below.
        QCOMPARE(head.size(), 16);
        // A plain SQLite file starts with these 16 bytes. The length is given so that the closing
        // NUL counts too.
        QVERIFY(head != QByteArray("SQLite format 3\0", 16));
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        QVERIFY(db.connected());
    }

    void newDatabaseContent() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        Statement rs = db.select(sql::kDayRow, {std::string("0x03,")});
        QVERIFY(rs.step());
        QCOMPARE(rs.text("AllSteps"), std::string("0x00,"));
        QCOMPARE(rs.text("Control"), std::string("0x0a,"));
        QCOMPARE(column(db, sql::kOfferedMedia, {}, "Media"),
                 (std::vector<std::string>{"close", "CD", "Tune", "MP3", "AUX"}));
        QCOMPARE(column(db, sql::kModesForMedia, {std::string("Tune")}, "modeHex"),
                 (std::vector<std::string>{"0x05,", "0x06,"}));
        QCOMPARE(column(db, sql::kOneZone, {std::string("3")}, "Open"), std::vector<std::string>{"0x04,"});
        QCOMPARE(column(db, sql::kOneZone, {std::string("9")}, "Open"), std::vector<std::string>{"0x01,"});
        QCOMPARE(column(db, sql::kOneZone, {std::string("17")}, "Open"), std::vector<std::string>{"0x01,"});
        QCOMPARE(column(db, sql::kOneTrack, {std::string("12")}, "MusicHex"), std::vector<std::string>{"0x0c,"});
        QCOMPARE(column(db, sql::kTracksByFlag, {std::string("true")}, "MusicID").size(), std::size_t(255));
        QVERIFY(is_schedule_database(t.path(), kTestPassword));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, create_schedule_database(t.path(), kTestPassword));
    }

    void namesAndTextsIgnoreCase() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        long long key = 0;
        {
            Statement rs = db.select(sql::kDayRow, {std::string("0x02,")});
            QVERIFY(rs.step());
            QCOMPARE(rs.text("Allsteps"), std::string("0x00,"));
            key = rs.key();
        }
        QCOMPARE(db.execute(sql::kWriteStepCount, {std::string("0x05,"), key}), 1);
        QCOMPARE(column(db, sql::kDayRow, {std::string("0x02,")}, "AllSteps"), std::vector<std::string>{"0x05,"});
        // "Close" finds "close"; a day code in capitals finds the day.
        QCOMPARE(column(db, sql::kOneMedia, {std::string("Close")}, "MediaHex"), std::vector<std::string>{"0x01,"});
        QCOMPARE(column(db, sql::kDayRow, {std::string("0X02,")}, "AllSteps"), std::vector<std::string>{"0x05,"});
    }

    void stepNumbersSortAsNumbers() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        for (int s : {10, 2, 9, 1})
            add_task(db, "0x01,", std::to_string(s), "08:00:00");
        QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x01,")}, "steptitle"),
                 (std::vector<std::string>{"1", "2", "9", "10"}));
        // A step number bound as a number finds the row stored from text.
        QCOMPARE(column(db, sql::kOneTask, {std::string("0x01,"), 10LL}, "steptitle"), std::vector<std::string>{"10"});
        // Unordered queries keep the stored order, and so do ties.
        for (const char* r : {"b", "a", "c"})
            add_task(db, "0x02,", "1", "07:00:00", r);
        std::vector<long long> by_time, stored;
        for (Statement r = db.select(sql::kDayStepsByTime, {std::string("0x02,")}); r.step();)
            by_time.push_back(r.key());
        for (Statement r = db.select(sql::kDayTasksByStep, {std::string("0x02,")}); r.step();)
            stored.push_back(r.key());
        QCOMPARE(by_time.size(), std::size_t(3));
        QVERIFY(std::is_sorted(by_time.begin(), by_time.end()));
        QCOMPARE(by_time, stored);
    }

    void nullFailsEmptyReads() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        // steptitle left NULL, as a new task is before its renumbering
        const std::string none;
        db.execute(sql::kNewTask, {none, none, none, std::string("0x04,"), none, none, nullptr, none, none, none, none,
                                   none, none, none, none, none, none});
        Statement r2 = db.select(sql::kDayTasksByStep, {std::string("0x04,")});
        QVERIFY(r2.step());
        QCOMPARE(r2.text("remark"), std::string());
        QVERIFY(r2.is_null("steptitle"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, r2.text("steptitle"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, r2.text("nosuchfield"));
        QCOMPARE(r2.find_field("nosuchfield"), -1);
        // A query that selects nothing is at its end at once and cannot be read.
        Statement r3 = db.select(sql::kDayRow, {std::string("0x09,")});
        QVERIFY(!r3.step());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, r3.text("AllSteps"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, r3.key());
        // A write to a row that is not there changes nothing; one with a value missing is refused.
        QCOMPARE(db.execute(sql::kWriteStepCount, {std::string("0x01,"), 9999LL}), 0);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.execute(sql::kWriteStepCount, {std::string("0x01,")}));
        // A rejected statement does not spoil the next query of the connection.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.select("SELECT rowid, * FROM NoSuchTable"));
        QCOMPARE(column(db, sql::kDayRow, {std::string("0x01,")}, "week"), std::vector<std::string>{"0x01,"});
    }

    // Statements of one text open at once each read their own rows; the one the connection keeps
    // afterwards starts over with new values.
    void statementsOfOneTextAtOnce() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        add_task(db, "0x01,", "1", "08:00:00", "mon");
        add_task(db, "0x02,", "1", "08:00:00", "tue");
        for (int round = 0; round < 2; ++round) {
            Statement mon = db.select(sql::kDayTasksByStep, {std::string("0x01,")});
            Statement tue = db.select(sql::kDayTasksByStep, {std::string("0x02,")});
            QVERIFY(tue.step());
            QVERIFY(mon.step());
            QCOMPARE(mon.text("remark") + tue.text("remark"), std::string("montue"));
            QVERIFY(!mon.step());
            QVERIFY(!tue.step());
        }
        QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x02,")}, "remark"), std::vector<std::string>{"tue"});
    }

    void valuesAreBoundNeverSpliced() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        add_task(db, "0x01,", "1", "08:00:00", "it's");
        QVERIFY(!db.select(sql::kDayRow, {std::string("x' OR '1'='1")}).step());
        QCOMPARE(db.execute(sql::kDeleteTask, {1LL, std::string("0x01,' OR '1'='1")}), 0);
        QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x01,")}, "remark"), std::vector<std::string>{"it's"});
        QCOMPARE(db.execute(sql::kDeleteTask, {1LL, std::string("0x01,")}), 1);
    }

    void twoConnectionsSeeEachOther() {
        TestDb t;
        ScheduleDatabase a(kTestPassword), b(kTestPassword);
        a.connect(t.path());
        b.connect(t.path());
        add_task(a, "0x05,", "1", "09:00:00", "from a");
        QCOMPARE(column(b, sql::kDayTasksByStep, {std::string("0x05,")}, "remark"), std::vector<std::string>{"from a"});
        QCOMPARE(b.execute("UPDATE OR FAIL SendMessageTable SET remark = ?1 WHERE week = ?2 AND steptitle = ?3",
                           {std::string("from b"), std::string("0x05,"), 1LL}),
                 1);
        QCOMPARE(column(a, sql::kOneTask, {std::string("0x05,"), 1LL}, "remark"), std::vector<std::string>{"from b"});
    }

    void transactionIsWhole() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        {
            Transaction tx(db);
            add_task(db, "0x06,", "1", "10:00:00");
            add_task(db, "0x06,", "2", "11:00:00");
        } // not committed
        QVERIFY(!db.select(sql::kDayTasksByStep, {std::string("0x06,")}).step());
        {
            Transaction tx(db);
            add_task(db, "0x06,", "1", "10:00:00");
            {
                Transaction inner(db);
                add_task(db, "0x06,", "2", "11:00:00");
            }
            tx.commit();
        }
        QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x06,")}, "steptitle"), std::vector<std::string>{"1"});
    }

    // A transaction that is not committed leaves the file's bytes as they were, whatever its
    // savepoints did inside it; one that is committed changes them.
    void rollbackLeavesTheFileAsItWas() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        add_task(db, "0x06,", "1", "09:00:00");
        // Taken after a committed row, so there is existing content that the rollback could
        // damage.
        const QByteArray before = stored_bytes(t.path());
        {
            Transaction tx(db);
            add_task(db, "0x06,", "2", "10:00:00");
            // Has no WHERE and so touches the header of every day, which adds changed rows of a
            // second table to what must be undone.
            db.execute("UPDATE PreSendTable SET AllSteps = ?1", {std::string("0x02,")});
            {
                Transaction released(db);
                add_task(db, "0x06,", "3", "11:00:00");
                // Committing an inner transaction only hands its changes to the outer one. Row 3
                // must still vanish when the outer one is dropped.
                released.commit();
            }
            {
                Transaction rolled_back(db);
                db.execute(sql::kDeleteAllTasks);
            }
        } // not committed
        QCOMPARE(stored_bytes(t.path()), before);
        {
            // The counterpart: a commit does change the compared bytes, so the equality above
            // means something.
            Transaction tx(db);
            add_task(db, "0x06,", "2", "10:00:00");
            tx.commit();
        }
        QVERIFY(stored_bytes(t.path()) != before);
    }

    // Two programs on one file. A transaction waits for the other's write transaction to end, up
    // to five seconds, and then sees what the other committed; past five seconds it fails without
    // having changed anything. Reading does not wait for the other's open write transaction (only
    // a commit being written holds readers back, for its few syncs).
    void transactionsMeetAnotherProgram() {
        TestDb t;
        ScheduleDatabase db(kTestPassword), other(kTestPassword);
        db.connect(t.path());
        other.connect(t.path());
        const auto run = [](ScheduleDatabase& d, const char* statement) {
            QCOMPARE(sqlite3_exec(d.handle(), statement, nullptr, nullptr, nullptr), SQLITE_OK);
        };

        for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN"}) {
            run(other, begin);
            add_task(other, "0x03,", "1", "08:00:00", "other");
            // The read ends while `other` still holds its lock (nothing releases it yet), so it did
            // not wait for it; a read that needed the lock would fail with SQLITE_BUSY instead.
            QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x03,")}, "remark").size(), std::size_t(0));
            QElapsedTimer waited;
            waited.start();
            std::thread releaser([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                sqlite3_exec(other.handle(), "COMMIT", nullptr, nullptr, nullptr);
            });
            {
                Transaction tx(db);
                QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x03,")}, "remark"),
                         std::vector<std::string>{"other"});
                add_task(db, "0x03,", "2", "09:00:00", "mine");
                tx.commit();
            }
            releaser.join();
            QVERIFY2(waited.elapsed() >= 300, qPrintable(QString::number(waited.elapsed())));
            QCOMPARE(column(other, sql::kDayTasksByStep, {std::string("0x03,")}, "remark"),
                     (std::vector<std::string>{"other", "mine"}));
            run(other, "DELETE FROM SendMessageTable");
        }

        run(other, "BEGIN IMMEDIATE");
        QElapsedTimer waited;
        waited.start();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Transaction tx(db));
        QVERIFY2(waited.elapsed() >= 4500, qPrintable(QString::number(waited.elapsed())));
        run(other, "ROLLBACK");
        // The connection goes on as before.
        Transaction tx(db);
        add_task(db, "0x03,", "1", "10:00:00", "after");
        tx.commit();
    }

    void exportCopyIsKeyedAndWhole() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        add_task(db, "0x07,", "1", "12:00:00", "copied");
        const std::string dest = t.dir() + "/copy.mdb";
        QFile f(QString::fromStdString(dest));
        // The target exists already with other content, which the export has to replace. It is
        // closed first, so that no buffered bytes are written into the finished copy.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old content");
        f.close();
        db.export_copy(dest);
        // The export must be encrypted like its source and open with the same password.
        QVERIFY(file_bytes(dest).left(16) != QByteArray("SQLite format 3\0", 16));
        QVERIFY(is_schedule_database(dest, kTestPassword));
        std::string why;
        QVERIFY(!is_schedule_database(dest, "737", &why));
        // The reason is text a user may see or pass on, so it must not quote the password that was
        // tried.
        QVERIFY(why.find("736") == std::string::npos && why.find("737") == std::string::npos);
        ScheduleDatabase copy(kTestPassword);
        copy.connect(dest);
        QCOMPARE(column(copy, sql::kDayTasksByStep, {std::string("0x07,")}, "remark"),
                 std::vector<std::string>{"copied"});
        // A copy into a folder that does not exist fails and leaves nothing behind.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.export_copy(t.dir() + "/no/such/dir/x.mdb"));
        // The source connection is still usable afterwards.
        QCOMPARE(column(db, sql::kDayTasksByStep, {std::string("0x07,")}, "remark"),
                 std::vector<std::string>{"copied"});
    }

    void checkRejectsIncompleteFiles() {
        TestDb t;
        ScheduleDatabase db(kTestPassword);
        db.connect(t.path());
        // One header fewer is enough for a refusal, even though the file still opens and its
        // tables are there.
        db.execute("DELETE FROM PreSendTable WHERE week = ?1", {std::string("0x07,")});
        QVERIFY(!is_schedule_database(t.path(), kTestPassword));
        db.execute("DROP TABLE MusicTable");
        QVERIFY(!is_schedule_database(t.path(), kTestPassword));
        // A path that cannot be a database at all gives false as well, so callers can ask about
        // any path without catching an exception.
        QVERIFY(!is_schedule_database(t.dir(), kTestPassword)); // a folder
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
