// The editor's power times and zones, and what it does with failing writes and damaged rows.

#include "ScheduleEditorFixture.h"

// Drives the schedule editor through a Fixture the way its window would, then compares both the
// rows it stored and the state it shows. Each test builds its own Fixture, so no database or
// message leaks from one to the next. Tests that damage data usually follow one path: add healthy
// tasks, break a row by direct SQL or a trigger, run one editor operation, then check its result,
// the messages, the stored rows and the lists. Where the fault must exist before the editor loads,
// the Fixture is built with false and start() is called after the change.
class TestScheduleEditorZonesFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ADD and MODIFY put the power times into every day header, DELETE into the current day's only.
    void powerTimesSpread() {
        // The off time is set once and must survive every later step, while the on time changes
        // before MODIFY and again before DELETE. Comparing all seven headers after each operation
        // shows which of them it wrote.
        Fixture f;
        // Joins the four header columns into one text, hour before minute and on before off, so
        // 07:00 and 20:30 read as 0x07,0x00,0x14,0x1e. Seconds have no part in it. It returns the
        // text instead of comparing it because a failing QCOMPARE would leave only the lambda, not
        // the test.
        const auto power = [&](int day) {
            const Row h = day_header(f.db, day);
            return qs(h.at("H_PowerOn") + h.at("M_PowerOn") + h.at("H_PowerOff") + h.at("M_PowerOff"));
        };
        // Adding on day 5 shows that the spread does not depend on the current day: days before
        // and after it get the times too.
        f.ed().select_day(5);
        f.ed().set_power_on_time({7, 0, 0});
        f.ed().set_power_off_time({20, 30, 0});
        QVERIFY(f.add(8, 0, 0));
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(power(day), qs("0x07,0x00,0x14,0x1e,"));

        // Day 7 gets two tasks so that one is left after the deletion below, which keeps AllSteps
        // at 0x01 instead of dropping to zero.
        f.ed().select_day(7);
        QVERIFY(f.add(9, 0, 0));
        QVERIFY(f.add(10, 0, 0));
        f.ed().set_list_selection(0, {0});
        f.ed().set_power_on_time({5, 15, 0});
        QVERIFY(f.ed().modify_task());
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(power(day), qs("0x05,0x0f,0x14,0x1e,"));

        f.ed().set_list_selection(1, {1});
        f.ed().set_power_on_time({4, 45, 0});
        QVERIFY(f.ed().delete_tasks());
        // 04:45 is 0x04,0x2d. Day 7 alone has it, and the loop below expects the other six headers
        // to keep the 05:15 that MODIFY gave them.
        QCOMPARE(power(7), qs("0x04,0x2d,0x14,0x1e,"));
        QCOMPARE(qs(day_header(f.db, 7).at("AllSteps")), qs("0x01,"));
        for (int day = 1; day <= 6; ++day)
            QCOMPARE(power(day), qs("0x05,0x0f,0x14,0x1e,"));
    }

    void zoneThreeClickedOnceAndTwice() {
        Fixture f;
        f.ed().toggle_zone(3);
        QCOMPARE(zone_state(f.s(), 3), QString("open"));
        QVERIFY(f.add(8, 0, 0));
        // Zone 3 is the third bit of the first byte, 1 << 2 = 0x04. The same choice is stored a
        // second time in roombits as one digit per zone, so the third digit is 1. Both columns
        // have to agree.
        const Row task = day_tasks(f.db, 1).front();
        QCOMPARE(qs(task.at("zone")), qs("0x04,0x00,0x00,"));
        QVERIFY(task.at("roombits").starts_with("0,0,1,0,"));

        f.ed().toggle_zone(3);
        QCOMPARE(zone_state(f.s(), 3), QString("closed"));
        QVERIFY(f.add(9, 0, 0));
        // The second task is the last row of day 1. With every zone closed the editor still stores
        // all three bytes and all 24 digits as zeros; it does not leave the columns empty.
        const Row closed = day_tasks(f.db, 1).back();
        QCOMPARE(qs(closed.at("zone")), qs("0x00,0x00,0x00,"));
        QCOMPARE(qs(closed.at("roombits")), qs("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    }

    // Qt Test calls a slot named with _data first and then runs the matching test once per row, so
    // the two names must stay paired and the columns must match the QFETCH types.
    void zoneBytesAreSums_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("sharedBit");
        QTest::addColumn<QString>("text");
        QTest::newRow("zones 9 to 16 open") << 9 << ""
                                            << "0x00,0xff,0x00,";
        QTest::newRow("zones 1 to 8 open") << 1 << ""
                                           << "0xff,0x00,0x00,";
        // Two zones on one bit add up instead of being masked; the upload keeps the low byte.
        QTest::newRow("two zones share a bit") << 17 << "0x80,"
                                               << "0x00,0x00,0x17e,";
    }
    void zoneBytesAreSums() {
        QFETCH(int, first);
        QFETCH(QString, sharedBit);
        QFETCH(QString, text);
        // The editor is started only after the zone table has been changed, so it cannot have
        // picked up the former code of zone 17.
        Fixture f(false);
        if (!sharedBit.isEmpty())
            exec_sql(f.db, "UPDATE ZoneStateTable SET Open = '" + sharedBit.toStdString() + "' WHERE ZoneName = '17'");
        f.start();
        // All zones start closed, so one click each opens exactly eight neighbours, which fill one
        // of the three bytes when their bits differ.
        for (int z = first; z < first + 8; ++z)
            f.ed().toggle_zone(z);
        QVERIFY(f.add(8, 0, 0));
        QCOMPARE(qs(day_tasks(f.db, 1).front().at("zone")), text);
    }

    // Covers both directions: zone 5 fails to open and zone 6 fails to close. Each click gives one
    // message, and the shown state must not run ahead of a switch that did not happen.
    void failedSwitchKeepsZoneAsItWas() {
        Fixture f;
        f.ed().toggle_zone(6);
        // The rows go only after zone 6 has been opened, because that first click needs its row.
        exec_sql(f.db, "DELETE FROM ZoneStateTable WHERE ZoneName IN ('5', '6')");
        f.ed().toggle_zone(5);
        f.ed().toggle_zone(6);
        QCOMPARE(qlist(f.messages.texts()), QStringList({"Exception!", "Exception!"}));
        const EditorState& s = f.s();
        QCOMPARE(zone_state(s, 5), QString("closed"));
        QCOMPARE(zone_state(s, 6), QString("open"));
    }

    // Zones are read in ascending order and reading ends at the first gap. Zone 6 is therefore
    // closed, while 8 to 24 stay unread although their rows exist. The user gets a single message,
    // not one for each zone left out.
    void missingZoneRowStopsLoading() {
        Fixture f(false);
        exec_sql(f.db, "DELETE FROM ZoneStateTable WHERE ZoneName = '7'");
        f.start();
        QCOMPARE(qlist(f.messages.texts()),
                 QStringList({"The value of an error initializing the room found, please check the database "
                              "permissions"}));
        QCOMPARE(zone_state(f.s(), 6), QString("closed"));
        QCOMPARE(zone_state(f.s(), 7), QString("unread"));
        QCOMPARE(zone_state(f.s(), 24), QString("unread"));
        // An empty value is not "closed": the first click closes zone 8, the second opens it.
        f.ed().toggle_zone(8);
        QCOMPARE(zone_state(f.s(), 8), QString("closed"));
        f.ed().toggle_zone(8);
        QCOMPARE(zone_state(f.s(), 8), QString("open"));
    }

    void reloadAfterOpenShowsZonesAsTheyAre() {
        Fixture f;
        f.ed().toggle_zone(3);
        f.ed().toggle_zone(12);
        f.ed().reload_after_open();
        // No task is stored yet, so the reload has no row to take zones from and the two opened
        // ones fall back to closed.
        for (int z = 1; z <= kZoneCount; ++z)
            QCOMPARE(zone_state(f.s(), z), QString("closed"));
        // With a Monday task the first row's zones are shown, drawn as they are.
        f.ed().toggle_zone(2);
        QVERIFY(f.add(8, 0, 0));
        // Zone 4 is opened after the task was stored, so it exists only in the editor. The reload
        // has to drop it and bring back zone 2 from the stored row.
        f.ed().toggle_zone(4);
        f.ed().reload_after_open();
        for (int z = 1; z <= kZoneCount; ++z)
            QCOMPARE(zone_state(f.s(), z), QString(z == 2 ? "open" : "closed"));
        QVERIFY(f.messages.entries().empty());
    }

    // A zone opened before a reload whose zone rows cannot be read keeps no value: the task added
    // next sends the zones its buttons show, all closed.
    void reloadLeavesNoZoneValueFromBefore_data() {
        QTest::addColumn<int>("firstMissing"); // zones from this one on have no row
        QTest::newRow("no zone rows") << 1;
        QTest::newRow("rows from zone 5 on missing") << 5;
    }
    // The zones opened here differ in the second case: zone 3 still has a row and is read again as
    // closed, while zone 9 has none and becomes unread. If its old value survived, the second zone
    // byte would not be zero and the task would open a zone whose button does not show it.
    void reloadLeavesNoZoneValueFromBefore() {
        QFETCH(int, firstMissing);
        Fixture f;
        f.ed().toggle_zone(9);
        f.ed().toggle_zone(3);
        QCOMPARE(zone_state(f.s(), 9) + zone_state(f.s(), 3), QString("openopen"));
        // The cast makes the comparison numeric. As text, '10' sorts before '5', and zones 10 to
        // 24 would keep their rows.
        exec_sql(f.db, "DELETE FROM ZoneStateTable WHERE CAST(ZoneName AS INTEGER) >= " + std::to_string(firstMissing));
        f.ed().reload_after_open();
        for (int z = 1; z <= kZoneCount; ++z)
            QCOMPARE(zone_state(f.s(), z), QString(z < firstMissing ? "closed" : "unread"));
        QVERIFY(f.add(8, 0, 0));
        const Row task = day_tasks(f.db, 1).front();
        QCOMPARE(qs(task.at("zone")), qs("0x00,0x00,0x00,"));
        QCOMPARE(qs(task.at("roombits")), qs("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    }

    // Right after start-up the MEDIA list shows the first task's source; ADD must store that one.
    void mediaCodeFollowsShownEntry() {
        Fixture f;
        f.choose_media("MP3");
        QVERIFY(f.add(8, 0, 0));
        // The second editor opens the database file of the first, so it finds the MP3 task at its
        // start. The connection has to be switched before start(), and f must stay alive because
        // it owns the file.
        Fixture g(false);
        g.db.disconnect();
        g.db.connect(f.file.path());
        g.start();
        QCOMPARE(qs(g.s().media_list.text()), qs("MP3"));
        // No media is chosen in g, so the stored code can come only from the entry the list shows
        // by itself. The new 09:00 task follows the 08:00 one, hence index 1 below.
        g.ed().set_task_time({9, 0, 0});
        QVERIFY(g.ed().add_task());
        QCOMPARE(qs(day_tasks(g.db, 1)[1].at("media")), qs("0x05,"));
    }

    // Each trigger text is the middle part of a CREATE TRIGGER statement that the test completes.
    // The rows make an operation fail at different steps, so that changes made before the failing
    // step have to be undone as well.
    void failureLeavesDatabaseAsBefore_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("message");
        QTest::newRow("ADD: the row cannot be added") << "add"
                                                      << "BEFORE INSERT ON SendMessageTable" << kNotSaved;
        QTest::newRow("ADD: renumbering fails") << "add"
                                                << "BEFORE UPDATE OF steptitle ON SendMessageTable" << kNotSaved;
        // Only the header of day 7 is refused. The new task and the other headers can already be
        // written by then, so this row catches an ADD that keeps part of its work.
        QTest::newRow("ADD: a later day header cannot be written")
            << "add"
            << "BEFORE UPDATE ON PreSendTable WHEN NEW.week = '0x07,'" << kNotSaved;
        QTest::newRow("MODIFY: renumbering fails") << "modify"
                                                   << "BEFORE UPDATE OF steptitle ON SendMessageTable" << kNotSaved;
        QTest::newRow("MODIFY: the row cannot be written")
            << "modify"
            << "BEFORE UPDATE OF PlayTime ON SendMessageTable" << kNotSaved;
        QTest::newRow("DELETE: the header cannot be written") << "delete"
                                                              << "BEFORE UPDATE ON PreSendTable" << kNotDeleted;
        QTest::newRow("DELETE: renumbering fails") << "delete"
                                                   << "BEFORE UPDATE OF steptitle ON SendMessageTable" << kNotDeleted;
    }
    void failureLeavesDatabaseAsBefore() {
        QFETCH(QString, operation);
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        Fixture f;
        for (int h = 8; h <= 10; ++h)
            QVERIFY(f.add(h, 0, 0));
        // Time, power-on time and zone are all changed beforehand, so whatever an operation writes
        // differs from what is stored and a leftover shows up in the snapshot. The selected row
        // gives MODIFY and DELETE their target.
        f.ed().set_list_selection(0, {0});
        f.ed().set_task_time({23, 0, 0});
        f.ed().set_power_on_time({6, 0, 0});
        f.ed().toggle_zone(1);
        // Taken after the last edit, so that any difference found later comes from the operation
        // itself.
        const std::string before = schedule_snapshot(f.db);
        f.messages.clear();
        // RAISE(ABORT) undoes only the statement that fired the trigger and leaves an open
        // transaction with its earlier changes. The unchanged snapshot therefore depends on the
        // editor rolling back the rest.
        exec_sql(f.db, "CREATE TRIGGER fail " + trigger.toStdString() + " BEGIN SELECT RAISE(ABORT, 'x'); END");
        bool done = true;
        if (operation == "add")
            done = f.ed().add_task();
        else if (operation == "modify")
            done = f.ed().modify_task();
        else
            done = f.ed().delete_tasks();
        QVERIFY(!done);
        QCOMPARE(qs(f.messages.texts().back()), message);
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
        // The list must also still show the three tasks, without the 23:00 one that was being
        // saved and without a gap from a failed deletion.
        QCOMPARE(f.column(1), QStringList({"08:00:00", "09:00:00", "10:00:00"}));
        // The editor stays usable once the fault is gone.
        exec_sql(f.db, "DROP TRIGGER fail");
        QVERIFY(f.ed().add_task());
        // Three tasks plus this one make four. A leftover row from a failed ADD, or one lost in a
        // failed DELETE, would give another number.
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x04,"));
    }

    // A chosen entry whose code cannot be read leaves the code an earlier lookup gave: ADD and
    // MODIFY store nothing rather than a task that plays another entry, and the editor names the row.
    // A code that is not one byte's item cannot be read either: it would be sent as another byte.
    void unreadableCodeIsNeverStored_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("malformed"); // the text named; "-" for NULL
        // Both operations go through the same nine faults, since each of them saves the chosen
        // codes and must refuse on its own.
        for (const char* operation : {"add", "modify"}) {
            const std::string op = operation;
            QTest::newRow((op + ": media").c_str()) << operation << "MediaTable"
                                                    << "UPDATE MediaTable SET MediaHex = NULL WHERE Media = 'MP3'"
                                                    << "MediaHex"
                                                    << "MP3"
                                                    << "-";
            QTest::newRow((op + ": mode").c_str()) << operation << "modeTable"
                                                   << "UPDATE modeTable SET modeHex = NULL WHERE mode = 'ALL'"
                                                   << "modeHex"
                                                   << "ALL"
                                                   << "-";
            QTest::newRow((op + ": track").c_str()) << operation << "MusicTable"
                                                    << "UPDATE MusicTable SET MusicHex = NULL WHERE MusicID = '9'"
                                                    << "MusicHex"
                                                    << "9"
                                                    << "-";
            // Among these, 'zz,' is not a hexadecimal number, '0x100,' is 256 and so one more than
            // a byte holds, and '0x01,0x02,' has two items where one is expected.
            for (const char* bad : {"", "zz,", "0x100,", "0x01,0x02,"}) {
                const std::string b = bad;
                QTest::newRow((op + ": mode '" + b + "'").c_str())
                    << operation << "modeTable" << qs("UPDATE modeTable SET modeHex = '" + b + "' WHERE mode = 'ALL'")
                    << "modeHex"
                    << "ALL" << qs(b);
            }
            QTest::newRow((op + ": media 'zz,'").c_str())
                << operation << "MediaTable"
                << "UPDATE MediaTable SET MediaHex = 'zz,' WHERE Media = 'MP3'"
                << "MediaHex"
                << "MP3"
                << "zz,";
            QTest::newRow((op + ": track '0x100,'").c_str())
                << operation << "MusicTable"
                << "UPDATE MusicTable SET MusicHex = '0x100,' WHERE MusicID = '9'"
                << "MusicHex"
                << "9"
                << "0x100,";
        }
    }
    void unreadableCodeIsNeverStored() {
        QFETCH(QString, operation);
        QFETCH(QString, table);
        QFETCH(QString, fault);
        QFETCH(QString, column);
        QFETCH(QString, entry);
        QFETCH(QString, malformed);
        Fixture f;
        QVERIFY(f.add(8, 0, 0));
        // loosen_table comes before the fault here and in the later tests that write NULL into a
        // column; keep that order.
        loosen_table(f.db, table.toStdString());
        exec_sql(f.db, fault.toStdString());
        f.ed().set_list_selection(0, {0});
        // The entries are chosen after the fault is in place, so the lookup of the damaged one
        // fails while the code from the earlier ADD is still at hand. All three lists are set each
        // time, and unreadable_code() has to name the one that is damaged.
        f.choose_media("MP3");
        f.choose_mode("ALL");
        f.choose_track("9");
        f.ed().set_task_time({10, 0, 0});
        const std::string before = schedule_snapshot(f.db);
        f.messages.clear();
        QVERIFY(!(operation == "add" ? f.ed().add_task() : f.ed().modify_task()));
        QCOMPARE(qlist(f.messages.texts()).last(), qs(kNotSaved));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
        const auto unreadable = f.ed().unreadable_code();
        QVERIFY(unreadable);
        QCOMPARE(qs(unreadable->table), table);
        QCOMPARE(qs(unreadable->column), column);
        QCOMPARE(qs(unreadable->entry), entry);
        // A NULL code is reported with no malformed text and turned into "-" here, which keeps it
        // apart from a code that is present but cannot be read.
        QCOMPARE(unreadable->malformed ? qs(*unreadable->malformed) : QString("-"), malformed);
        // Another entry whose code reads is stored again.
        if (table == "MediaTable")
            f.choose_media("CD");
        else if (table == "modeTable")
            f.choose_mode("REPEAT");
        else
            f.choose_track("10");
        // Choosing a readable entry clears the report at once, before anything is saved.
        QVERIFY(!f.ed().unreadable_code());
        f.ed().set_list_selection(0, {0});
        QVERIFY(operation == "add" ? f.ed().add_task() : f.ed().modify_task());
    }

    // A list cell names a task only by a whole step number: a stored step number such as "2.5"
    // or "2x" is not a guess at task 2, whose data must neither be shown for it nor overwritten.
    void stepCellNamesNoOtherTask_data() {
        QTest::addColumn<QString>("steptitle");
        // The values are put into the SQL as they stand: 2.5 is a number, while '2x' brings its
        // own quotes and is stored as text.
        QTest::newRow("fraction") << "2.5";
        QTest::newRow("digits and letters") << "'2x'";
    }
    void stepCellNamesNoOtherTask() {
        QFETCH(QString, steptitle);
        Fixture f;
        for (int h = 8; h <= 10; ++h)
            QVERIFY(f.add(h, 0, 0, "t" + std::to_string(h)));
        // The third task loses its whole step number while tasks 1 and 2 keep theirs. A conversion
        // that stops at the first unfitting character would turn both values into 2 and reach the
        // task t9.
        exec_sql(f.db, "UPDATE SendMessageTable SET steptitle = " + steptitle.toStdString() + " WHERE steptitle = 3");
        f.ed().load_task_list();
        QCOMPARE(f.column(5), QStringList({"t8", "t9", "t10"}));
        const std::string before = schedule_snapshot(f.db);
        // The typed remark is a marker: if the click took the cell for task 2, it would be
        // replaced by "t9".
        f.ed().set_remark("typed");
        f.click_row(2);
        QCOMPARE(qs(f.s().remark), qs("typed"));
        // New values are set so that a MODIFY that hit any stored task would change the snapshot.
        f.ed().set_task_time({23, 0, 0});
        f.ed().set_remark("changed");
        f.messages.clear();
        QVERIFY(!f.ed().modify_task());
        QCOMPARE(qlist(f.messages.texts()), QStringList({kNotSaved}));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
    }

    // A row that cannot be read ends the list: the rows before it stay, and the load says so.
    void listKeepsRowsBeforeAnUnreadableRow_data() {
        QTest::addColumn<QString>("column");
        QTest::newRow("remark") << "remark";
        QTest::newRow("PlayTime") << "PlayTime";
        QTest::newRow("Music") << "Music";
    }
    void listKeepsRowsBeforeAnUnreadableRow() {
        QFETCH(QString, column);
        Fixture f;
        for (int h = 8; h <= 10; ++h)
            QVERIFY(f.add(h, 0, 0, "t" + std::to_string(h)));
        // The load succeeds while the rows are whole, which ties the later false to the damaged
        // row.
        QVERIFY(f.ed().load_task_list());
        loosen_table(f.db, "SendMessageTable");
        exec_sql(f.db, "UPDATE SendMessageTable SET " + column.toStdString() + " = NULL WHERE remark = 't9'");
        QVERIFY(!f.ed().load_task_list());
        // The middle row is the damaged one, so t10 is missing as well although it can be read.
        // The keys must shrink with the rows, or a click would be matched to the wrong entry. No
        // message appears; the return value is the only sign.
        QCOMPARE(f.column(5), QStringList({"t8"}));
        QCOMPARE(f.s().task_list.keys.size(), std::size_t{1});
        QVERIFY(f.messages.entries().empty());
    }

    // A click shows the fields read before the first one that cannot be read (track, mode, time,
    // media, zone, remark, roombits in that order); the remark, the source and the zones only when
    // the whole task reads.
    void clickOnADamagedTask_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("trackAndTimeShown");
        // Music is read first, so nothing after it is shown. media comes after track, mode and
        // time, so those three appear. roombits is last: even then the remark, already read, must
        // not be shown.
        QTest::newRow("Music NULL") << "Music" << false;
        QTest::newRow("media NULL") << "media" << true;
        QTest::newRow("roombits NULL") << "roombits" << true;
    }
    void clickOnADamagedTask() {
        QFETCH(QString, column);
        QFETCH(bool, trackAndTimeShown);
        Fixture f;
        f.choose_media("MP3");
        f.choose_track("7");
        f.ed().toggle_zone(2);
        QVERIFY(f.add(8, 15, 0, "stored"));
        loosen_table(f.db, "SendMessageTable");
        // The list is loaded while the task is still whole, because a damaged row would not be
        // listed and there would be nothing to click.
        f.ed().load_task_list();
        exec_sql(f.db, "UPDATE SendMessageTable SET " + column.toStdString() + " = NULL");
        // Every control is moved away from the stored task: zone 2 closed, track 9, 01:02:03 and
        // another remark. What the click changes can then be told from what it leaves alone.
        f.ed().toggle_zone(2);
        f.choose_track("9");
        f.ed().set_task_time({1, 2, 3});
        f.ed().set_remark("typed");
        f.click_row(0);
        QCOMPARE(f.s().task_time == (TimeValue{8, 15, 0}), trackAndTimeShown);
        // When Music cannot be read the track is emptied; it does not stay at the 9 chosen before.
        // The time, in contrast, keeps its typed value.
        QCOMPARE(qs(f.s().track_list.text()), qs(trackAndTimeShown ? "7" : ""));
        QCOMPARE(qs(f.s().remark), qs("typed"));
        QCOMPARE(zone_state(f.s(), 2), QString("closed"));
        QVERIFY(f.messages.entries().empty());
    }

    // The power pickers show a header only when all of it reads.
    void dayHeaderShownWhole() {
        Fixture f;
        f.ed().set_power_on_time({1, 2, 0});
        exec_sql(f.db, "UPDATE PreSendTable SET H_PowerOn = '0x07,', M_PowerOn = '0x10,' WHERE week = '0x01,'");
        QVERIFY(f.ed().show_day_header());
        // The header holds hexadecimal text, so 0x10 is minute 16.
        QVERIFY(f.s().power_on_time == (TimeValue{7, 16, 0}));
        f.ed().set_power_on_time({1, 2, 0});
        loosen_table(f.db, "PreSendTable");
        // Only the off minute is damaged and the on time could still be read as 07:16. The picker
        // must nevertheless stay at 01:02, because filling it before the whole header is read
        // would mix two states.
        exec_sql(f.db, "UPDATE PreSendTable SET M_PowerOff = NULL WHERE week = '0x01,'");
        QVERIFY(!f.ed().show_day_header());
        QVERIFY(f.s().power_on_time == (TimeValue{1, 2, 0}));
        // A header row that does not exist is answered like a damaged one, with false and no
        // message.
        exec_sql(f.db, "DELETE FROM PreSendTable WHERE week = '0x01,'");
        QVERIFY(!f.ed().show_day_header());
        QVERIFY(f.messages.entries().empty());
    }

    // Codes outside the fixed tables are shown as stored; close and AUX show neither mode nor track.
    void listShowsStoredCodes() {
        Fixture f;
        insert_task(f.db, 1, 1, "08:00:00");
        // The second row has media and mode codes without a name, so both appear as stored, while
        // track 0x1f appears as the decimal 31. The third row has media 0x01, shown as close, and
        // its stored mode and track are left blank.
        exec_sql(f.db, "INSERT INTO SendMessageTable (week, step, steptitle, media, Music, mode, PlayTime, remark) "
                       "VALUES ('0x01,', '0x02,', 2, '0x07,', '0x1f,', '0x09,', '09:00:00', 'r'), "
                       "('0x01,', '0x03,', 3, '0x01,', '0x1f,', '0x02,', '10:00:00', '')");
        f.ed().load_task_list();
        QCOMPARE(f.column(2), QStringList({"MP3", "0x07,", "close"}));
        QCOMPARE(f.column(3), QStringList({"ONE", "0x09,", ""}));
        QCOMPARE(f.column(4), QStringList({"1", "31", ""}));
    }

    void oneNotificationPerOperation() {
        Fixture f;
        QVERIFY(f.add(8, 0, 0));
        int calls = 0;
        // The callback is set after the ADD, so only the steps below are counted.
        f.ed().set_change_callback([&] { ++calls; });
        const auto before = f.ed().change_count();
        f.ed().set_task_time({1, 2, 3});
        f.ed().set_list_selection(0, {0});
        // Setting the time and the selection notifies nobody. The click then fills several fields
        // from the task but reports once, so a listener redraws a single time.
        QCOMPARE(calls, 0);
        f.ed().on_list_click();
        QCOMPARE(calls, 1);
        QCOMPARE(f.ed().change_count(), before + 1);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT that is defined in a .cpp file needs its generated code in the
// same translation unit.
QTEST_GUILESS_MAIN(TestScheduleEditorZonesFaults)
#include "test_schedule_editor_zones_faults.moc"
