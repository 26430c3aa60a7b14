/*
 * Checks the copying behind OPEN and SAVE, and the check at start-up, on real keyed database files
 * in temporary folders. replace_database() brings a chosen file's content into the program's file,
 * and save_database_copy() writes the connected database out to a chosen path; both turn down a
 * path that leads back to the program's own file. Marked tasks tell whose content a file holds,
 * and raw bytes taken before a call show afterwards that a file was left alone. The tests share
 * m_messages alone, which init() empties because verify_one_message() looks for a single message.
 */
#include "Fakes.h"
#include "ScheduleFiles.h"
#include "SqlProbe.h"
#include "TestDb.h"
#include "store/DatabaseFiles.h"
#include "store/Schema.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string str(const QTemporaryDir& d) {
    return d.path().toStdString();
}

// Sorted because directory_iterator promises no order. The list shows whether a copy left a
// journal or a temporary file beside the database.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each pair is a row name and the SQL that makes the object. None of them touches the tables or
// zone rows of a schedule database, so the extra object alone can be the reason for a refusal.
const std::pair<const char*, const char*> kUnknownObjects[] = {
    {"a trigger", "CREATE TRIGGER wipe AFTER UPDATE ON PreSendTable BEGIN DELETE FROM SendMessageTable; END"},
    {"a view", "CREATE VIEW peek AS SELECT * FROM MediaTable"},
    {"a table of its own", "CREATE TABLE notes (t TEXT)"},
};

} // namespace

class TestDatabaseFiles : public QObject {
    Q_OBJECT

    FakeMessages m_messages;

private Q_SLOTS:
    void init() { m_messages.clear(); }

    void sameFile_data() {
        QTest::addColumn<QString>("other"); // how the second path names (or not) the first file
        QTest::addColumn<bool>("same");
        QTest::newRow("same text") << "text" << true;
        QTest::newRow("symbolic link") << "symlink" << true;
        QTest::newRow("link to the folder") << "folder link" << true;
        QTest::newRow("dot segment") << "dot" << true;
        QTest::newRow("dot-dot segment") << "dotdot" << true;
        // A hard link is a second name for the same file, and resolving the path does not reveal
        // it; the answer has to come from the file's identity on disk.
        QTest::newRow("hard link") << "hardlink" << true;
        QTest::newRow("another file") << "other" << false;
        // The copy has the same name and the same bytes in another folder, so neither name nor
        // content may decide.
        QTest::newRow("a copy of it") << "copy" << false;
        QTest::newRow("not there yet") << "missing" << false;
        // With no file on disk to compare, the places the two paths lead to decide: sub/new.mdb
        // and ./sub/../sub/new.mdb are one place, while new.mdb one folder up is another.
        QTest::newRow("neither there, same place") << "both missing" << true;
        QTest::newRow("neither there, other places") << "both missing other" << false;
    }
    void sameFile() {
        QFETCH(QString, other);
        QFETCH(bool, same);
        QTemporaryDir t;
        const std::string dir = str(t);
        std::string a = dir + "/VureVevuDAR.mdb";
        QVERIFY(write_file(a, "data"));
        QVERIFY(QDir(t.path()).mkdir("sub"));
        std::string b;
        if (other == "text")
            b = a;
        else if (other == "symlink") {
            b = dir + "/sub/link.mdb";
            fs::create_symlink(a, b);
        } else if (other == "folder link") {
            // The link sits inside the folder it points to, so the path through it leads back to
            // the first file.
            fs::create_directory_symlink(dir, dir + "/sub/alias");
            b = dir + "/sub/alias/VureVevuDAR.mdb";
        } else if (other == "dot")
            b = dir + "/./VureVevuDAR.mdb";
        else if (other == "dotdot")
            b = dir + "/sub/../VureVevuDAR.mdb";
        else if (other == "hardlink") {
            b = dir + "/sub/hard.mdb";
            fs::create_hard_link(a, b);
        } else if (other == "other") {
            b = dir + "/other.mdb";
            QVERIFY(write_file(b, "else"));
        } else if (other == "copy") {
            b = dir + "/sub/VureVevuDAR.mdb";
            QVERIFY(write_file(b, "data"));
        } else if (other == "missing")
            b = dir + "/sub/new.mdb";
        else if (other == "both missing") {
            a = dir + "/sub/new.mdb";
            b = dir + "/./sub/../sub/new.mdb";
        } else if (other == "both missing other") {
            a = dir + "/sub/new.mdb";
            b = dir + "/new.mdb";
        }
        QCOMPARE(is_same_file(a, b), same);
        // The answer must not depend on the order of the arguments, which matters most when just
        // one of the two files exists.
        QCOMPARE(is_same_file(b, a), same);
    }

