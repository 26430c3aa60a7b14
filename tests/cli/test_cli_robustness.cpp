// vestomark-cli on damaged schedule files and on outsized or malformed input: every refusal is a
// message and an exit code, and leaves the file's bytes as they were.

#include "CliRun.h"
#include "SqlProbe.h"
#include "store/ScheduleDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs statements on the schedule's file after making the named tables accept NULL.
void damage(const Schedule& s, const QStringList& loose_tables, const QString& statements) {
    // The tables are loosened before the statements run, because a column declared NOT NULL would
    // refuse the NULL that a statement is meant to store. The connection lives only for this call,
    // separate from the runs of the command.
    ScheduleDatabase db(kTestPassword);
    db.connect(s.path());
    for (const QString& table : loose_tables)
        loosen_table(db, table.toStdString());
    if (!statements.isEmpty())
        exec_sql(db, statements.toStdString());
}

// What a refused command must leave: the same rows and the same bytes.
struct Unchanged {
    // A reference, not a copy: the Schedule must outlive this object. It has to stay the first
    // member, since the initializers of rows and hash below read through it in declaration order.
    // Writing Unchanged{s} therefore records the state at that very point, so it belongs after any
    // damage and before the command under test.
    const Schedule& s;
    std::string rows = s.snapshot();
    QByteArray hash = s.file_hash();
    // Equal rows alone would miss a command that wrote to the file and put the same values back,
    // so the bytes are compared too. The recorded state is not renewed, so holds() can be asked
    // again after each of several commands.
    bool holds() const { return s.snapshot() == rows && s.file_hash() == hash; }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner named _data once for every
// row the partner adds. Each test builds its own Schedule, so damage done for one row cannot reach
// the next.
class TestCliRobustness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row must stream its values in the order of the columns and with their types, which is
    // why rows without damage still end in an empty QString. Code 2 marks a request refused for
    // what was asked, code 1 a well-formed request that the stored schedule or the database turns
    // down.
    void refusals_change_nothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fault"); // SQL that damages the database first
        // 11:00:00 lies between the two tasks the test stores at 10:00:00 and 12:00:00, and the
        // trigger no_eleven further down looks for exactly this time.
        const QStringList add{"add", "WED", "--time", "11:00:00"};
        QTest::newRow("wrong media") << (add + QStringList{"--media", "Vinyl"}) << 2
                                     << "media 'Vinyl' is not offered; the choices are 'close', 'CD', 'Tune', 'MP3', "
                                        "'AUX'"
                                     << QString();
        // The minutes are one past the last valid value, 59, while hours and seconds are good.
        QTest::newRow("bad time") << QStringList{"add", "WED", "--time", "11:60:00", "--media", "CD"} << 2
                                  << "--time '11:60:00' is not a time of day HH:MM:SS" << QString();
        // Zone 3 is valid and 21 is one past the last zone, so a single bad entry has to refuse
        // the whole list rather than be dropped from it.
        QTest::newRow("zone 21") << (add + QStringList{"--media", "CD", "--zones", "3,21"}) << 2
                                 << "zone 21 is not offered (zones 1 to 20)" << QString();
        // The mode is judged against the chosen media, not against all modes together, so the
        // choices listed are those of CD.
        QTest::newRow("mode of another media") << (add + QStringList{"--media", "CD", "--mode", "FM"}) << 2
                                               << "mode 'FM' is not offered for media 'CD'; the choices are 'ONE', "
                                                  "'REPEAT', 'ALL', 'REPEAT ALL'"
                                               << QString();
        // 256 is one past the end of the range 1-255.
        QTest::newRow("track out of the list")
            << (add + QStringList{"--media", "MP3", "--track", "256"}) << 2
            << "track '256' is not offered for media 'MP3'; the choices are 1-255" << QString();
        QTest::newRow("track for AUX") << (add + QStringList{"--media", "AUX", "--track", "1"}) << 2
                                       << "media 'AUX' offers no track" << QString();
        // Power times are given as HH:MM, unlike the HH:MM:SS of --time; a bare hour is not
        // completed to 07:00.
        QTest::newRow("bad power time") << (add + QStringList{"--media", "CD", "--power-off", "7"}) << 2
                                        << "--power-off '7' is not a time of day HH:MM" << QString();
        // Step 1 exists, so the zone is the only ground for refusal. The message is looked for as
        // a part of the output, so a row may give just its beginning.
        QTest::newRow("modify to zone 21")
            << QStringList{"modify", "WED", "1", "--zones", "21"} << 2 << "zone 21 is not offered" << QString();
        QTest::newRow("modify to a wrong media") << QStringList{"modify", "WED", "1", "--media", "Radio"} << 2
                                                 << "media 'Radio' is not offered" << QString();
        // Only steps 1 and 2 are stored. The arguments are well-formed and only the schedule's
        // content rules them out, hence exit 1 and not 2.
        QTest::newRow("modify a missing task")
            << QStringList{"modify", "WED", "9", "--remark", "x"} << 1 << "WEDNESDAY has no task 9" << QString();
        // Step 1 exists and is named first, yet it must survive because step 9 does not exist.
        QTest::newRow("delete with a missing task")
            << QStringList{"delete", "WED", "1", "9"} << 1 << "WEDNESDAY has no task 9" << QString();
        // The source is WED and the targets are MON and WED. Monday would be a good target, but it
        // must stay empty too, since one bad target refuses the whole copy.
        QTest::newRow("copy onto itself")
            << QStringList{"copy", "WED", "MON", "WED"} << 2 << "WEDNESDAY cannot be copied onto itself" << QString();
        // The database refuses one row part-way: what was done before it is undone too.
        QTest::newRow("delete failing at one task")
            << QStringList{"delete", "WED", "1", "2"} << 1
            << "the items can not be deleted successfully,please try again!"
            << "CREATE TRIGGER keep_noon BEFORE DELETE ON SendMessageTable WHEN old.PlayTime = '12:00:00' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // The arguments are valid, so the command gets as far as the INSERT, where the trigger
        // aborts it. That tests the failure of the write itself and not the check of the
        // arguments.
        QTest::newRow("add refused by the database")
            << (add + QStringList{"--media", "CD"}) << 1 << "The task could not be saved, please try again!"
            << "CREATE TRIGGER no_eleven BEFORE INSERT ON SendMessageTable WHEN new.PlayTime = '11:00:00' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // The command changes a task's remark and the day's power-on time together. The trigger
        // stops only the update of remark, so a power-on time that was already written would show
        // up as a changed row.
        QTest::newRow("modify refused by the database")
            << QStringList{"modify", "WED", "2", "--remark", "x", "--power-on", "05:00"} << 1
            << "The task could not be saved, please try again!"
            << "CREATE TRIGGER keep_remark BEFORE UPDATE OF remark ON SendMessageTable "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // Only the row for Friday, week '0x05,', is refused. If Monday was filled before it, those
        // rows have to be gone again when the command ends.
        QTest::newRow("copy failing at one target")
            << QStringList{"copy", "WED", "MON", "FRI"} << 1 << "Nothing was copied."
            << "CREATE TRIGGER no_friday BEFORE INSERT ON SendMessageTable WHEN new.week = '0x05,' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // Which of two tasks numbered 1 is meant cannot be told: neither goes.
        QTest::newRow("delete of a step two tasks have")
            << QStringList{"delete", "WED", "1"} << 1
            << "vestomark-cli: WEDNESDAY has 2 tasks numbered 1 (10:00:00 '', 12:00:00 ''); nothing was deleted\n"
            << "UPDATE SendMessageTable SET steptitle = 1, step = '0x01,'";
        // Zone 5 would send its bit in every task while shown closed.
        for (const QStringList& args : {add + QStringList{"--media", "CD"}, QStringList{"modify", "WED", "1"}})
            QTest::newRow(qPrintable(args[0] + " with a zone sending while closed"))
                << args << 1 << "zone 5: Close is '0x10,', not '0x00,'"
                << "UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '5'";
        // The zone number is within 1 to 20, so it passes the check of the arguments; the refusal
        // comes from the missing row in ZoneStateTable, hence exit 1.
        QTest::newRow("zone without its lookup row")
            << (add + QStringList{"--media", "CD", "--zones", "7"}) << 1 << "zone 7 could not be opened"
            << "DELETE FROM ZoneStateTable WHERE ZoneName = '7'";
    }
    void refusals_change_nothing() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, fault);
        const Schedule s;
        // These two tasks become steps 1 and 2 of Wednesday in order of time; the rows above count
        // on those numbers and on both times.
        s.ok({"add", "WED", "--time", "10:00:00", "--media", "CD", "--zones", "2"});
        s.ok({"add", "WED", "--time", "12:00:00", "--media", "MP3"});
        // The fault comes after the two adds, which have to succeed and could themselves be
        // stopped by a trigger or a damaged zone row.
        if (!fault.isEmpty())
            s.exec(fault.toStdString());
        // Recorded after the fault, because the damage itself changes rows or bytes and must not
        // be blamed on the command.
        const std::string before = s.snapshot();
        const QByteArray hash = s.file_hash();
        const Run r = s.cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // The rows are compared before the hash, so that a failure shows which values differ and
        // not merely that two hashes do.
        QCOMPARE(qs(s.snapshot()), qs(before));
        QCOMPARE(s.file_hash(), hash);
    }

    // A stored value that does not read as the program writes it fails the command with the day,
    // the step and the column, and changes nothing; never an abort or a list cut short.
    void unreadable_stored_values_data() {
        // In each row where the command names a step, that step is a sound one and the damage sits
        // in another, so a command has to check the whole day and not just the task it touches.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fault"); // SQL that damages Thursday's rows
        QTest::addColumn<QString>("message");
        // The tables as another program may have made them: no NOT NULL anywhere.
        const QString loose = "ALTER TABLE SendMessageTable RENAME TO old_tasks; "
                              "CREATE TABLE SendMessageTable AS SELECT * FROM old_tasks; DROP TABLE old_tasks; "
                              "ALTER TABLE PreSendTable RENAME TO old_days; "
                              "CREATE TABLE PreSendTable AS SELECT * FROM old_days; DROP TABLE old_days; ";
        // The text stops after the equals sign so that each row can append the step it damages:
        // thursday + "3" ends in "steptitle = 3". Thursday is stored as week '0x04,'.
        const QString thursday = " WHERE week = '0x04,' AND steptitle = ";
        QTest::newRow("modify beside an empty step number")
            << QStringList{"modify", "THU", "1", "--remark", "z"}
            << "UPDATE SendMessageTable SET steptitle = ''" + thursday + "3"
            << "THURSDAY step 3: column steptitle '' is not a step number";
        // The message can still say step 2 although steptitle is NULL, because the column step is
        // left intact; the next row empties that one as well.
        QTest::newRow("tasks with a NULL step number")
            << QStringList{"tasks", "THU"} << "UPDATE SendMessageTable SET steptitle = NULL" + thursday + "2"
            << "THURSDAY step 2: column steptitle is empty (NULL)";
        // With both steptitle and step unusable there is no number left to name, so the message
        // falls back on the position in step order. SQLite sorts NULL before any number, which
        // fits the damaged task, once step 2, being reported as task 1.
        QTest::newRow("tasks with a NULL step number and step item")
            << QStringList{"tasks", "THU"} << "UPDATE SendMessageTable SET steptitle = NULL, step = ''" + thursday + "2"
            << "THURSDAY task 1 in step order: column steptitle is empty (NULL)";
        QTest::newRow("tasks with a step number in words")
            << QStringList{"tasks", "THU", "--json"} << "UPDATE SendMessageTable SET steptitle = 'two'" + thursday + "2"
            << "THURSDAY step 2: column steptitle 'two' is not a step number";
        // CREATE TABLE AS SELECT takes over the rows and column names but no constraints, so after
        // loose has run, remark accepts the NULL. All the rows below that store a NULL in a task
        // or a day header begin with it for that reason.
        QTest::newRow("tasks with a NULL remark")
            << QStringList{"tasks", "THU"} << loose + "UPDATE SendMessageTable SET remark = NULL" + thursday + "3"
            << "THURSDAY step 3: column remark is empty (NULL)";
        QTest::newRow("delete with a NULL time")
            << QStringList{"delete", "THU", "1"}
            << loose + "UPDATE SendMessageTable SET PlayTime = NULL" + thursday + "2"
            << "THURSDAY step 2: column PlayTime is empty (NULL)";
        // The new task is complete in itself; the refusal comes from the NULL in the task already
        // stored at step 1.
        QTest::newRow("add beside NULL zones") << QStringList{"add", "THU", "--time", "11:00:00", "--media", "MP3"}
                                               << loose + "UPDATE SendMessageTable SET roombits = NULL" + thursday + "1"
                                               << "THURSDAY step 1: column roombits is empty (NULL)";
        QTest::newRow("copy of a NULL zone byte")
            << QStringList{"copy", "THU", "MON"} << loose + "UPDATE SendMessageTable SET zone = NULL" + thursday + "2"
            << "THURSDAY step 2: column zone is empty (NULL)";
        // Export covers all days and is not told about Thursday, so the message has to say where
        // the bad value is.
        QTest::newRow("export with a NULL media")
            << QStringList{"export", "-"} << loose + "UPDATE SendMessageTable SET media = NULL" + thursday + "1"
            << "THURSDAY step 1: column media is empty (NULL)";
        // PreSendTable is damaged by week alone, since the value belongs to the day and not to a
        // task; the message therefore says "day header" in place of a step.
        QTest::newRow("add with a NULL step count")
            << QStringList{"add", "THU", "--time", "11:00:00", "--media", "MP3"}
            << loose + "UPDATE PreSendTable SET AllSteps = NULL WHERE week = '0x04,'"
            << "THURSDAY day header: column AllSteps is empty (NULL)";
        QTest::newRow("days with a NULL power hour")
            << QStringList{"days"} << loose + "UPDATE PreSendTable SET H_PowerOff = NULL WHERE week = '0x04,'"
            << "THURSDAY day header: column H_PowerOff is empty (NULL)";
    }
    void unreadable_stored_values() {
        QFETCH(QStringList, args);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const Schedule s;
        // Three tasks in rising time become steps 1, 2 and 3, the numbers the faults above select
        // by. They must be stored before the fault, because add itself refuses a day with
        // unreadable rows.
        for (const char* t : {"08:00:00", "09:00:00", "10:00:00"})
            s.ok({"add", "THU", "--time", t, "--media", "MP3"});
        s.exec(fault.toStdString());
        const std::string before = s.snapshot();
        const QByteArray hash = s.file_hash();
        const Run r = s.cli(args);
        QCOMPARE(r.code, 1);
        // Compared as a whole and not by a part: the prefix, the message and one line end are all
        // that may be written, so a second message would fail here.
        QCOMPARE(r.err, "vestomark-cli: " + message + "\n");
        QVERIFY(r.out.isEmpty());
        QCOMPARE(qs(s.snapshot()), qs(before));
        QCOMPARE(s.file_hash(), hash);
    }

    // What the frame bytes of stored tasks would do that their rows do not show: check names it,
    // exit 1. Monday's task plays at 12:00 into zone 1 (CD, mode ONE, track 1).
    void check_names_what_the_bytes_hide_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("finding");
        const QString task = "UPDATE SendMessageTable SET ";
        // Zone 1 accounts for 0x01 of the byte 0x11, which leaves 0x10. Zone 5 now has 0x10 as its
        // Close value, so that bit no longer tells that the zone is open, and check has to report
        // it as belonging to no zone.
        QTest::newRow("a zone sending while closed")
            << "UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '5'; " + task + "zone = '0x11,0x00,0x00,'"
            << "MONDAY\t1\t12:00:00\tthe zone byte 0x11 of zones 1-8 holds bits of no zone: 0x10";
        // The stored codes end in a comma, so 'zz,' has the form of one item and fails only
        // because zz is not hexadecimal.
        QTest::newRow("a mode code not one item") << task + "mode = 'zz,'"
                                                  << "MONDAY\t1\t12:00:00\tthe mode code 'zz,' is not one hex item";
        // Each item is valid on its own; it is their number that makes the track code unusable.
        QTest::newRow("a track code of two items")
            << task + "Music = '0x01,0x02,'"
            << "MONDAY\t1\t12:00:00\tthe track code '0x01,0x02,' is not one hex item";
        QTest::newRow("a media code empty") << task + "media = ''"
                                            << "MONDAY\t1\t12:00:00\tthe media code '' is not one hex item";
        // The hours are stored in hexadecimal: 0x16 is 22 and 0x06 is 6. The window thus runs from
        // 22:00 over midnight to 06:00, and the task at 12:00 falls outside it.
        QTest::newRow("power across midnight")
            << "UPDATE PreSendTable SET H_PowerOn = '0x16,', H_PowerOff = '0x06,' WHERE week = '0x01,'"
            << "MONDAY\t1\t12:00:00\tthe time is outside the power-on window 22:00 to 06:00";
    }
    void check_names_what_the_bytes_hide() {
        QFETCH(QString, fault);
        QFETCH(QString, finding);
        const Schedule s;
        // The power-on window from 06:00 to 22:00 contains 12:00, so the day as stored gives check
        // nothing to report.
        s.ok({"add", "MON", "--time", "12:00:00", "--media", "CD", "--zones", "1", "--power-on", "06:00", "--power-off",
              "22:00"});
        // Exit 0 before the damage proves that the finding below comes from the fault and not from
        // the way the day was set up.
        QCOMPARE(s.cli({"check", "MON"}).code, 0);
        // No table is loosened, since none of these faults stores a NULL.
        damage(s, {}, fault);
        const Run r = s.cli({"check", "MON"});
        QCOMPARE(r.code, 1);
        // The finding must match a complete line with its tabs, but other findings may stand
        // beside it.
        QVERIFY2(lines(r.out).contains(finding), qPrintable(r.out));
    }

    // A chosen entry whose code cannot be read would be stored with the code of another entry:
    // ADD, MODIFY and import refuse, name the lookup row and store nothing.
    void unreadable_lookup_codes_data() {
        // Two kinds of damage are covered: a code that is NULL, and a code whose text is not
        // exactly one byte's item. Of the latter, '0x100,' is 256, one more than a byte can hold,
        // and '0x01,0x02,' holds two items.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("named");
        // The three lists are read by one index in the loop below, so they must keep the same
        // order and length.
        const QStringList tables{"MediaTable", "modeTable", "MusicTable"};
        const QStringList faults{"UPDATE MediaTable SET MediaHex = NULL WHERE Media = 'MP3'",
                                 "UPDATE modeTable SET modeHex = NULL WHERE mode = 'ALL'",
                                 "UPDATE MusicTable SET MusicHex = NULL WHERE MusicID = '9'"};
        const QStringList named{"the code of 'MP3' in MediaTable (column MediaHex) cannot be read",
                                "the code of 'ALL' in modeTable (column modeHex) cannot be read",
                                "the code of '9' in MusicTable (column MusicHex) cannot be read"};
        for (int i = 0; i < tables.size(); ++i)
            QTest::newRow(qPrintable(tables[i])) << tables[i] << faults[i] << named[i];
        // A code that is not one byte's item would be sent as another byte (0x00 for most).
        for (const char* bad : {"", "zz,", "0x100,", "0x01,0x02,"})
            QTest::newRow(qPrintable(QString("modeTable '%1'").arg(bad)))
                << "modeTable" << QString("UPDATE modeTable SET modeHex = '%1' WHERE mode = 'ALL'").arg(bad)
                << QString("the code '%1' of 'ALL' in modeTable (column modeHex) is not one hex item").arg(bad);
        // This row and the next repeat a malformed code for the two other tables, because each
        // table has its own code column and the message has to name the right one.
        QTest::newRow("MediaTable 'zz,'") << "MediaTable"
                                          << "UPDATE MediaTable SET MediaHex = 'zz,' WHERE Media = 'MP3'"
                                          << "the code 'zz,' of 'MP3' in MediaTable (column MediaHex) is not one hex "
                                             "item";
        QTest::newRow("MusicTable '0x01,0x02,'")
            << "MusicTable"
            << "UPDATE MusicTable SET MusicHex = '0x01,0x02,' WHERE MusicID = '9'"
            << "the code '0x01,0x02,' of '9' in MusicTable (column MusicHex) is not one hex item";
    }
    void unreadable_lookup_codes() {
        QFETCH(QString, table);
        QFETCH(QString, fault);
        QFETCH(QString, named);
        const Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "CD"});
        // Exported while the lookup tables are still intact; the text is turned into the import
        // file further down.
        const QString exported = s.ok({"export", "-"});
        // Only the table under test is loosened, which lets the NULL faults through and leaves the
        // other two as they were.
        damage(s, {table}, fault);
        const Unchanged unchanged{s};
        // These three options select the very entries that the faults damage, MP3, ALL and 9, so
        // the same choice meets the fault whichever table it is in.
        const QStringList choice{"--media", "MP3", "--mode", "ALL", "--track", "9"};

        Run r = s.cli(QStringList{"add", "MON", "--time", "10:00:00"} + choice);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("The task could not be saved, please try again!\n"), qPrintable(r.err));
        // The general message comes first and the cause has to be the last thing written, hence
        // endsWith here and contains above.
        QVERIFY2(r.err.endsWith("vestomark-cli: " + named + "; nothing was stored\n"), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(unchanged.holds());

        // The stored task uses CD, whose codes are intact, so only the newly chosen entries can
        // cause the refusal.
        r = s.cli(QStringList{"modify", "MON", "1"} + choice);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.endsWith("vestomark-cli: " + named + "; nothing was stored\n"), qPrintable(r.err));
        QVERIFY(unchanged.holds());

        QString json = exported;
        json.replace("\"media\": \"CD\", \"mode\": \"ONE\", \"track\": 1",
                     "\"media\": \"MP3\", \"mode\": \"ALL\", \"track\": 9");
        // replace() does nothing when the text is not found. Without this check, a change in the
        // layout of the export would send an unedited CD task to the import, and the failure would
        // point at the wrong place.
        QVERIFY(json != exported);
        r = s.cli({"import", "-"}, json.toUtf8());
        QCOMPARE(r.code, 1);
        // For an import the cause is preceded by the source, "-" for standard input, and by the
        // day it was found in.
        QVERIFY2(r.err.endsWith("vestomark-cli: -: MONDAY: " + named + "; nothing was imported\n"), qPrintable(r.err));
        QVERIFY(unchanged.holds());

        // What is stored can still be sent.
        QCOMPARE(s.cli({"frames", "MON"}).code, 0);
    }

    // A stored value that does not read as the program writes it, beside good rows: every command
    // that reads the day's tasks ends with the day, the step and the column, exit 1, and changes
    // nothing; never an exception that aborts the program. An upload of the day would fail too.
    void every_command_refuses_unreadable_rows_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // Tells whether frames must fail as well: true where the step number is unreadable, false
        // where only the remark is.
        QTest::addColumn<bool>("unsendable");
        const QString step3 = " WHERE week = '0x01,' AND steptitle = 3";
        QTest::newRow("step number in letters") << "UPDATE SendMessageTable SET steptitle = 'x'" + step3
                                                << "MONDAY step 3: column steptitle 'x' is not a step number" << true;
        QTest::newRow("empty step number") << "UPDATE SendMessageTable SET steptitle = ''" + step3
                                           << "MONDAY step 3: column steptitle '' is not a step number" << true;
        // 9999999999 is all digits but larger than 2147483647, the most a 32-bit int holds, so a
        // check for digits alone would let it pass.
        QTest::newRow("step number beyond int")
            << "UPDATE SendMessageTable SET steptitle = 9999999999" + step3
            << "MONDAY step 3: column steptitle '9999999999' is not a step number" << true;
        // The frames can still be built without the remark, so frames succeeds here while the
        // commands in the list refuse the day.
        QTest::newRow("NULL remark") << "UPDATE SendMessageTable SET remark = NULL" + step3
                                     << "MONDAY step 3: column remark is empty (NULL)" << false;
    }
    void every_command_refuses_unreadable_rows() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, unsendable);
        const Schedule s;
        for (const char* t : {"08:00:00", "09:00:00", "10:00:00"})
            s.ok({"add", "MON", "--time", t, "--media", "MP3"});
        // The table is loosened in every row although only the NULL remark needs it.
        damage(s, {"SendMessageTable"}, fault);
        const Unchanged unchanged{s};
        // The commands that name a task name step 1, which is sound; the damage is in step 3.
        const QList<QStringList> commands{{"tasks", "MON"},
                                          {"tasks", "MON", "--json"},
                                          {"modify", "MON", "1", "--remark", "z"},
                                          {"delete", "MON", "1"},
                                          {"copy", "MON", "TUE"},
                                          {"export", "-"},
                                          {"add", "MON", "--time", "11:00:00", "--media", "MP3"}};
        for (const QStringList& args : commands) {
            const Run r = s.cli(args);
            // The conditions are joined in one check so that a failure can print which command it
            // was, with its exit code and message.
            QVERIFY2(r.code == 1 && r.err == "vestomark-cli: " + message + "\n" && r.out.isEmpty(),
                     qPrintable(args.join(' ') + ": exit " + QString::number(r.code) + ": " + r.err));
            QVERIFY(unchanged.holds());
        }
        // Kept out of the list above because its outcome depends on the fault and it reports
        // failure in words of its own.
        const Run frames = s.cli({"frames", "MON"});
        QCOMPARE(frames.code, unsendable ? 1 : 0);
        QCOMPARE(frames.err.contains("Download failed, please re-download!"), unsendable);
    }

    // A message quotes a value the program cannot use by its first 40 characters (not bytes)
    // and "…", however long the value is.
    // What a command is given is read before the schedule is opened: wrong usage is exit 2 even
    // when the file is missing, and the same command given rightly fails on the file (exit 1).
    void usage_comes_before_the_file_data() {
        // Each row pairs a wrong form of a command with a right one, so the test can tell a
        // refusal of the usage from a failure on the file.
        QTest::addColumn<QStringList>("wrong");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QStringList>("right");
        QTest::newRow("days") << QStringList{"days", "MON"} << "days takes no arguments" << QStringList{"days"};
        QTest::newRow("tasks") << QStringList{"tasks", "FOO"} << "'FOO' is not a day" << QStringList{"tasks", "MON"};
        QTest::newRow("add") << QStringList{"add", "MON", "--time", "25:00:00", "--media", "MP3"}
                             << "--time '25:00:00' is not a time of day"
                             << QStringList{"add", "MON", "--time", "08:00:00", "--media", "MP3"};
        // Step numbers start at 1, so 0 is refused without a look at the stored tasks.
        QTest::newRow("modify") << QStringList{"modify", "MON", "0"} << "'0' is not a step number"
                                << QStringList{"modify", "MON", "1"};
        QTest::newRow("delete") << QStringList{"delete", "MON"} << "delete takes DAY and at least one STEP"
                                << QStringList{"delete", "MON", "1"};
        QTest::newRow("copy") << QStringList{"copy", "MON", "MON"} << "cannot be copied onto itself"
                              << QStringList{"copy", "MON", "TUE"};
        QTest::newRow("frames") << QStringList{"frames"} << "give at least one DAY, or --all"
                                << QStringList{"frames", "--all"};
        // The right form must fail on the missing schedule, before the port matters, so the test
        // does not depend on a COM2 being there.
        QTest::newRow("upload") << QStringList{"upload", "--port", "COM2", "--wait", "0", "--all"}
                                << "--wait '0' is not a number of seconds"
                                << QStringList{"upload", "--port", "COM2", "--all"};
        QTest::newRow("export") << QStringList{"export"} << "export takes one FILE" << QStringList{"export", "-"};
        QTest::newRow("check") << QStringList{"check", "FOO"} << "'FOO' is not a day" << QStringList{"check"};
        // The choices are looked up in the database, so even this command needs the file once its
        // arguments are in order.
        QTest::newRow("choices") << QStringList{"choices", "media", "--media", "MP3"}
                                 << "--media goes with mode or track" << QStringList{"choices", "media"};
    }
    void usage_comes_before_the_file() {
        QFETCH(QStringList, wrong);
        QFETCH(QString, usage);
        QFETCH(QStringList, right);
        const Schedule s;
        // The file is created with the Schedule and then removed; if the removal failed, the right
        // form could succeed and the test would prove nothing.
        QVERIFY(QFile::remove(QString::fromStdString(s.path())));
        const Run refused = s.cli(wrong);
        QCOMPARE(refused.code, 2);
        QVERIFY2(refused.err.contains(usage), qPrintable(refused.err));
        // Run after the wrong form on purpose: the message about the missing file also shows that
        // the refused command did not create one.
        const Run failed = s.cli(right);
        QCOMPARE(failed.code, 1);
        QVERIFY2(failed.err.contains("cannot use the schedule database " + QString::fromStdString(s.path()) +
                                     ": no such file or folder"),
                 qPrintable(failed.err));
    }

    void long_values_are_short_in_messages_data() {
        QTest::addColumn<QStringList>("args"); // VALUE stands for the long value
        QTest::addColumn<QString>("before");   // the message up to the quoted text
        QTest::addColumn<QString>("quoted");   // the text quoted, when more than the value
        QTest::newRow("time") << QStringList{"add", "MON", "--time", "VALUE", "--media", "MP3"} << "--time "
                              << "VALUE";
        QTest::newRow("power time") << QStringList{"add",     "MON", "--time",     "10:00:00",
                                                   "--media", "MP3", "--power-on", "VALUE"}
                                    << "--power-on "
                                    << "VALUE";
        // An empty text before the quotes, because this message begins with the quoted value
        // itself.
        QTest::newRow("day") << QStringList{"tasks", "VALUE"} << ""
                             << "VALUE";
        QTest::newRow("step") << QStringList{"delete", "MON", "VALUE"} << ""
                              << "VALUE";
        QTest::newRow("zones") << QStringList{"add", "MON", "--time", "10:00:00", "--media", "MP3", "--zones", "VALUE"}
                               << "--zones: "
                               << "VALUE";
        QTest::newRow("media") << QStringList{"add", "MON", "--time", "10:00:00", "--media", "VALUE"} << "media "
                               << "VALUE";
        QTest::newRow("mode") << QStringList{"add", "MON", "--time", "10:00:00", "--media", "CD", "--mode", "VALUE"}
                              << "mode "
                              << "VALUE";
        QTest::newRow("command") << QStringList{"VALUE"} << "unknown command "
                                 << "VALUE";
        // The leading dashes belong to the quoted text and count towards the 40 characters: two
        // dashes, the é and 37 x are shown.
        QTest::newRow("option") << QStringList{"tasks", "MON", "--VALUE"} << "unknown option "
                                << "--VALUE";
        QTest::newRow("port") << QStringList{"upload", "--port", "VALUE", "--all"} << "--port "
                              << "VALUE";
    }
    void long_values_are_short_in_messages() {
        QFETCH(QStringList, args);
        QFETCH(QString, before);
        QFETCH(QString, quoted);
        // The é takes two bytes in UTF-8 but is one character. Forty characters are therefore the
        // é and 39 x; a cut at 40 bytes would show one x fewer and fail the test.
        const QString value = QString::fromUtf8("\xC3\xA9") + QString(20000, 'x');
        // Works inside each string, so "--VALUE" becomes an option with a long name, and changes
        // args in place, which is why args is not const.
        args.replaceInStrings("VALUE", value);
        const Schedule s;
        const Run r = s.cli(args);
        QCOMPARE(r.code, 2);
        const QString shown = quoted.replace("VALUE", value).left(40) + QString::fromUtf8("\xE2\x80\xA6");
        QVERIFY2(r.err.contains(before + "'" + shown + "'"), qPrintable(r.err));
        // The value is 20001 characters long, so this bound also catches a message that quotes it
        // shortened once and in full somewhere else.
        QVERIFY2(r.err.size() < 400, qPrintable(r.err.left(400)));
    }

    // A remark holds at most 100 characters when it is given (add, modify, import); one stored
    // longer by another program is listed whole and kept by a MODIFY that does not replace it,
    // and export refuses it rather than write a file that import refuses.
    void remark_length() {
        const Schedule s;
        // 100 characters but 200 bytes in UTF-8: accepting it shows that the limit counts
        // characters.
        const QString hundred = QString::fromUtf8("\xC3\xA9").repeated(100);
        QCOMPARE(s.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3", "--remark", hundred}), QString("1\n"));
        const QString json = s.ok({"export", "-"});
        QVERIFY(json.contains(hundred));

        // The 100-character remark is already stored, so every attempt with one more character
        // must leave it in place.
        const Unchanged unchanged{s};
        // One x more makes 101 characters. Given on the command line this is wrong usage, exit 2;
        // the same remark in an import file further down is exit 1.
        for (const QStringList& args :
             {QStringList{"add", "MON", "--time", "09:00:00", "--media", "MP3", "--remark", hundred + "x"},
              QStringList{"modify", "MON", "1", "--remark", hundred + "x"}}) {
            const Run r = s.cli(args);
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.startsWith("vestomark-cli: --remark: the remark is longer than 100 characters"),
                     qPrintable(r.err));
            QVERIFY(unchanged.holds());
        }
        QString longer = json;
        longer.replace(hundred, hundred + "x");
        Run r = s.cli({"import", "-"}, longer.toUtf8());
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("vestomark-cli: -: MONDAY task 1: the remark is longer than 100 characters\n"));
        QVERIFY(unchanged.holds());

        // Written by SQL because no command would accept 150 characters. There is no WHERE, as the
        // schedule holds a single task.
        s.exec("UPDATE SendMessageTable SET remark = '" + std::string(150, 'r') + "'");
        QCOMPARE(task_lines(s, "MON"), QStringList{"1\t08:00:00\tMP3\tONE\t1\t" + QString(150, 'r') + "\t"});
        // The change of time leaves the long remark alone; the length is checked when a remark is
        // given, not when one is carried over.
        s.ok({"modify", "MON", "1", "--time", "08:30:00"});
        QCOMPARE(task_lines(s, "MON"), QStringList{"1\t08:30:00\tMP3\tONE\t1\t" + QString(150, 'r') + "\t"});
        r = s.cli({"export", "-"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("vestomark-cli: MONDAY task 1: the remark is longer than 100 characters\n"));
        // A refused export must write nothing, or the receiver could take a part of the week for
        // all of it.
        QVERIFY(r.out.isEmpty());
    }

    // An import file is read up to 4 MiB, far more than any week's schedule; a larger one, or a
    // remark of megabytes within it, is refused at once instead of being stored for minutes.
    void outsized_import_is_refused_early_data() {
        QTest::addColumn<int>("remark_bytes");
        QTest::addColumn<QString>("message");
        // The two sizes lie on either side of the limit of 4194304 bytes. 6 MiB is stopped by the
        // size of the file; 3 MiB passes that check and has to be stopped by the length of the
        // remark.
        QTest::newRow("larger than 4 MiB") << 6 * 1024 * 1024 << "larger than 4 MiB, which no schedule file is";
        QTest::newRow("a remark of megabytes")
            << 3 * 1024 * 1024 << "MONDAY task 1: the remark is longer than 100 characters";
    }
    void outsized_import_is_refused_early() {
        QFETCH(int, remark_bytes);
        QFETCH(QString, message);
        const Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3", "--remark", "marker"});
        QByteArray json = s.ok({"export", "-"}).toUtf8();
        // The quotes are part of the search, so just the remark's value is replaced. Each m is one
        // byte, which makes remark_bytes the length in characters too.
        json.replace("\"marker\"", "\"" + QByteArray(remark_bytes, 'm') + "\"");
        QTemporaryDir dir;
        QFile file(dir.path() + "/big.json");
        // write() returns the number of bytes it took; a short write could bring the file under
        // the limit and test something else.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(json) == json.size());
        // Closing writes out what is still buffered before the command opens the file by its name.
        file.close();
        const Unchanged unchanged{s};
        // Refused by the size checks, before any entry is stored: how fast that is, bench_import tells.
        for (const bool from_stdin : {false, true}) {
            // The same bytes go in by both ways, so the limits must hold for standard input as
            // well as for a named file.
            const Run r = from_stdin ? s.cli({"import", "-"}, json) : s.cli({"import", file.fileName()});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(message), qPrintable(r.err.left(300)));
            QVERIFY(unchanged.holds());
        }
    }

    // Text stays text. Import refuses half a surrogate pair (which would be stored as "?") and a
    // NUL; a whole pair is one character.
    void imported_text_is_valid_data() {
        // The doubled backslash puts a JSON escape into the text, not the character itself, so it
        // is the import that has to decode and judge it.
        QTest::addColumn<QString>("escape");
        QTest::addColumn<QString>("message"); // empty: imported
        QTest::newRow("high half alone") << "\\ud800"
                                         << "holds an unpaired surrogate (such as \\ud800 alone)";
        QTest::newRow("low half alone") << "\\udfb5x"
                                        << "holds an unpaired surrogate";
        // Both halves are present but in the wrong order, so counting the halves would not be
        // enough to find the fault.
        QTest::newRow("halves swapped") << "\\udfb5\\ud83c"
                                        << "holds an unpaired surrogate";
        QTest::newRow("NUL") << "\\u0000"
                             << "the remark holds a NUL character";
        // 0xD83C and 0xDFB5 combine to 0x10000 + 0x3C * 0x400 + 0x3B5 = 0x1F3B5, the one character
        // that the test expects as the UTF-8 bytes F0 9F 8E B5.
        QTest::newRow("whole pair") << "\\ud83c\\udfb5"
                                    << "";
    }
    void imported_text_is_valid() {
        QFETCH(QString, escape);
        QFETCH(QString, message);
        const Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3", "--remark", "marker"});
        QString json = s.ok({"export", "-"});
        // The escape lands between ordinary letters, so a remark cut off or altered at that place
        // would show in the text after it.
        json.replace("\"marker\"", "\"ma" + escape + "rker\"");
        const Unchanged unchanged{s};
        const Run r = s.cli({"import", "-"}, json.toUtf8());
        if (message.isEmpty()) {
            QCOMPARE(r.code, 0);
            // The list has exactly one entry, so the imported Monday has to replace the stored
            // task and not be added to it.
            QCOMPARE(task_lines(s, "MON"),
                     QStringList{QString::fromUtf8("1\t08:00:00\tMP3\tONE\t1\tma\xF0\x9F\x8E\xB5rker\t")});
            // Leaves before the checks for a refusal, which apply only to rows with a message.
            return;
        }
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith("vestomark-cli: -: MONDAY task 1: ") && r.err.contains(message), qPrintable(r.err));
        QVERIFY(unchanged.holds());
    }

    // A stored remark with a NUL is shown whole, the NUL written \0 in a cell and \u0000 in
    // JSON; export refuses it, as import would. A stored text that is not UTF-8 is never
    // written as JSON.
    void stored_text_is_shown_safely() {
        const Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3"});
        // Stored through SQL because a command-line argument ends at its first NUL and could not
        // carry one.
        s.exec("UPDATE SendMessageTable SET remark = 'a' || char(0) || 'b'");
        QCOMPARE(task_lines(s, "MON"), QStringList{"1\t08:00:00\tMP3\tONE\t1\ta\\0b\t"});
        QVERIFY(s.ok({"tasks", "MON", "--json"}).contains("\"remark\": \"a\\u0000b\""));
        Run r = s.cli({"export", "-"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("vestomark-cli: MONDAY task 1: the remark holds a NUL character\n"));

        // CAST keeps the bytes as they are and does not check them. The last one, E9, opens a
        // three-byte UTF-8 sequence, but nothing follows it.
        s.exec("UPDATE SendMessageTable SET remark = CAST(X'636166E9' AS TEXT)");
        r = s.cli({"tasks", "MON", "--json"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("vestomark-cli: MONDAY step 1: column remark is not UTF-8 text\n"));
        QVERIFY(r.out.isEmpty());
        // The remark is made valid again so that mode is the only column left to complain about;
        // the byte FF occurs nowhere in UTF-8.
        s.exec("UPDATE SendMessageTable SET remark = '', mode = CAST(X'FF2C' AS TEXT)");
        r = s.cli({"tasks", "MON", "--json"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("vestomark-cli: MONDAY step 1: column mode is not UTF-8 text\n"));
        QVERIFY(r.out.isEmpty());
        // Monday's mode is still damaged, but days reports the day headers, so the bad AllSteps of
        // Tuesday, week '0x02,', is what it names.
        s.exec("UPDATE PreSendTable SET AllSteps = CAST(X'FF' AS TEXT) WHERE week = '0x02,'");
        r = s.cli({"days", "--json"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("vestomark-cli: TUESDAY day header: column AllSteps is not UTF-8 text\n"));
        QVERIFY(r.out.isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because a class with Q_OBJECT that is defined in a .cpp file needs its generated code in
// the same translation unit.
QTEST_GUILESS_MAIN(TestCliRobustness)
#include "test_cli_robustness.moc"
