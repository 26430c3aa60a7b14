// Undo and redo of the editor's edits, the edits of several days, and what the status line says.

#include "ScheduleEditorFixture.h"
#include "schedule/DayCopy.h"

#include <functional>

namespace {
using Operation = std::function<bool(Fixture&)>;

// Monday 08:00, 10:00 and 12:00, Tuesday 09:00 and Wednesday 07:30, all through ADD, with Monday listed.
void prepare_week(Fixture& f) {
    // Opens zone 2 for all the tasks added below; without it each add would bring the warning that
    // no zone is open.
    f.ed().toggle_zone(2);
    // The order matters. Monday comes last and so stays the selected day, and its 12:00 task is
    // the newest edit, the one the undo and redo status texts name. Five adds leave five steps in
    // the history.
    for (const auto& [day, h, m] : {std::tuple{2, 9, 0}, {3, 7, 30}, {1, 8, 0}, {1, 10, 0}, {1, 12, 0}}) {
        f.ed().select_day(static_cast<std::uint8_t>(day));
        // Set after select_day for each task, because choosing a day loads that day's own power
        // times into the pickers.
        f.ed().set_power_on_time({6, 0, 0});
        f.ed().set_power_off_time({18, 0, 0});
        QVERIFY(f.add(h, m, 0, "r" + std::to_string(day)));
    }
}

// Another program's connection to the same file.
struct OtherProgram {
    // A separate connection, so what it writes reaches the file without passing through the editor
    // or its history.
    ScheduleDatabase db{kTestPassword};
    explicit OtherProgram(const TestDb& file) { db.connect(file.path()); }
};
} // namespace