    void databaseExtension_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        QTest::newRow("no extension") << "/d/week"
                                      << "/d/week.mdb";
        QTest::newRow("has it") << "/d/week.mdb"
                                << "/d/week.mdb";
        // The comparison is case-sensitive, so .MDB does not count as the extension and .mdb is
        // added after it.
        QTest::newRow("capitals") << "/d/week.MDB"
                                  << "/d/week.MDB.mdb";
        QTest::newRow("longer extension") << "/d/week.mdbx"
                                          << "/d/week.mdbx.mdb";
        // The two shortest cases: .mdb is exactly as long as the extension and is kept, while mdb
        // is one character shorter and must not be compared from before its start.
        QTest::newRow("only the extension") << ".mdb"
                                            << ".mdb";
        QTest::newRow("shorter than it") << "mdb"
                                         << "mdb.mdb";
    }
    void databaseExtension() {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(QString::fromStdString(with_database_extension(chosen.toStdString())), used);
    }

    void doubledDriveSeparator_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        // C++ escapes double each backslash once more: the chosen path holds two after the colon
        // and the used one holds one.
        QTest::newRow("drive root doubled") << "C:\\\\week.mdb"
                                            << "C:\\week.mdb";
        QTest::newRow("drive root single") << "C:\\week.mdb"
                                           << "C:\\week.mdb";
        // With nothing after the root, the doubled separator stays as it is.
        QTest::newRow("only the root") << "C:\\\\"
                                       << "C:\\\\";
        QTest::newRow("POSIX path") << "/home/op/week.mdb"
                                    << "/home/op/week.mdb";
        // The colon is in second place here as well, but a slash is no drive letter, so the name
        // is left alone.
        QTest::newRow("POSIX name with a colon") << "/:\\\\x.mdb"
                                                 << "/:\\\\x.mdb";
    }
    void doubledDriveSeparator() {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(QString::fromStdString(single_root_separator(chosen.toStdString())), used);
    }

    // ---- OPEN's copy ----

    void openRefusesWhatIsNotAScheduleDatabase_data() {
        // The column holds either a keyword for a way to make the file or SQL to damage a good
        // one. A new keyword needs its own branch in the test, or it is run as SQL.
        QTest::addColumn<QString>("chosen");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("another password") << "password";
        QTest::newRow("no such file") << "missing";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("right password, tables missing") << "incomplete";
        // The reload gives every zone its closed value from these rows.
        QTest::newRow("a zone row missing") << "DELETE FROM ZoneStateTable WHERE ZoneName = '24'";
        QTest::newRow("no zone rows") << "DELETE FROM ZoneStateTable";
        QTest::newRow("a closed value not an item") << "UPDATE ZoneStateTable SET Close = 'shut' WHERE ZoneName = '9'";
        QTest::newRow("an open value empty") << "UPDATE ZoneStateTable SET Open = '' WHERE ZoneName = '2'";
        // A zone counts as closed only at 0x00, and a zone byte is the sum of its zones' bits.
        QTest::newRow("a closed value not 0x00") << "UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '5'";
        // 0x03 is 0x01 plus 0x02, so opening this one zone would set the bits of two.
        QTest::newRow("an open value of two bits") << "UPDATE ZoneStateTable SET Open = '0x03,' WHERE ZoneName = '1'";
        QTest::newRow("an open value of no bit") << "UPDATE ZoneStateTable SET Open = '0x00,' WHERE ZoneName = '20'";
        // 0x100 is 256, one more than a byte can hold.
        QTest::newRow("an open value above a byte")
            << "UPDATE ZoneStateTable SET Open = '0x100,' WHERE ZoneName = '17'";
        // Two zones that both add 0x01 to the sum make 0x02, which is the bit of neither.
        QTest::newRow("two zones of a group on one bit")
            << "UPDATE ZoneStateTable SET Open = '0x01,' WHERE ZoneName = '10'";
        // The table is rebuilt with plain TEXT columns, which accept NULL, so the case does not
        // depend on what the shipped columns allow.
        QTest::newRow("an open value NULL")
            << "ALTER TABLE ZoneStateTable RENAME TO old_zones; "
               "CREATE TABLE ZoneStateTable (ZoneName TEXT, Close TEXT, Open TEXT); "
               "INSERT INTO ZoneStateTable SELECT ZoneName, Close, Open FROM old_zones; DROP TABLE old_zones; "
               "UPDATE ZoneStateTable SET Open = NULL WHERE ZoneName = '9'";
        // Brought in, these would run or read with the program's own statements.
        for (const auto& [name, sql] : kUnknownObjects)
            QTest::newRow(name) << sql;
    }
    void openRefusesWhatIsNotAScheduleDatabase() {
        QFETCH(QString, chosen);
        TestDb current;
        add_marked_task(current.path(), "current");
        QTemporaryDir elsewhere;
        std::string path = str(elsewhere) + "/chosen.mdb";
        // The file must have some content, because SQLite takes a file of no bytes for a new,
        // empty database.
        if (chosen == "garbage")
            QVERIFY(write_file(path, QByteArray(4096, 'x')));
        else if (chosen == "password")
            create_schedule_database(path, "4242");
        else if (chosen == "folder")
            QVERIFY(QDir(elsewhere.path()).mkdir("chosen.mdb"));
        else if (chosen == "incomplete") {
            // This file opens with the right password, so a check that stopped at the password
            // would let it through.
            create_schedule_database(path, kTestPassword);
            ScheduleDatabase other(kTestPassword);
            other.connect(path);
            other.execute("DROP TABLE MusicTable");
        } else if (chosen != "missing") {
            // SQL that damages an otherwise good schedule database.
            create_schedule_database(path, kTestPassword);
            ScheduleDatabase other(kTestPassword);
            other.connect(path);
            exec_sql(other, chosen.toStdString());
        }
        // Taken before db connects, so the comparison at the end covers the connecting as well as
        // the refused copy.
        const QByteArray before = file_bytes(current.path());

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        // Stays empty if the call ends the program instead of returning, and an empty optional
        // equals no outcome.
        std::optional<OpenOutcome> outcome;
        QCOMPARE(exit_code_of(m_messages,
                              [&] { outcome = replace_database(db, path, current.path(), kTestPassword, m_messages); }),
                 std::nullopt);
        QCOMPARE(outcome, OpenOutcome::NotADatabase);
        verify_one_message(m_messages, "can not open the file");
        QCOMPARE(file_bytes(current.path()), before);
        // The window's connection was never dropped.
        QVERIFY(db.connected());
        QCOMPARE(task_remarks(db), std::vector<std::string>{"current"});
    }

    // The refusal names what the program does not know, and the chosen file is only read.
    void proofNamesWhatTheProgramDoesNotKnow() {
        TestDb chosen;
        {
            // The writing connection lives in its own block so that it is gone before the file's
            // bytes are taken.
            ScheduleDatabase other(kTestPassword);
            other.connect(chosen.path());
            for (const auto& [name, sql] : kUnknownObjects)
                exec_sql(other, sql);
        }
        const QByteArray before = file_bytes(chosen.path());
        // Handed over unconnected: opening the chosen file is part of the proof.
        ScheduleDatabase source(kTestPassword);
        try {
            prove_schedule_file(source, chosen.path());
            QFAIL("a file with a trigger was taken");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.fault(), DatabaseFault::NotAScheduleFile);
            // The names come grouped by kind, with the table first, although the table was created
            // last.
            QCOMPARE(std::string(e.what()), chosen.path() + ": it holds what the program does not know: table notes, "
                                                            "trigger wipe, view peek");
        }
        QCOMPARE(file_bytes(chosen.path()), before);
    }

    // The program's own file at start-up: zone values that break the zone rules refuse it as OPEN
    // refuses a file; a zone without its row is left to the loading, which says so itself.
    void startUpRefusesZonesThatBreakTheRules_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("connects");
        QTest::newRow("a fresh database") << "" << true;
        // The one damaged file that still connects; OPEN refuses a chosen file with the same kind
        // of gap.
        QTest::newRow("a zone row missing") << "DELETE FROM ZoneStateTable WHERE ZoneName = '7'" << true;
        QTest::newRow("a closed value not 0x00")
            << "UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '5'" << false;
        QTest::newRow("two zones of a group on one bit")
            << "UPDATE ZoneStateTable SET Open = '0x40,' WHERE ZoneName = '8'" << false;
    }
    void startUpRefusesZonesThatBreakTheRules() {
        QFETCH(QString, fault);
        QFETCH(bool, connects);
        TestDb file;
        if (!fault.isEmpty()) {
            ScheduleDatabase other(kTestPassword);
            other.connect(file.path());
            exec_sql(other, fault.toStdString());
        }
        ScheduleDatabase db(kTestPassword);
        QCOMPARE(connect_main_database(db, file.path(), m_messages), connects);
        // The result and the connection must agree: after a refusal db may not stay connected to
        // the file that failed the check.
        QCOMPARE(db.connected(), connects);
        if (connects)
            QVERIFY(m_messages.entries().empty());
        else
            verify_one_message(m_messages, "can not open the file");
    }

    void openCopiesTheChosenDatabase() {
        TestDb current, chosen;
        add_marked_task(current.path(), "current");
        add_marked_task(chosen.path(), "chosen");
        const QByteArray chosen_before = file_bytes(chosen.path());

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        QCOMPARE(replace_database(db, chosen.path(), current.path(), kTestPassword, m_messages), OpenOutcome::Copied);
        QVERIFY(m_messages.entries().empty());
        // Read once through the window's connection, which stays usable over the copy, and once
        // through a new one, which proves that the content reached the disk.
        QCOMPARE(task_remarks(db), std::vector<std::string>{"chosen"});
        QCOMPARE(task_remarks(current.path()), std::vector<std::string>{"chosen"});
        // Still keyed with the password, never a plain copy.
        QVERIFY(!file_bytes(current.path()).startsWith("SQLite format 3"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, task_remarks(current.path(), "4242"));
        QCOMPARE(file_bytes(chosen.path()), chosen_before);
        // The folder holds the database alone: no journal or temporary file is left from the copy.
        QCOMPARE(names_in(current.dir()), std::vector<std::string>{"VureVevuDAR.mdb"});
    }

    // A chosen file is only read: its bytes stay as they were, whatever journal it is kept with.
    // The copy is the program's file, on its rollback journal.
    void openOnlyReadsTheChosenFile_data() {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << "DELETE";
        QTest::newRow("write-ahead log") << "WAL";
    }
    void openOnlyReadsTheChosenFile() {
        TestDb current, chosen;
        add_marked_task(chosen.path(), "chosen");
        {
            ScheduleDatabase c(kTestPassword);
            c.connect(chosen.path());
            QFETCH(QString, journal);
            // Write-ahead logging is recorded in the file and outlasts this connection, so the
            // later opening meets it.
            exec_sql(c, "PRAGMA journal_mode = " + journal.toStdString());
        }
        // Taken after c is gone, since SQLite folds a write-ahead log into the file when the last
        // connection closes, and that changes the bytes.
        const QByteArray chosen_before = file_bytes(chosen.path());
        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        QCOMPARE(replace_database(db, chosen.path(), current.path(), kTestPassword, m_messages), OpenOutcome::Copied);
        QCOMPARE(file_bytes(chosen.path()), chosen_before);
        db.connect(current.path());
        {
            // The edit makes SQLite use the copy's journal; without a write there would be no log
            // to look for.
            Transaction tx(db);
            add_marked_task(db, "edited");
            tx.commit();
        }
        QCOMPARE(task_remarks(db), (std::vector<std::string>{"chosen", "edited"}));
        // Checked while db is still connected. SQLite normally removes the log on the last close,
        // so a later look would find nothing in either mode.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(current.path() + "-wal")));
    }

    // Another program that has the target open, and has read it, goes on with the chosen content:
    // its next edit lands in the new schedule and the file stays whole.
    void openBesideAnotherProgramKeepsTheFileWhole() {
        TestDb current, chosen;
        add_marked_task(current.path(), "current");
        add_marked_task(chosen.path(), "chosen");
        ScheduleDatabase other(kTestPassword), db(kTestPassword);
        other.connect(current.path());
        // This read leaves the old content in the other connection's cache, so the copy has to
        // make that cache stale.
        QCOMPARE(task_remarks(other), std::vector<std::string>{"current"});
        db.connect(current.path());

        QCOMPARE(replace_database(db, chosen.path(), current.path(), kTestPassword, m_messages), OpenOutcome::Copied);
        QVERIFY(m_messages.entries().empty());
        // Works because the content is written into the existing file. Had a new file been renamed
        // over it, this connection would still be reading the old one.
        QCOMPARE(task_remarks(other), std::vector<std::string>{"chosen"});
        {
            Transaction tx(other);
            add_marked_task(other, "edit");
            tx.commit();
        }
        // Both connections close first, so the last check sees what is in the file and not what
        // one of them remembers.
        other.disconnect();
        db.disconnect();
        ScheduleDatabase after(kTestPassword);
        after.connect(current.path());
        QCOMPARE(task_remarks(after), (std::vector<std::string>{"chosen", "edit"}));
        QCOMPARE(select_rows(after, "PRAGMA integrity_check"), (std::vector<Row>{Row{{"integrity_check", "ok"}}}));
    }

    // While another program is reading the target, OPEN waits for it as an edit would, then
    // leaves the target as it was and says why.
    void openWhileAnotherProgramReadsTheTargetLeavesIt() {
        TestDb current, chosen;
        add_marked_task(current.path(), "current");
        add_marked_task(chosen.path(), "chosen");
        ScheduleDatabase other(kTestPassword), db(kTestPassword);
        other.connect(current.path());
        // A plain BEGIN takes no lock in SQLite. The read that follows takes it, and the open
        // transaction keeps it until COMMIT.
        exec_sql(other, "BEGIN");
        QCOMPARE(task_remarks(other), std::vector<std::string>{"current"}); // holds its read lock
        db.connect(current.path());
        const QByteArray before = file_bytes(current.path());

        // The wait for the lock really runs its 5 seconds, so this test is slow by nature.
        QCOMPARE(replace_database(db, chosen.path(), current.path(), kTestPassword, m_messages),
                 OpenOutcome::CopyFailed);
        verify_one_message(m_messages, "Can not open the file!\n\nanother program holds the schedule (waited 5 s).");
        QCOMPARE(file_bytes(current.path()), before);
        exec_sql(other, "COMMIT");
        // The other program was not disturbed either: it reads its old content after its
        // transaction ends.
        QCOMPARE(task_remarks(other), std::vector<std::string>{"current"});
    }

    void openOfTheProgramsOwnFileEndsProgram_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same text") << "text";
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("other spelling") << "dot";
    }
    void openOfTheProgramsOwnFileEndsProgram() {
        QFETCH(QString, spelling);
        TestDb current;
        add_marked_task(current.path(), "current");
        QTemporaryDir elsewhere;
        // The "same text" row keeps this value; the others replace it with another way to reach
        // the same file.
        std::string chosen = current.path();
        if (spelling == "symlink") {
            chosen = str(elsewhere) + "/link.mdb";
            fs::create_symlink(current.path(), chosen);
        } else if (spelling == "dot")
            chosen = current.dir() + "/./VureVevuDAR.mdb";
        const QByteArray before = file_bytes(current.path());

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        // OPEN ends the program with -1 here, whereas SAVE onto the program's own file gives an
        // empty path and lets it go on.
        QCOMPARE(
            exit_code_of(m_messages, [&] { replace_database(db, chosen, current.path(), kTestPassword, m_messages); }),
            -1);
        verify_one_message(m_messages, "Open operation failed! Reasons for your choice of database file path is "
                                       "invalid, please choose other paths of the database file!");
        QCOMPARE(file_bytes(current.path()), before);
    }

    void openThatCannotWriteLeavesTarget() {
        TestDb chosen;
        QTemporaryDir program;
        // The target's folder is gone: nothing can be written there.
        const std::string target = str(program) + "/gone/VureVevuDAR.mdb";
        ScheduleDatabase db(kTestPassword);
        // db was never connected, so the call cannot count on an open connection. The chosen file
        // is good, which leaves the target as the reason for CopyFailed.
        QCOMPARE(replace_database(db, chosen.path(), target, kTestPassword, m_messages), OpenOutcome::CopyFailed);
        verify_one_message(m_messages, "Can not open the file!\n\nno such file or folder.");
        QVERIFY(!QFile::exists(QString::fromStdString(target)));
    }

    void openThroughALinkedDatabaseFileKeepsTheLink() {
        TestDb real, chosen;
        add_marked_task(chosen.path(), "chosen");
        QTemporaryDir program;
        const std::string target = str(program) + "/VureVevuDAR.mdb";
        // The program's file is itself a link here. The content has to go through it into the real
        // file; a file renamed over the target would take the link's place.
        fs::create_symlink(real.path(), target);
        ScheduleDatabase db(kTestPassword);
        QCOMPARE(replace_database(db, chosen.path(), target, kTestPassword, m_messages), OpenOutcome::Copied);
        QVERIFY(fs::is_symlink(target));
        QCOMPARE(task_remarks(real.path()), std::vector<std::string>{"chosen"});
    }

    // ---- SAVE's copy ----

    void saveWritesAKeyedCopy_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "week"
                                      << "week.mdb";
        QTest::newRow("with extension") << "week.mdb"
                                        << "week.mdb";
        QTest::newRow("capital extension") << "week.MDB"
                                           << "week.MDB.mdb";
        QTest::newRow("over an existing database") << "existing.mdb"
                                                   << "existing.mdb";
        // Written into through SQLite: the other program reads the saved content, whole.
        QTest::newRow("over a database another program has open") << "existing.mdb held"
                                                                  << "existing.mdb";
    }
    void saveWritesAKeyedCopy() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        TestDb current;
        QTemporaryDir elsewhere;
        const std::string dir = str(elsewhere);
        // Made for every row, though just the last two write over it; the old task in it must be
        // gone after those.
        create_schedule_database(dir + "/existing.mdb", kTestPassword);
        add_marked_task(dir + "/existing.mdb", "old content");
        ScheduleDatabase other(kTestPassword);
        // The suffix is a marker and not part of the name: chopping its 5 characters from
        // "existing.mdb held" leaves "existing.mdb".
        if (chosen.endsWith(" held")) {
            chosen.chop(5);
            other.connect(dir + "/existing.mdb");
            // Reading now gives the other connection cached content that the save must replace in
            // its view as well.
            QCOMPARE(task_remarks(other), std::vector<std::string>{"old content"});
        }

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        add_marked_task(db, "saved");
        const std::string result = save_database_copy(db, dir + "/" + chosen.toStdString(), current.path(), m_messages);
        // The result is the path really written, with the extension added where it was missing, so
        // a caller cannot assume it equals the chosen one.
        QCOMPARE(QString::fromStdString(result), QString::fromStdString(dir) + "/" + written);
        QVERIFY(m_messages.entries().empty());
        QVERIFY(is_schedule_database(result, kTestPassword));
        QCOMPARE(task_remarks(result), std::vector<std::string>{"saved"});
        QVERIFY(!file_bytes(result).startsWith("SQLite format 3"));
        // The window's connection goes on working on its own file.
        QVERIFY(db.connected());
        add_marked_task(db, "after");
        // The later task went to the program's own file, so the copy is separate and db was not
        // switched over to it.
        QCOMPARE(task_remarks(result), std::vector<std::string>{"saved"});
        // True in the "held" row alone; in the other rows this connection was never opened.
        if (other.connected()) {
            QCOMPARE(task_remarks(other), std::vector<std::string>{"saved"});
            QCOMPARE(select_rows(other, "PRAGMA integrity_check"), (std::vector<Row>{Row{{"integrity_check", "ok"}}}));
        }
    }

    void saveOntoTheDatabaseItselfIsRefused_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same text") << "text";
        QTest::newRow("same text without extension") << "no extension";
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("other spelling") << "dot";
    }
    void saveOntoTheDatabaseItselfIsRefused() {
        QFETCH(QString, spelling);
        TestDb current;
        QTemporaryDir elsewhere;
        std::string chosen = current.path();
        // No file has this name. It becomes the program's own once .mdb is added, so the
        // comparison has to come after the extension.
        if (spelling == "no extension")
            chosen = current.dir() + "/VureVevuDAR";
        else if (spelling == "symlink") {
            chosen = str(elsewhere) + "/link.mdb";
            fs::create_symlink(current.path(), chosen);
        } else if (spelling == "dot")
            chosen = current.dir() + "/./VureVevuDAR.mdb";

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        add_marked_task(db, "current");
        const QByteArray before = file_bytes(current.path());
        // Compared again below, so a refusal that left a half-made copy in the folder would show.
        const auto files_before = names_in(current.dir());
        // An empty string means nothing was saved, and the program goes on.
        QCOMPARE(save_database_copy(db, chosen, current.path(), m_messages), std::string());
        verify_one_message(m_messages, "The path selected is invalid, please try again, or save to another path!");
        QCOMPARE(file_bytes(current.path()), before);
        QCOMPARE(names_in(current.dir()), files_before);
        QCOMPARE(task_remarks(db), std::vector<std::string>{"current"});
    }

    void saveThroughALinkWritesTheFileItPointsTo() {
        TestDb current;
        QTemporaryDir target_dir, link_dir;
        const std::string target = str(target_dir) + "/backup.mdb";
        // Plain text and no database, so the save has to replace it as a whole.
        QVERIFY(write_file(target, "an older backup"));
        const std::string link = str(link_dir) + "/backup.mdb";
        fs::create_symlink(target, link);

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        add_marked_task(db, "saved");
        // The result names the file behind the link, not the link the user chose.
        QCOMPARE(save_database_copy(db, link, current.path(), m_messages), target);
        QVERIFY(fs::is_symlink(link));
        QCOMPARE(task_remarks(target), std::vector<std::string>{"saved"});
    }

    void saveThatCannotWriteSaysSo() {
        TestDb current;
        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        const std::string chosen = current.dir() + "/gone/week.mdb";
        QCOMPARE(save_database_copy(db, chosen, current.path(), m_messages), std::string());
        verify_one_message(m_messages, "can not open the file\n\nno such file or folder.");
        // The missing folder is reported and not created.
        QVERIFY(!fs::exists(current.dir() + "/gone"));
    }
};

// Runs on a core application without a display. The include after it brings in the meta-object
// code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestDatabaseFiles)
#include "test_database_files.moc"
