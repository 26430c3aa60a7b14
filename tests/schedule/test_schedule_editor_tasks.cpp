// The editor's tasks: start-up, adding, changing and deleting, the step numbers and their count,
// and the choices a source offers.

#include "ScheduleEditorFixture.h"

// Drives the schedule editor without a window and checks its results in three places: the editor's
// state, the rows in the database and the messages it posted. Every test builds its own Fixture,
// so no state passes from one to the next. The usual path is to set the pickers, call add, modify
// or delete, then compare the reloaded list with the stored tasks and the day's AllSteps count.
// Refused or failed changes are checked by taking a snapshot of the schedule before and after.
// Slots ending in _data supply the rows for the test of the same name, which Qt Test runs once per
// row.
class TestScheduleEditorTasks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpState() {
        // Passing false leaves the start to the test, so the header row can be changed before the
        // editor first reads it.
        Fixture f(false);
        // Stored items are hex text with a trailing comma. Here 0x06 and 0x1e give 6:30 for power
        // on, and 0x16 and 0x00 give 22:00 for power off, the times expected below.
        exec_sql(f.db, "UPDATE PreSendTable SET H_PowerOn='0x06,', M_PowerOn='0x1e,', H_PowerOff='0x16,', "
                       "M_PowerOff='0x00,' WHERE week='0x01,'");
        f.start();
        const EditorState& s = f.s();
        QCOMPARE(qlist(s.media_list.entries), QStringList({"close", "CD", "Tune", "MP3", "AUX"}));
        QCOMPARE(s.media_list.selected, 0);
        QVERIFY(!f.ed().unreadable_code());
        // With "close" selected at start, modes and tracks are both empty and disabled. A list
        // that was empty but still enabled would fail here.
        QVERIFY(s.mode_list.entries.empty());
        QVERIFY(!s.mode_list.enabled);
        QVERIFY(s.track_list.entries.empty());
        QVERIFY(!s.track_list.enabled);
        QCOMPARE(s.current_day, std::uint8_t{1});
        QCOMPARE(s.checked_day, std::uint8_t{1});
        QVERIFY(s.power_on_time == (TimeValue{6, 30, 0}));
        QVERIFY(s.power_off_time == (TimeValue{22, 0, 0}));
        QVERIFY(s.task_time == TimeValue{});
        for (int z = 1; z <= kZoneCount; ++z)
            QCOMPARE(zone_state(s, z), QString("closed"));
        QVERIFY(f.messages.entries().empty());
    }

    // Follows one task from the pickers to the stored row, the frame bytes and the list row. The
    // three earlier tasks are there so that 14:30:05 comes last in time and gets step 4.
    void workedExampleRowsAndFrames() {
        Fixture f;
        f.ed().select_day(3);
        QVERIFY(f.add(8, 0, 0));
        QVERIFY(f.add(9, 0, 0));
        QVERIFY(f.add(10, 0, 0));
        f.choose_media("CD");
        f.choose_mode("ALL");
        f.choose_track("12");
        // Zones are packed eight to a byte, lowest bit first. Zone 3 is bit 2 of the first byte
        // (0x04), and zones 9 and 17 are bit 0 of the second and third bytes, giving
        // "0x04,0x01,0x01,". The roombits field holds the same choice as 24 separate flags.
        for (int zone : {3, 9, 17})
            f.ed().toggle_zone(zone);
        // Setting a power time changes only the editor's state. The ADD below is what writes it to
        // the headers.
        f.ed().set_power_on_time({6, 30, 0});
        f.ed().set_power_off_time({22, 0, 0});
        QVERIFY(f.add(14, 30, 5, "News"));

        const auto tasks = day_tasks(f.db, 3);
        QCOMPARE(tasks.size(), std::size_t{4});
        const Row expected_task = {{"Address", "0xfe,"},
                                   {"Len", "0x0c,"},
                                   {"Control", "0x01,"},
                                   {"week", "0x03,"},
                                   {"weektitle", "WEDNESDAY"},
                                   {"step", "0x04,"},
                                   {"steptitle", "4"},
                                   {"Hours", "0x0e,"},
                                   {"Minutes", "0x1e,"},
                                   {"Second", "0x05,"},
                                   {"media", "0x02,"},
                                   {"Music", "0x0c,"},
                                   {"mode", "0x02,"},
                                   {"zone", "0x04,0x01,0x01,"},
                                   {"PlayTime", "14:30:05"},
                                   {"remark", "News"},
                                   {"roombits", "0,0,1,0,0,0,0,0,1,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,"}};
        const Row& task = tasks[3];
        // The field name is joined to both sides so that a failed comparison shows which column
        // differs.
        for (const auto& [field, text] : expected_task)
            QCOMPARE(qs(field + "=" + task.at(field)), qs(field + "=" + text));

        const Row wednesday = day_header(f.db, 3);
        const Row expected_header = {{"Address", "0xfe,"},    {"Len", "0x07,"},       {"Control", "0x0a,"},
                                     {"AllSteps", "0x04,"},   {"H_PowerOn", "0x06,"}, {"M_PowerOn", "0x1e,"},
                                     {"H_PowerOff", "0x16,"}, {"M_PowerOff", "0x00,"}};
        for (const auto& [field, text] : expected_header)
            QCOMPARE(qs(field + "=" + wednesday.at(field)), qs(field + "=" + text));
        // The power times go to the headers of all seven days, not just to the day the task was
        // added to, so a change made while editing Wednesday also alters the other six.
        for (int day = 1; day <= 7; ++day) {
            const Row h = day_header(f.db, day);
            QCOMPARE(qs(h.at("H_PowerOn") + h.at("M_PowerOn") + h.at("H_PowerOff") + h.at("M_PowerOff")),
                     qs("0x06,0x1e,0x16,0x00,"));
        }

        // The frames the upload builds from these rows.
        ScheduleStore store(f.db);
        // Tasks are indexed from 0, so index 3 is the task with step 4.
        const auto task_bytes = task_frame_bytes(store.read_day_tasks(3).at(3));
        QVERIFY(task_bytes);
        // The second byte counts the bytes between itself and the last one, here 0x0C or 12. The
        // last byte is the low byte of the sum of all those before it, FE included: the sum is
        // 0x159, so it is 0x59. Mode comes before Music in the frame, though the row above lists
        // them the other way round.
        QCOMPARE(qs(bytes_to_hex(task_frame(0x03, *task_bytes))), qs("FE 0C 01 03 04 0E 1E 05 02 02 0C 04 01 01 59"));
        const auto header_bytes = header_frame_bytes(*store.read_day_header(3));
        QVERIFY(header_bytes);
        // The same rules give 7 for the length and a sum of 0x150, so the last byte is 0x50. The
        // fourth data position carries AllSteps, which must already include the new task.
        QCOMPARE(qs(bytes_to_hex(day_header_frame(0x03, *header_bytes))), qs("FE 07 0A 03 04 06 1E 16 00 50"));

        QCOMPARE(f.s().task_list.rows.size(), std::size_t{4});
        const TaskRow& shown = f.s().task_list.rows[3];
        QCOMPARE(qlist(std::vector<std::string>(shown.begin(), shown.end())),
                 QStringList({"4", "14:30:05", "CD", "ALL", "12", "News"}));
    }

    // Clicking a row brings every editor back to the stored task, whatever the editors held.
    void clickShowsStoredTask() {
        Fixture f;
        f.ed().select_day(2);
        f.choose_media("CD");
        f.choose_mode("REPEAT ALL");
        f.choose_track("7");
        f.ed().toggle_zone(1);
        f.ed().toggle_zone(20);
        QVERIFY(f.add(7, 5, 9, "line one\nline two"));
        // Zones 1 and 20 and the CD choices were in use for the first task. Moving to AUX must
        // leave mode and track blank in the new row instead of carrying over "REPEAT ALL" and "7".
        f.choose_media("AUX");
        QVERIFY(f.add(9, 0, 0, "aux"));
        QCOMPARE(f.column(2), QStringList({"CD", "AUX"}));
        QCOMPARE(f.column(3), QStringList({"REPEAT ALL", ""}));
        QCOMPARE(f.column(4), QStringList({"7", ""}));

        // Tuesday's header differs from the pickers: choosing the day loads it, and so does a click.
        exec_sql(f.db, "UPDATE PreSendTable SET H_PowerOn='0x05,', M_PowerOn='0x0f,' WHERE week='0x02,'");
        // 1:01 is a picker value that was never stored. Leaving the day and coming back must
        // replace it with the 5:15 just written to Tuesday's row (0x05, 0x0f).
        f.ed().set_power_on_time({1, 1, 0});
        f.ed().select_day(1);
        f.ed().select_day(2);
        QVERIFY(f.s().power_on_time == (TimeValue{5, 15, 0}));
        f.ed().set_power_on_time({1, 1, 0});

        // Zone 5 and 23:59:59 do not belong to the task in row 0. The click has to close that zone
        // and reset the time, not merely open the zones the task uses.
        f.ed().toggle_zone(5);
        f.ed().set_task_time({23, 59, 59});
        f.click_row(0);
        const EditorState& s = f.s();
        QVERIFY(s.power_on_time == (TimeValue{5, 15, 0}));
        QCOMPARE(qs(s.media_list.text()), qs("CD"));
        QCOMPARE(qs(s.mode_list.text()), qs("REPEAT ALL"));
        QVERIFY(s.mode_list.enabled);
        QCOMPARE(qs(s.track_list.text()), qs("7"));
        QVERIFY(s.track_list.enabled);
        QVERIFY(s.task_time == (TimeValue{7, 5, 9}));
        QCOMPARE(qs(s.remark), qs("line one\nline two"));
        for (int z = 1; z <= kZoneCount; ++z) {
            const bool open = z == 1 || z == 20;
            QCOMPARE(zone_state(s, z), QString(open ? "open" : "closed"));
        }

        // Going from a CD task to an AUX task must also disable the two lists that the previous
        // click enabled.
        f.click_row(1);
        QCOMPARE(qs(f.s().media_list.text()), qs("AUX"));
        QVERIFY(!f.s().track_list.enabled);
        QVERIFY(!f.s().mode_list.enabled);
    }

    // Guards the numeric order of steps. Sorted as text, "10" would come straight after "1", and
    // the last row would then be step 9.
    void stepTenListedAfterStepNine() {
        Fixture f;
        for (int h = 1; h <= 10; ++h)
            QVERIFY(f.add(h, 0, 0));
        QCOMPARE(f.column(0), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
        QCOMPARE(f.column(1).last(), qs("10:00:00"));
        QCOMPARE(qs(day_tasks(f.db, 1)[9].at("step")), qs("0x0a,"));
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x0a,"));
    }

    // A new task takes its place by time, not by order of entry, and the later ones move up.
    // Adding 7:30 after 8:00 and 12:00 turns steps 1 and 2 into 2 and 3. The readable steptitle
    // and the hex step must be renumbered together.
    void addBeforeAllTasksGetsStepOne() {
        Fixture f;
        QVERIFY(f.add(8, 0, 0, "eight"));
        QVERIFY(f.add(12, 0, 0, "noon"));
        QVERIFY(f.add(7, 30, 0, "early"));
        QCOMPARE(f.column(5), QStringList({"early", "eight", "noon"}));
        const auto tasks = day_tasks(f.db, 1);
        QCOMPARE(tasks.size(), std::size_t{3});
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(qs(tasks[i].at("steptitle")), qs(std::to_string(i + 1)));
            QCOMPARE(qs(tasks[i].at("step")), qs(format_item(i + 1)));
        }
        QCOMPARE(qs(tasks[0].at("PlayTime")), qs("07:30:00"));
    }

    void modifyMovesTaskLast() {
        Fixture f;
        QVERIFY(f.add(8, 0, 0, "first"));
        QVERIFY(f.add(9, 0, 0, "second"));
        QVERIFY(f.add(10, 0, 0, "third"));
        // The click both marks the row for MODIFY and loads its task into the editors, so changing
        // only the time keeps the remark "first", by which the moved task is recognised below.
        f.click_row(0);
        f.ed().set_task_time({23, 0, 0});
        QVERIFY(f.ed().modify_task());
        QCOMPARE(f.column(5), QStringList({"second", "third", "first"}));
        QCOMPARE(f.column(0), QStringList({"1", "2", "3"}));
        const auto tasks = day_tasks(f.db, 1);
        QCOMPARE(qs(tasks[2].at("step")), qs("0x03,"));
        QCOMPARE(qs(tasks[2].at("Hours")), qs("0x17,"));
        // A modified task changes its step from 1 to 3, but the number of tasks stays at three, so
        // the count must not grow.
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x03,"));
    }

    // A schedule that cannot be written shows as usual; each change keeps the window's text and
    // says why, and nothing changes.
    void changesOfAReadOnlyScheduleSayWhy_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("ADD") << "add" << kNotSaved;
        QTest::newRow("MODIFY") << "modify" << kNotSaved;
        QTest::newRow("DELETE") << "delete" << kNotDeleted;
    }
    void changesOfAReadOnlyScheduleSayWhy() {
        QFETCH(QString, change);
        QFETCH(QString, text);
        Fixture f;
        QVERIFY(f.add(8, 0, 0, "kept"));
        // The task is added while the database can still be written. The same file is then
        // reopened read-only and the editor started again, so there is a row to modify or delete.
        f.db.connect(f.file.path(), ScheduleDatabase::Use::ReadOnly);
        f.start();
        f.messages.clear();
        const std::string before = schedule_snapshot(f.db);
        // MODIFY works on the marked row and DELETE on the selected set, so both are prepared
        // whichever change is being tried.
        f.click_row(0);
        f.ed().set_list_selection(0, {0});
        const bool changed = change == "add"      ? f.add(9, 0, 0)
                             : change == "modify" ? f.ed().modify_task()
                                                  : f.ed().delete_tasks();
        QVERIFY(!changed);
        std::vector<std::string> shown; // DELETE asks first
        for (const auto& e : f.messages.entries())
            if (!e.question)
                shown.push_back(e.text);
        // The window's own text comes first, then a blank line and the reason from the database.
        // Comparing the whole list also proves that only one such message appears.
        QCOMPARE(shown, std::vector<std::string>{text.toStdString() + "\n\nthe schedule is read-only."});
        QCOMPARE(schedule_snapshot(f.db), before);
        QCOMPARE(f.column(5), QStringList{"kept"});
    }

    void deleteRowsTwoAndFourOfFive() {
        Fixture f;
        for (int h = 1; h <= 5; ++h)
            QVERIFY(f.add(h, 0, 0, "t" + std::to_string(h)));
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x05,"));
        // The first argument is the marked row and the second the selected rows, both counted from
        // 0, so {1, 3} means rows two and four.
        f.ed().set_list_selection(3, {1, 3});
        QVERIFY(f.ed().delete_tasks());
        const auto entries = f.messages.entries();
        QCOMPARE(entries.size(), std::size_t{1});
        QVERIFY(entries[0].question);
        QCOMPARE(qs(entries[0].text), qs("Are you sure you want to remove the items?"));
        QCOMPARE(qs(entries[0].caption), qs("Confirm Operation"));
        QCOMPARE(f.column(5), QStringList({"t1", "t3", "t5"}));
        QCOMPARE(f.column(0), QStringList({"1", "2", "3"}));
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x03,"));
        QCOMPARE(qs(day_tasks(f.db, 1)[2].at("step")), qs("0x03,"));
    }

    // DELETE removes the tasks of the selected rows, whatever step numbers the renumbering after
    // each one gives the others. Tasks are written straight into the table as "step@time".
    void deleteTakesTheSelectedTasks_data() {
        QTest::addColumn<QStringList>("tasks");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("remaining");
        // The list follows step order, so rows 0 and 2 are 10:00 and 12:00. Once step 1 is gone
        // the other two become 1 and 2, and looking for the old step 3 would miss 12:00.
        QTest::newRow("step order differs from time order")
            << QStringList{"1@10:00:00", "2@08:00:00", "3@12:00:00"} << QList<int>{0, 2} << QStringList{"08:00:00"};
        QTest::newRow("the step just below a later task")
            << QStringList{"1@09:00:00", "2@11:00:00", "3@10:00:00", "4@12:00:00"} << QList<int>{1, 3}
            << QStringList{"09:00:00", "10:00:00"};
        // Deleting by step number alone would take both tasks numbered 2, but only 09:00 is
        // selected.
        QTest::newRow("two tasks with one step number, one selected")
            << QStringList{"1@08:00:00", "2@09:00:00", "2@10:00:00"} << QList<int>{1}
            << QStringList{"08:00:00", "10:00:00"};
    }
    void deleteTakesTheSelectedTasks() {
        QFETCH(QStringList, tasks);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, remaining);
        Fixture f;
        f.ed().select_day(7);
        for (const QString& t : tasks)
            insert_task(f.db, 7, t.section('@', 0, 0).toInt(), t.section('@', 1).toStdString());
        set_step_count(f.db, 7, format_item(tasks.size()));
        // The rows were written behind the editor's back, so its list must be reloaded before row
        // numbers can be selected.
        f.ed().load_task_list();
        f.ed().set_list_selection(selected.front(), std::set<int>(selected.begin(), selected.end()));
        QVERIFY(f.ed().delete_tasks());
        QCOMPARE(qlist(f.messages.texts()), QStringList({"Are you sure you want to remove the items?"}));
        QCOMPARE(f.column(1), remaining);
        QStringList steps, items;
        for (const Row& row : day_tasks(f.db, 7)) {
            steps << qs(row.at("steptitle"));
            items << qs(row.at("step"));
        }
        QStringList expected_steps, expected_items;
        // Whatever numbers the rows began with, including duplicates, the survivors must end up as
        // 1, 2, 3 and so on without gaps, and AllSteps must equal how many are left.
        for (int n = 1; n <= remaining.size(); ++n) {
            expected_steps << QString::number(n);
            expected_items << qs(format_item(n));
        }
        QCOMPARE(steps, expected_steps);
        QCOMPARE(items, expected_items);
        QCOMPARE(qs(day_header(f.db, 7).at("AllSteps")), qs(format_item(remaining.size())));
    }

    void refusalsChangeNothing_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("mark");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        // A mark of -1 goes with an empty selection. The answer is irrelevant in these two rows,
        // because the operation stops at its notice before asking anything.
        QTest::newRow("modify without a mark")
            << "modify" << -1 << true << "Please select the item you want to modify.";
        QTest::newRow("delete without a mark")
            << "delete" << -1 << true << "Please select the items you want to delete.";
        QTest::newRow("delete cancelled") << "delete" << 0 << false << "Are you sure you want to remove the items?";
    }
    void refusalsChangeNothing() {
        QFETCH(QString, operation);
        QFETCH(int, mark);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(f.add(8, 0, 0));
        const std::string before = schedule_snapshot(f.db);
        f.messages.clear();
        f.messages.default_answer = answer;
        f.ed().set_list_selection(mark, mark >= 0 ? std::set<int>{mark} : std::set<int>{});
        QVERIFY(!(operation == "modify" ? f.ed().modify_task() : f.ed().delete_tasks()));
        QCOMPARE(qlist(f.messages.texts()), QStringList({message}));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
    }

    void limitOfNinetyNineTasks_data() {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("refused");
        // 0x62 is 98, so one more task fits and brings the count to 0x63, or 99. The other rows
        // already stand at the limit or above it.
        QTest::newRow("98 tasks") << 98 << "0x62," << false;
        QTest::newRow("99 tasks") << 99 << "0x63," << true;
        QTest::newRow("count above 99") << 99 << "0x64," << true;
        QTest::newRow("count written in decimal") << 99 << "99," << true;
    }
    void limitOfNinetyNineTasks() {
        QFETCH(int, tasks);
        QFETCH(QString, count);
        QFETCH(bool, refused);
        Fixture f;
        // Times run from 00:00:01 upwards, with i = 61 giving 00:01:01, so they are all different
        // and earlier than 23:00:00. The added task therefore comes last and takes step 99.
        for (int i = 1; i <= tasks; ++i)
            insert_task(f.db, 1, i, time_text(0, i / 60, i % 60));
        set_step_count(f.db, 1, count.toStdString());
        const std::string before = schedule_snapshot(f.db);
        // The list is deliberately not reloaded after the rows are written. ADD must judge the
        // limit by what the database holds now, not by what the editor read at start.
        QCOMPARE(f.add(23, 0, 0), !refused);
        if (refused) {
            QCOMPARE(qlist(f.messages.texts()), QStringList({"The task list items can not be more than 99!"}));
            QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
            return;
        }
        QVERIFY(f.messages.entries().empty());
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x63,"));
        const auto rows = day_tasks(f.db, 1);
        QCOMPARE(rows.size(), std::size_t{99});
        QCOMPARE(qs(rows.back().at("step") + rows.back().at("steptitle") + rows.back().at("PlayTime")),
                 qs("0x63,9923:00:00"));
    }

    // A stored count is a signed 32-bit number whichever base it is written in; one that reads as
    // negative counts from 0, so ADD and DELETE mend it instead of refusing the day for good.
    void damagedStepCountIsMended_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("after");
        // 0xffffffff read as a signed 32-bit number is -1. It counts as 0, so ADD writes 1, and
        // DELETE in the next row writes 0 instead of a negative count.
        QTest::newRow("hex all ones, ADD") << "0xffffffff," << 0 << "add"
                                           << "0x01,";
        QTest::newRow("hex all ones, DELETE") << "0xffffffff," << 1 << "delete"
                                              << "0x00,";
        QTest::newRow("decimal -1, ADD") << "-1," << 0 << "add"
                                         << "0x01,";
        // Only the low 32 bits are kept: 0x100000002 becomes 2, and ADD makes it 3.
        QTest::newRow("hex beyond 32 bits wraps") << "0x100000002," << 2 << "add"
                                                  << "0x03,";
    }
    void damagedStepCountIsMended() {
        QFETCH(QString, count);
        QFETCH(int, tasks);
        QFETCH(QString, operation);
        QFETCH(QString, after);
        Fixture f;
        for (int i = 1; i <= tasks; ++i)
            insert_task(f.db, 1, i, time_text(8, i, 0));
        set_step_count(f.db, 1, count.toStdString());
        f.ed().load_task_list();
        if (operation == "add") {
            QVERIFY(f.add(23, 0, 0));
            QVERIFY(f.messages.entries().empty());
        } else {
            f.ed().set_list_selection(0, {0});
            QVERIFY(f.ed().delete_tasks());
            QCOMPARE(qlist(f.messages.texts()), QStringList({"Are you sure you want to remove the items?"}));
        }
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), after);
    }

    // What each source offers, and the codes a task then gets.
    void choicesOfASource_data() {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<QString>("mediaCode");
        QTest::addColumn<QString>("modeCode");
        QTest::addColumn<QString>("trackCode");
        // The codes are those of a task added without choosing a mode or track, so they show the
        // defaults: the first mode and track 1. ONE has code 0x00, the same code stored when a
        // source has no modes, so the mode code alone cannot tell these cases apart.
        QTest::newRow("CD offers the MP3 modes")
            << "CD" << QStringList({"ONE", "REPEAT", "ALL", "REPEAT ALL"}) << 255 << "0x02,"
            << "0x00,"
            << "0x01,";
        // Mode codes are not positions in the list: AM is the first entry for Tune, yet it is
        // stored as 0x05.
        QTest::newRow("Tune offers its bands") << "Tune" << QStringList({"AM", "FM"}) << 255 << "0x03,"
                                               << "0x05,"
                                               << "0x01,";
        QTest::newRow("AUX offers nothing") << "AUX" << QStringList() << 0 << "0x09,"
                                            << "0x00,"
                                            << "0x00,";
        QTest::newRow("a source without modes") << "LINE" << QStringList() << 0 << "0x0b,"
                                                << "0x00,"
                                                << "0x00,";
    }
    void choicesOfASource() {
        QFETCH(QString, media);
        QFETCH(QStringList, modes);
        QFETCH(int, tracks);
        QFETCH(QString, mediaCode);
        QFETCH(QString, modeCode);
        QFETCH(QString, trackCode);
        Fixture f(false);
        // LINE is a source with no modes or tracks of its own. It is inserted before the start so
        // that it is there when the editor loads its sources.
        exec_sql(f.db, "INSERT INTO MediaTable (Media, MediaHex, IsUse) VALUES ('LINE', '0x0b,', 'true')");
        f.start();
        // Start from a source whose lists are full, so emptied lists show.
        f.choose_media("MP3");
        f.choose_media(media.toStdString());
        const EditorState& s = f.s();
        QCOMPARE(qlist(s.mode_list.entries), modes);
        QCOMPARE(s.mode_list.enabled, !modes.isEmpty());
        QCOMPARE(static_cast<int>(s.track_list.entries.size()), tracks);
        QCOMPARE(s.track_list.enabled, tracks > 0);
        // Track entries begin at "1", so index 11 holds "12".
        if (tracks > 0)
            QCOMPARE(qs(s.track_list.entries[11]), qs("12"));
        QVERIFY(f.add(6, 0, 0));
        const Row task = day_tasks(f.db, 1).front();
        QCOMPARE(qs(task.at("media") + task.at("mode") + task.at("Music")), mediaCode + modeCode + trackCode);
        QVERIFY(f.messages.entries().empty());
    }

    // A selection goes whole or not at all: a row that fails keeps the others too, with one message.
    void deleteIsAllOrNothing() {
        Fixture f;
        for (int h = 1; h <= 5; ++h)
            QVERIFY(f.add(h, 0, 0, "t" + std::to_string(h)));
        // The trigger makes the deletion of step 4 fail while step 2 could be deleted. In SQLite,
        // ABORT undoes only the failing statement, so the other selected task survives only if the
        // editor treats the whole selection as one change.
        exec_sql(f.db, "CREATE TRIGGER fail BEFORE DELETE ON SendMessageTable WHEN OLD.steptitle = 4 "
                       "BEGIN SELECT RAISE(ABORT, 'x'); END");
        const std::string before = schedule_snapshot(f.db);
        f.ed().set_list_selection(1, {1, 3});
        QVERIFY(!f.ed().delete_tasks());
        // The first message is the confirmation question, which mid(1) skips. What remains must be
        // exactly one failure notice.
        QCOMPARE(qlist(f.messages.texts()).mid(1), QStringList({kNotDeleted}));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
        QCOMPARE(f.column(5), QStringList({"t1", "t2", "t3", "t4", "t5"}));

        exec_sql(f.db, "DROP TRIGGER fail");
        // The same selection succeeds once the trigger is gone, so the failed attempt has left
        // nothing behind that blocks a later one.
        f.ed().set_list_selection(1, {1, 3});
        QVERIFY(f.ed().delete_tasks());
        QCOMPARE(f.column(5), QStringList({"t1", "t3", "t5"}));
        QCOMPARE(f.column(0), QStringList({"1", "2", "3"}));
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x03,"));
    }

    // A list row whose task is already gone (changed behind the list) lowers no step count.
    void deleteOfAMissingTaskLowersNothing() {
        Fixture f;
        QVERIFY(f.add(8, 0, 0));
        QVERIFY(f.add(9, 0, 0));
        // The editor still lists two rows, and the header still counts two, although step 2 has
        // gone from the table. The snapshot is taken after this, so it holds that mismatch and the
        // failed DELETE must leave it alone.
        exec_sql(f.db, "DELETE FROM SendMessageTable WHERE steptitle = 2");
        const std::string before = schedule_snapshot(f.db);
        f.ed().set_list_selection(1, {1});
        QVERIFY(!f.ed().delete_tasks());
        QCOMPARE(qlist(f.messages.texts()).last(), qs(kNotDeleted));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
        // The failed DELETE still refreshes the list, so the row without a task disappears from
        // view.
        QCOMPARE(f.column(1), QStringList({"08:00:00"}));
    }

    // A count that already says 0 stays 0 when a task it did not count is deleted.
    void stepCountNeverBelowZero() {
        Fixture f;
        // The task is inserted without setting a count, so the header still says 0, and
        // subtracting one for the deletion would give -1.
        insert_task(f.db, 1, 1, "08:00:00");
        f.ed().load_task_list();
        f.ed().set_list_selection(0, {0});
        QVERIFY(f.ed().delete_tasks());
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x00,"));
        QCOMPARE(qlist(f.messages.texts()), QStringList({"Are you sure you want to remove the items?"}));
    }
};

// Supplies a main function with a QCoreApplication and no GUI, so the tests can run on a machine
// without a display.
QTEST_GUILESS_MAIN(TestScheduleEditorTasks)
#include "test_schedule_editor_tasks.moc"