// Lets a QVariant hold an Operation, which addColumn and QFETCH need. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestEditHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is one edit made on the prepared week, with Monday showing 08:00, 10:00 and 12:00,
    // and the label the history should give it. The operation returns whether the edit succeeded.
    void applyUndoRedo_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("label");
        QTest::newRow("add") << Operation([](Fixture& f) { return f.add(9, 30, 0, "new"); }) << "ADD MONDAY 09:30:00";
        // 06:00 lies before Monday's first task, so the existing tasks all move one place down and
        // undo must bring their old step numbers back.
        QTest::newRow("add before all, new power times") << Operation([](Fixture& f) {
            f.ed().set_power_on_time({5, 0, 0});
            return f.add(6, 0, 0);
        }) << "ADD MONDAY 06:00:00";
        // Takes the first row, 08:00, to 23:00, so its place in the day's order changes along with
        // its time.
        QTest::newRow("modify moves the task last") << Operation([](Fixture& f) {
            f.ed().set_list_selection(0, {0});
            f.ed().set_task_time({23, 0, 0});
            return f.ed().modify_task();
        }) << "MODIFY MONDAY 23:00:00";
        // Rows 0 and 2 are not neighbours: 08:00 and 12:00 go and 10:00 stays. For several tasks
        // the label gives their number instead of a time.
        QTest::newRow("delete two") << Operation([](Fixture& f) {
            f.ed().set_list_selection(2, {0, 2});
            return f.ed().delete_tasks();
        }) << "DELETE MONDAY 2 tasks";
        QTest::newRow("copy a day over two") << Operation([](Fixture& f) {
            // The copy writes through a connection of its own, as the copy dialog's does.
            OtherProgram dialog(f.file);
            DayCopy copy(dialog.db, f.messages);
            // DayCopy hands its edit to this recorder instead of running it unrecorded. Passing
            // &db makes the editor record through the dialog's connection, the one the edit writes
            // with.
            copy.set_recorder([&](ScheduleDatabase& db, std::string label, const std::vector<std::uint8_t>& days,
                                  const std::function<void()>& edit) { f.ed().record_edit(label, days, edit, &db); });
            return copy.copy_days(1, {2, 3});
        }) << "COPY MONDAY TO TUESDAY, WEDNESDAY";
        // Covers two days that have tasks and Friday, which has none, and must still come out as
        // one step in the history.
        QTest::newRow("add to three days") << Operation([](Fixture& f) {
            f.ed().set_task_time({11, 15, 0});
            return f.ed().add_task_to_days({1, 2, 5});
        }) << "ADD 11:15:00 TO MONDAY, TUESDAY, FRIDAY";
        QTest::newRow("copy tasks into days") << Operation([](Fixture& f) {
            f.ed().set_list_selection(1, {0, 1});
            return f.ed().copy_tasks_to_days({2, 3});
        }) << "COPY TASKS TO TUESDAY, WEDNESDAY";
        QTest::newRow("whole week replaced") << Operation([](Fixture& f) {
            // All seven days are named because the whole week is replaced, although the new
            // program is for day 4 alone. Its two tasks are equal, both at 07:00, so undo and redo
            // have to cope with rows that differ only in key and step.
            f.ed().record_edit("IMPORT", {1, 2, 3, 4, 5, 6, 7}, [&] {
                TaskValues t;
                t.time = {7, 0, 0};
                ScheduleStore(f.db).replace_week({DayProgram{4, {{6, 0, 0}, {20, 0, 0}}, {t, t}}});
            });
            return true;
        }) << "IMPORT";
    }
    // Each edit, undone, leaves both tables exactly as before it (row keys included) and, redone,
    // exactly as after it; the list and pickers follow.
    void applyUndoRedo() {
        QFETCH(Operation, operation);
        QFETCH(QString, label);
        Fixture f;
        prepare_week(f);
        f.ed().select_day(1);
        const std::string before = schedule_snapshot(f.db);
        // Five after prepare_week; counting relative to it shows that an edit over several days is
        // still a single step.
        const std::size_t depth = f.ed().history().undo_count();
        QVERIFY(operation(f));
        const std::string after = schedule_snapshot(f.db);
        // Without this an operation that did nothing would pass the undo check below for free.
        QVERIFY(after != before);
        QCOMPARE(f.ed().history().undo_count(), depth + 1);
        QCOMPARE(qs(f.ed().history().undo_label()), label);
        // Some operations write past the editor's list, so it is loaded afresh before its rows
        // serve as the reference for the list after the redo.
        f.ed().load_task_list();
        const auto listed = f.s().task_list.rows;

        QVERIFY(f.ed().undo());
        QCOMPARE(schedule_snapshot(f.db), before);
        // The label moves unchanged from the undo side to the redo side.
        QCOMPARE(qs(f.ed().history().redo_label()), label);
        QVERIFY(f.ed().redo());
        QCOMPARE(schedule_snapshot(f.db), after);
        QVERIFY(f.s().task_list.rows == listed);
        // Undone again after the redo: the redo put the very rows back that the undo takes away.
        QVERIFY(f.ed().undo());
        QCOMPARE(schedule_snapshot(f.db), before);
    }

    // Undo walks back through every edit of the session in turn, and redo forward again.
    void undoesASeriesInTurn() {
        Fixture f;
        // Taken before any edit, so undoing the whole series can be checked against the untouched
        // database.
        const std::string empty = schedule_snapshot(f.db);
        prepare_week(f);
        const std::string built = schedule_snapshot(f.db);
        // Only the five adds count; toggling a zone, choosing days and setting the pickers are no
        // steps.
        QCOMPARE(f.ed().history().undo_count(), std::size_t{5});
        // Each undo must lower the count. If one fails, QVERIFY leaves the test, so the loop
        // cannot run forever.
        while (f.ed().history().undo_count() > 0)
            QVERIFY(f.ed().undo());
        QCOMPARE(schedule_snapshot(f.db), empty);
        QVERIFY(!f.ed().undo());
        QCOMPARE(qs(f.ed().status()), qs("Nothing to undo."));
        while (f.ed().history().redo_count() > 0)
            QVERIFY(f.ed().redo());
        QCOMPARE(schedule_snapshot(f.db), built);
        // A new edit after undos drops what could have been redone.
        QVERIFY(f.ed().undo());
        // The undo just before leaves one step to redo, which this add must discard.
        QVERIFY(f.add(13, 0, 0));
        QCOMPARE(f.ed().history().redo_count(), std::size_t{0});
    }

    // The edit to be undone is always the add of MONDAY 09:30; applies says whether the undo
    // should still go through after the other program's change.
    void otherProgram_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("applies");
        QTest::newRow("a task of the day")
            << "UPDATE SendMessageTable SET remark = 'by hand' WHERE PlayTime = '08:00:00'" << false;
        QTest::newRow("a task added to the day")
            << "INSERT INTO SendMessageTable (week, PlayTime, steptitle) VALUES ('0x01,', '20:00:00', 9)" << false;
        // Expected to block although it belongs to Saturday: a foreign change in the header table
        // counts here even for a day the edit did not name, while the row below shows that a
        // foreign task on another day does not.
        QTest::newRow("a power time of another day")
            << "UPDATE PreSendTable SET H_PowerOn = '0x02,' WHERE week = '0x06,'" << false;
        QTest::newRow("a task of another day")
            << "UPDATE SendMessageTable SET remark = 'x' WHERE week = '0x03,'" << true;
    }
    // An undo over rows another program has changed since says so and changes nothing; a change
    // outside what the edit touched does not stand in its way.
    void otherProgram() {
        QFETCH(QString, change);
        QFETCH(bool, applies);
        Fixture f;
        prepare_week(f);
        // The sixth edit, after the five of prepare_week.
        QVERIFY(f.add(9, 30, 0));
        OtherProgram other(f.file);
        exec_sql(other.db, change.toStdString());
        const std::string changed = schedule_snapshot(f.db);
        QCOMPARE(f.ed().undo(), applies);
        // The undo went through: 09:30 is gone and Monday lists its three tasks again.
        if (applies) {
            QVERIFY(!f.s().task_list.rows.empty());
            QCOMPARE(f.s().task_list.rows.size(), std::size_t{3});
            return;
        }
        QCOMPARE(schedule_snapshot(f.db), changed);
        // The refused step stays in the history instead of being dropped.
        QCOMPARE(f.ed().history().undo_count(), std::size_t{6});
        QCOMPARE(qs(f.ed().status()), qs("Cannot undo ADD MONDAY 09:30:00: the schedule was changed by another "
                                         "program since. Nothing was changed."));
    }

    // The history keeps the last kDepth edits; OPEN's reload forgets them all.
    void depthAndReload() {
        // Three edits more than the history holds: N0, N1 and N2 fall out, and the newest label is
        // kDepth + 2.
        Fixture f;
        for (std::size_t i = 0; i < EditHistory::kDepth + 3; ++i)
            f.ed().record_edit("N" + std::to_string(i), {1}, [&] {
                // Neighbouring edits write different counts, also where i % 50 goes from 49 back
                // to 0. That matters because an edit that changes nothing is not recorded.
                exec_sql(f.db, "UPDATE PreSendTable SET AllSteps = '" + format_item(static_cast<long long>(i % 50)) +
                                   "' WHERE week = '0x01,'");
            });
        QCOMPARE(f.ed().history().undo_count(), EditHistory::kDepth);
        // An edit that changes nothing is no step.
        f.ed().record_edit("same", {1}, [] {});
        QCOMPARE(qs(f.ed().history().undo_label()), qs("N" + std::to_string(EditHistory::kDepth + 2)));
        f.ed().reload_after_open();
        QCOMPARE(f.ed().history().undo_count(), std::size_t{0});
    }

    // ADD to several days is one transaction: a day without room is named and none gets the task;
    // a failure on the last day takes the others' back too.
    void addToDaysIsWhole() {
        Fixture f;
        prepare_week(f);
        // 0x63 is 99, so Wednesday is full; 0x62 is 98, which leaves Friday one place. Only
        // Wednesday may be named in the refusal.
        set_step_count(f.db, 3, "0x63,");
        set_step_count(f.db, 5, "0x62,");
        const std::string before = schedule_snapshot(f.db);
        // Drops whatever the setup showed, so the list compared below holds only the refusal.
        f.messages.clear();
        QVERIFY(!f.ed().add_task_to_days({1, 3, 5}));
        QCOMPARE(schedule_snapshot(f.db), before);
        const QString refused = "The task list items can not be more than 99! No room on WEDNESDAY; nothing was added.";
        QCOMPARE(qlist(f.messages.texts()), QStringList({refused}));
        QCOMPARE(qs(f.ed().status()), refused);

        // RAISE(FAIL) keeps what was already written and does not end the transaction. Monday and
        // Tuesday are therefore put back only if the editor rolls back the whole add.
        exec_sql(f.db, "CREATE TRIGGER fail BEFORE INSERT ON SendMessageTable WHEN NEW.week = '0x05,' "
                       "BEGIN SELECT RAISE(FAIL, 'refused'); END");
        QVERIFY(!f.ed().add_task_to_days({1, 2, 5}));
        QCOMPARE(schedule_snapshot(f.db), before);
        exec_sql(f.db, "DROP TRIGGER fail");

        f.ed().set_task_time({14, 0, 0});
        // The days are given out of order on purpose of the check: each one still gets the task in
        // its own time order.
        QVERIFY(f.ed().add_task_to_days({5, 1, 2}));
        // 98 + 1 = 99. Friday had no task rows, so the new count builds on the stored one and not
        // on a count of rows.
        QCOMPARE(qs(day_header(f.db, 5).at("AllSteps")), qs("0x63,"));
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x04,"));
        QStringList tuesday;
        for (const Row& t : day_tasks(f.db, 2))
            tuesday << qs(t.at("steptitle") + "@" + t.at("PlayTime"));
        QCOMPARE(tuesday, QStringList({"1@09:00:00", "2@14:00:00"}));
        // Monday is still the listed day, so its list must already show the new task.
        QCOMPARE(f.column(1), QStringList({"08:00:00", "10:00:00", "12:00:00", "14:00:00"}));
    }

    // Tasks copied into other days join those days' own tasks in time order; the limit holds.
    void copyTasksMerges() {
        Fixture f;
        prepare_week(f);
        // Picks 08:00 and 12:00, which fall on either side of Tuesday's own 09:00.
        f.ed().set_list_selection(2, {0, 2});
        // Monday is the day the tasks come from. Naming it as a target adds nothing there, and the
        // status mentions TUESDAY alone.
        QVERIFY(f.ed().copy_tasks_to_days({1, 2}));
        QStringList tuesday;
        for (const Row& t : day_tasks(f.db, 2))
            tuesday << qs(t.at("steptitle") + "@" + t.at("PlayTime") + "@" + t.at("roombits").substr(0, 4));
        // Tuesday's 09:00 task moves from step 1 to step 2. The leading "0,1," shows that the open
        // zone 2 came along with the copied tasks.
        QCOMPARE(tuesday, QStringList({"1@08:00:00@0,1,", "2@09:00:00@0,1,", "3@12:00:00@0,1,"}));
        QCOMPARE(qs(day_header(f.db, 2).at("AllSteps")), qs("0x03,"));
        QCOMPARE(f.column(1), QStringList({"08:00:00", "10:00:00", "12:00:00"}));
        QCOMPARE(qs(f.ed().status()), qs("2 tasks copied to TUESDAY."));

        // 98 + 2 = 100 is over the limit of 99. One task would have fitted, but the two are
        // refused together and nothing is written.
        set_step_count(f.db, 3, "0x62,");
        const std::string before = schedule_snapshot(f.db);
        QVERIFY(!f.ed().copy_tasks_to_days({3}));
        QCOMPARE(schedule_snapshot(f.db), before);
    }

    // The operations start from Monday's three tasks, so the totals in the texts follow from that:
    // an add gives 4, deleting two leaves 1.
    void statusTexts_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("status");
        QTest::newRow("add") << Operation([](Fixture& f) { return f.add(9, 30, 0); })
                             << "MONDAY: task 09:30:00 added, 4 tasks";
        QTest::newRow("add without zones, same time, power off")
            << Operation([](Fixture& f) {
                   // A second toggle closes zone 2, the only open one. The first 20:00 task
                   // becomes task 4 and the second task 5, so the second add reports task 4 as
                   // having the same time, and 20:00 lies outside 06:00-18:00.
                   f.ed().toggle_zone(2);
                   return f.add(20, 0, 0) && f.add(20, 0, 0);
               })
            << "MONDAY: task 20:00:00 added, 5 tasks Warning: no zone is open; task 4 has the same time; the "
               "controller is off then (power 06:00-18:00).";
        QTest::newRow("equal power times")
            << Operation([](Fixture& f) {
                   // Power-on is 06:00 already. With both times equal the text warns of that alone
                   // and does not add that the controller is off at 09:00.
                   f.ed().set_power_off_time({6, 0, 0});
                   return f.add(9, 0, 0);
               })
            << "MONDAY: task 09:00:00 added, 4 tasks Warning: the day's power-on time equals its power-off time "
               "06:00.";
        // The 10:00 task moves to 12:00 and is placed ahead of the one already there, which is why
        // the other is named as task 3.
        QTest::newRow("modify") << Operation([](Fixture& f) {
            f.ed().set_list_selection(1, {1});
            f.ed().set_task_time({12, 0, 0});
            return f.ed().modify_task();
        }) << "MONDAY: task 12:00:00 modified, 3 tasks Warning: task 3 has the same time.";
        QTest::newRow("delete") << Operation([](Fixture& f) {
            f.ed().set_list_selection(0, {0, 1});
            return f.ed().delete_tasks();
        }) << "MONDAY: 2 tasks deleted, 1 task";
        // With several days the text names the days and gives no task total.
        QTest::newRow("add to days") << Operation([](Fixture& f) {
            f.ed().set_task_time({7, 0, 0});
            return f.ed().add_task_to_days({1, 6});
        }) << "Task 07:00:00 added to MONDAY, SATURDAY.";
        // Five adds are on the history; undoing the last leaves four.
        QTest::newRow("undo") << Operation([](Fixture& f) { return f.ed().undo(); })
                              << "Undone: ADD MONDAY 12:00:00 (4 more to undo).";
        // The single undo leaves one step to redo, and redoing it uses that up.
        QTest::newRow("redo") << Operation([](Fixture& f) { return f.ed().undo() && f.ed().redo(); })
                              << "Redone: ADD MONDAY 12:00:00 (0 more to redo).";
    }
    void statusTexts() {
        QFETCH(Operation, operation);
        QFETCH(QString, status);
        Fixture f;
        prepare_week(f);
        QVERIFY(operation(f));
        QCOMPARE(qs(f.ed().status()), status);
    }

    // The power pickers show the chosen day's own times.
    void pickersFollowTheDay() {
        Fixture f;
        // 0x07 and 0x1e are 7 and 30, so the chosen days switch on at 07:30. Saturday is left out
        // and keeps the times the test database came with.
        exec_sql(f.db, "UPDATE PreSendTable SET H_PowerOn='0x07,', M_PowerOn='0x1e,', H_PowerOff='0x10,', "
                       "M_PowerOff='0x1e,' WHERE week<>'0x06,'");
        f.ed().select_day(1);
        QVERIFY(f.s().power_on_time == (TimeValue{7, 30, 0}));
        // Saturday's times are 00:00, so a picker still showing 07:30 would mean the values of the
        // day chosen before had stayed.
        f.ed().select_day(6);
        QVERIFY(f.s().power_on_time == (TimeValue{0, 0, 0}));
        QVERIFY(f.s().power_off_time == (TimeValue{0, 0, 0}));
    }
};

QTEST_GUILESS_MAIN(TestEditHistory)
#include "test_edit_history.moc"
