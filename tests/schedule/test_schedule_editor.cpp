/*
 * Drives the schedule editor without a window, each test on a database file of its own, and
 * compares what the editor shows with what it stores. A test builds a Fixture, sets pickers, lists
 * and zones through the editor's calls, then adds, modifies or deletes tasks. The outcome is read
 * from the editor state, from the rows fetched with the SQL helpers and from the messages a fake
 * has recorded. Faults are put in with SQL as deleted rows, NULLs, malformed codes or aborting
 * triggers, and a snapshot taken before the operation shows whether anything stayed behind.
 */
#include "Fakes.h"
#include "SqlProbe.h"
#include "TestDb.h"
#include "protocol/DeviceCommands.h"
#include "protocol/HexText.h"
#include "schedule/ScheduleEditor.h"
#include "store/FrameRecords.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <QStringList>
#include <QtTest>

#include <map>
#include <memory>
#include <sqlite3.h>

namespace {
// The length is passed along because a string_view need not end in a null character; the bytes are
// decoded as UTF-8.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Makes a list QCOMPARE can print entry by entry, so a mismatch names the index that differs.
QStringList qlist(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v)
        out << qs(s);
    return out;
}

// A zone as the editor holds it: open, closed, or without a value since its row could not be read.
QString zone_state(const EditorState& s, int zone) {
    // Zones are counted from 1, bits from 0. Open is tested first, so a zone in both sets reads as
    // open, and one in neither reads as closed.
    const auto i = static_cast<std::size_t>(zone - 1);
    return s.open_zones.test(i) ? "open" : s.unread_zones.test(i) ? "unread" : "closed";
}

// A task row written straight into the table, for days prepared in bulk.
void insert_task(ScheduleDatabase& db, int day, int step, const std::string& time) {
    // Goes past the editor: nothing is renumbered and the day's AllSteps keeps its old value, so a
    // test that needs a matching count sets it itself. Hours, Minutes and Second stay 0 whatever
    // the time is; only PlayTime carries it. The step goes in twice, as a hex item and as a plain
    // number, and the media, mode and track are those of MP3, ONE and 1.
    exec_sql(db,
             "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, Minutes, "
             "Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', '0x01,', '" +
                 format_item(day) + "', 'X', '" + format_item(step) + "', " + std::to_string(step) +
                 ", '0x00,', '0x00,', '0x00,', '0x05,', '0x01,', '0x00,', '0x00,0x00,0x00,', '" + time +
                 "', '', '0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,')");
}

// Takes the stored text and not a number, so that a test can write counts in forms ADD does not
// produce, such as "99," or "-1,". The closing comma is part of the item.
void set_step_count(ScheduleDatabase& db, int day, const std::string& text) {
    exec_sql(db, "UPDATE PreSendTable SET AllSteps = '" + text + "' WHERE week = '" + format_item(day) + "'");
}

std::string time_text(int h, int m, int s) {
    return play_time_text({h, m, s});
}

// One main window's worth of editor on a fresh default database, loaded as at start-up.
struct Fixture {
    // The order of these members matters. They are destroyed in reverse, so the editor goes before
    // the messages and the database it works with, and the database goes before its file.
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    FakeMessages messages;
    // Held by pointer because the editor is built in the constructor body, once the database is
    // connected; a plain member would be constructed before connect runs.
    std::unique_ptr<ScheduleEditor> editor;

    // With start false the editor is built but not loaded, so a test can change the tables before
    // the first load and then call start() itself. Inside the constructor the parameter hides the
    // method of the same name, hence this->.
    explicit Fixture(bool start = true) {
        db.connect(file.path());
        editor = std::make_unique<ScheduleEditor>(db, messages);
        if (start)
            this->start();
    }
    // After these two calls the editor shows the first task's source if the day has tasks;
    // mediaCodeFollowsShownEntry depends on that.
    void start() {
        editor->load_at_start();
        editor->select_first_row();
    }
    ScheduleEditor& ed() { return *editor; }
    const EditorState& s() const { return editor->state(); }

    // These three look a name up in the list as it stands now. What the mode and track lists offer
    // depends on the source, so the media has to be chosen first.
    void choose_media(const std::string& name) { editor->choose_media(s().media_list.find(name)); }
    void choose_mode(const std::string& name) { editor->choose_mode(s().mode_list.find(name)); }
    void choose_track(const std::string& name) { editor->choose_track(s().track_list.find(name)); }

    // Sets only the time and the remark; media, mode, track, zones and power times are whatever
    // the editor holds at that moment. An omitted remark clears the one left from an earlier task.
    // The result is that of add_task, false when nothing was stored.
    bool add(int h, int m, int sec, const std::string& remark = {}) {
        editor->set_task_time({h, m, sec});
        editor->set_remark(remark);
        return editor->add_task();
    }
    // Marks and selects one row, counted from 0, and then has its stored task loaded into the
    // editors. Tests that only need a row for MODIFY or DELETE call set_list_selection alone, so
    // that no click replaces the values they have set.
    void click_row(int row) {
        editor->set_list_selection(row, {row});
        editor->on_list_click();
    }
    // The columns are 0 step, 1 time, 2 media, 3 mode, 4 track and 5 remark. The cells come from
    // the editor's list, not from the database, so this also shows whether the list was refreshed.
    QStringList column(int c) const {
        QStringList out;
        for (const auto& row : s().task_list.rows)
            out << qs(row[static_cast<std::size_t>(c)]);
        return out;
    }
};

// ADD and MODIFY share the first text, DELETE has the second. Both are compared whole, so spacing
// and punctuation count.
const char* const kNotSaved = "The task could not be saved, please try again!";
const char* const kNotDeleted = "the items can not be deleted successfully,please try again!";
} // namespace

// Each test has its own Fixture, so a table damaged in one does not reach the next. QtTest calls a
// slot whose name ends in _data first and then runs the test of that name once for each row it has
// filled.
class TestScheduleEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Monday's header is changed before the first load, so the power pickers can only have their
    // times from the database: 0x06 and 0x1e give 06:30, 0x16 and 0x00 give 22:00.
    void startUpState() {
        Fixture f(false);
        exec_sql(f.db, "UPDATE PreSendTable SET H_PowerOn='0x06,', M_PowerOn='0x1e,', H_PowerOff='0x16,', "
                       "M_PowerOff='0x00,' WHERE week='0x01,'");
        f.start();
        const EditorState& s = f.s();
        QCOMPARE(qlist(s.media_list.entries), QStringList({"close", "CD", "Tune", "MP3", "AUX"}));
        // With no task to show, the first entry, close, is selected. It offers neither modes nor
        // tracks, which is why both lists below are empty and disabled.
        QCOMPARE(s.media_list.selected, 0);
        QVERIFY(!f.ed().unreadable_code());
        QVERIFY(s.mode_list.entries.empty());
        QVERIFY(!s.mode_list.enabled);
        QVERIFY(s.track_list.entries.empty());
        QVERIFY(!s.track_list.enabled);
        QCOMPARE(s.current_day, std::uint8_t{1});
        QCOMPARE(s.checked_day, std::uint8_t{1});
        QVERIFY(s.power_on_time == (TimeValue{6, 30, 0}));
        QVERIFY(s.power_off_time == (TimeValue{22, 0, 0}));
        // The task time does not come from the header; it starts at 00:00:00.
        QVERIFY(s.task_time == TimeValue{});
        for (int z = 1; z <= kZoneCount; ++z)
            QCOMPARE(zone_state(s, z), QString("closed"));
        QVERIFY(f.messages.entries().empty());
    }

    // Follows one task from the editors through its database row to the bytes of its frame, so a
    // change in any of these stages shows up here.
    void workedExampleRowsAndFrames() {
        Fixture f;
        f.ed().select_day(3);
        // These three keep the source, close, and the closed zones of the start-up state. They are
        // there so that the task under test becomes step 4 and the day count 4.
        QVERIFY(f.add(8, 0, 0));
        QVERIFY(f.add(9, 0, 0));
        QVERIFY(f.add(10, 0, 0));
        f.choose_media("CD");
        f.choose_mode("ALL");
        f.choose_track("12");
        // One zone for each of the three zone bytes: zone 3 is bit 2 of the first, giving 0x04,
        // while zones 9 and 17 are bit 0 of the second and third. Together they are stored as
        // "0x04,0x01,0x01,".
        for (int zone : {3, 9, 17})
            f.ed().toggle_zone(zone);
        f.ed().set_power_on_time({6, 30, 0});
        f.ed().set_power_off_time({22, 0, 0});
        QVERIFY(f.add(14, 30, 5, "News"));

        const auto tasks = day_tasks(f.db, 3);
        QCOMPARE(tasks.size(), std::size_t{4});
        // Most values are hex items ending in a comma: 14 hours is 0x0e, 30 minutes 0x1e, track 12
        // 0x0c. The step number, the time and the weekday are stored a second time in plain form,
        // and roombits repeats the zones as 24 flags, so these pairs have to agree.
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
        // Comparing "field=text" instead of the bare text makes a failure name its column.
        for (const auto& [field, text] : expected_task)
            QCOMPARE(qs(field + "=" + task.at(field)), qs(field + "=" + text));

        const Row wednesday = day_header(f.db, 3);
        const Row expected_header = {{"Address", "0xfe,"},    {"Len", "0x07,"},       {"Control", "0x0a,"},
                                     {"AllSteps", "0x04,"},   {"H_PowerOn", "0x06,"}, {"M_PowerOn", "0x1e,"},
                                     {"H_PowerOff", "0x16,"}, {"M_PowerOff", "0x00,"}};
        for (const auto& [field, text] : expected_header)
            QCOMPARE(qs(field + "=" + wednesday.at(field)), qs(field + "=" + text));
        // The power times were set while Wednesday was the current day, yet ADD has to write them
        // into all seven headers.
        for (int day = 1; day <= 7; ++day) {
            const Row h = day_header(f.db, day);
            QCOMPARE(qs(h.at("H_PowerOn") + h.at("M_PowerOn") + h.at("H_PowerOff") + h.at("M_PowerOff")),
                     qs("0x06,0x1e,0x16,0x00,"));
        }

        // The frames the upload builds from these rows.
        ScheduleStore store(f.db);
        // In the frame the track comes after the mode, though the row names Music before mode. The
        // length 0x0c counts the 12 bytes between itself and the last one. That last byte is the
        // low byte of the sum of all bytes before it: here the sum is 0x159, which leaves 0x59.
        const auto task_bytes = task_frame_bytes(store.read_day_tasks(3).at(3));
        QVERIFY(task_bytes);
        QCOMPARE(qs(bytes_to_hex(task_frame(0x03, *task_bytes))), qs("FE 0C 01 03 04 0E 1E 05 02 02 0C 04 01 01 59"));
        // The header frame is built by the same rule: 7 bytes follow the length 0x07, and the sum
        // 0x150 gives the closing 0x50.
        const auto header_bytes = header_frame_bytes(*store.read_day_header(3));
        QVERIFY(header_bytes);
        QCOMPARE(qs(bytes_to_hex(day_header_frame(0x03, *header_bytes))), qs("FE 07 0A 03 04 06 1E 16 00 50"));

        QCOMPARE(f.s().task_list.rows.size(), std::size_t{4});
        // The list shows names and plain numbers where the row holds codes: 0x02 appears as CD in
        // one column and as ALL in another.
        const TaskRow& shown = f.s().task_list.rows[3];
        QCOMPARE(qlist(std::vector<std::string>(shown.begin(), shown.end())),
                 QStringList({"4", "14:30:05", "CD", "ALL", "12", "News"}));
    }

    // Clicking a row brings every editor back to the stored task, whatever the editors held.
    void clickShowsStoredTask() {
        // Stores one task with a mode and a track and one whose source has neither, so that
        // clicking from one to the other has to fill the lists and empty them again.
        Fixture f;
        f.ed().select_day(2);
        f.choose_media("CD");
        f.choose_mode("REPEAT ALL");
        f.choose_track("7");
        f.ed().toggle_zone(1);
        f.ed().toggle_zone(20);
        QVERIFY(f.add(7, 5, 9, "line one\nline two"));
        // Switching to AUX has to drop the mode and track chosen for CD; otherwise the second row
        // would show them.
        f.choose_media("AUX");
        QVERIFY(f.add(9, 0, 0, "aux"));
        QCOMPARE(f.column(2), QStringList({"CD", "AUX"}));
        QCOMPARE(f.column(3), QStringList({"REPEAT ALL", ""}));
        QCOMPARE(f.column(4), QStringList({"7", ""}));

        // Tuesday's header differs from the pickers: a click loads it, a day change does not.
        exec_sql(f.db, "UPDATE PreSendTable SET H_PowerOn='0x05,', M_PowerOn='0x0f,' WHERE week='0x02,'");
        // 01:01 is in neither the header nor the tasks, so it can only survive the two day changes
        // if these leave the power pickers alone.
        f.ed().set_power_on_time({1, 1, 0});
        f.ed().select_day(1);
        f.ed().select_day(2);
        QVERIFY(f.s().power_on_time == (TimeValue{1, 1, 0}));

        // Zone 5 and 23:59:59 are not part of the stored task. A click that only added the stored
        // zones to the open ones would leave zone 5 open and fail below.
        f.ed().toggle_zone(5);
        f.ed().set_task_time({23, 59, 59});
        f.click_row(0);
        const EditorState& s = f.s();
        // The header item 0x0f is 15 minutes, so the click has read the header changed by SQL and
        // not an earlier copy.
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

        // The lists were enabled by the CD task, so they must now be disabled again for AUX.
        f.click_row(1);
        QCOMPARE(qs(f.s().media_list.text()), qs("AUX"));
        QVERIFY(!f.s().track_list.enabled);
        QVERIFY(!f.s().mode_list.enabled);
    }

    // Step numbers must be ordered as numbers: as text, "10" would come right after "1". Each
    // task's hour equals its step, so a wrong order shows in the time column too.
    void stepTenListedAfterStepNine() {
        Fixture f;
        for (int h = 1; h <= 10; ++h)
            QVERIFY(f.add(h, 0, 0));
        QCOMPARE(f.column(0), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
        QCOMPARE(f.column(1).last(), qs("10:00:00"));
        // Step 10 is the first whose hex item has a letter, 0x0a, so a count or step written in
        // decimal would show here.
        QCOMPARE(qs(day_tasks(f.db, 1)[9].at("step")), qs("0x0a,"));
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x0a,"));
    }

    // Steps follow the time of day and not the order of adding. The new first task pushes the two
    // others from steps 1 and 2 to 2 and 3, and both forms of the number must move together.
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

    // The click loads the stored remark and source, so that changing only the time keeps them. The
    // task goes from step 1 to step 3, the two others move up, and the count stays at 3 since
    // MODIFY adds nothing.
    void modifyMovesTaskLast() {
        Fixture f;
        QVERIFY(f.add(8, 0, 0, "first"));
        QVERIFY(f.add(9, 0, 0, "second"));
        QVERIFY(f.add(10, 0, 0, "third"));
        f.click_row(0);
        f.ed().set_task_time({23, 0, 0});
        QVERIFY(f.ed().modify_task());
        QCOMPARE(f.column(5), QStringList({"second", "third", "first"}));
        QCOMPARE(f.column(0), QStringList({"1", "2", "3"}));
        const auto tasks = day_tasks(f.db, 1);
        QCOMPARE(qs(tasks[2].at("step")), qs("0x03,"));
        QCOMPARE(qs(tasks[2].at("Hours")), qs("0x17,"));
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x03,"));
    }

    void deleteRowsTwoAndFourOfFive() {
        Fixture f;
        for (int h = 1; h <= 5; ++h)
            QVERIFY(f.add(h, 0, 0, "t" + std::to_string(h)));
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x05,"));
        // Rows are counted from 0, so rows 1 and 3 are steps 2 and 4.
        f.ed().set_list_selection(3, {1, 3});
        QVERIFY(f.ed().delete_tasks());
        // Two tasks are removed but the question is asked once, and it is the only message when
        // all goes well.
        const auto entries = f.messages.entries();
        QCOMPARE(entries.size(), std::size_t{1});
        QVERIFY(entries[0].question);
        QCOMPARE(qs(entries[0].text), qs("Are you sure you want to remove the items?"));
        QCOMPARE(qs(entries[0].caption), qs("Confirm Operation"));
        // t5 was step 5 and ends as step 3, moving down by one for each deleted task before it.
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
        // Row 0 is step 1 at 10:00 and row 2 is step 3 at 12:00. Numbering by time after a first
        // delete would give 08:00 step 1, so taking 12:00 away first and then "step 1" would hit
        // 08:00 instead of 10:00.
        QTest::newRow("step order differs from time order")
            << QStringList{"1@10:00:00", "2@08:00:00", "3@12:00:00"} << QList<int>{0, 2} << QStringList{"08:00:00"};
        // Removing 12:00 first and numbering the rest by time makes 10:00 step 2 and 11:00 step 3.
        // The selected 11:00 was step 2, so a delete by its old number would take 10:00.
        QTest::newRow("the step just below a later task")
            << QStringList{"1@09:00:00", "2@11:00:00", "3@10:00:00", "4@12:00:00"} << QList<int>{1, 3}
            << QStringList{"09:00:00", "10:00:00"};
        // The step number alone does not tell these two apart: a delete by step 2 would remove
        // 10:00 along with the selected 09:00.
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
        // The rows went in behind the editor, so the count is set to match them and the list is
        // read again; it still shows the empty day from select_day.
        set_step_count(f.db, 7, format_item(tasks.size()));
        f.ed().load_task_list();
        // The first selected row also serves as the marked one.
        f.ed().set_list_selection(selected.front(), std::set<int>(selected.begin(), selected.end()));
        QVERIFY(f.ed().delete_tasks());
        QCOMPARE(qlist(f.messages.texts()), QStringList({"Are you sure you want to remove the items?"}));
        QCOMPARE(f.column(1), remaining);
        QStringList steps, items;
        // Both forms of the step are collected, since renumbering has to close the gaps in each:
        // with two tasks left they read 1, 2 and 0x01, 0x02.
        for (const Row& row : day_tasks(f.db, 7)) {
            steps << qs(row.at("steptitle"));
            items << qs(row.at("step"));
        }
        QStringList expected_steps, expected_items;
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
        // A mark of -1 stands for no marked row. The answer does not matter there, as the only
        // message is the request to select something.
        QTest::newRow("modify without a mark")
            << "modify" << -1 << true << "Please select the item you want to modify.";
        QTest::newRow("delete without a mark")
            << "delete" << -1 << true << "Please select the items you want to delete.";
        // Here a row is marked and the question is asked, but the fake answers no, which must
        // count as not done.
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
        // A mark of -1 has to come with an empty selection, so that no row is selected without
        // being marked.
        f.ed().set_list_selection(mark, mark >= 0 ? std::set<int>{mark} : std::set<int>{});
        QVERIFY(!(operation == "modify" ? f.ed().modify_task() : f.ed().delete_tasks()));
        QCOMPARE(qlist(f.messages.texts()), QStringList({message}));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
    }

    void limitOfNinetyNineTasks_data() {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("refused");
        // 0x62 is 98, so one more task still fits and brings the day to 99.
        QTest::newRow("98 tasks") << 98 << "0x62," << false;
        QTest::newRow("99 tasks") << 99 << "0x63," << true;
        // 0x64 is 100: a count already past the limit has to be refused as well, not just one that
        // equals it.
        QTest::newRow("count above 99") << 99 << "0x64," << true;
        // Without the 0x the text is read as decimal; taken as hex it would be 153.
        QTest::newRow("count written in decimal") << 99 << "99," << true;
    }
    void limitOfNinetyNineTasks() {
        QFETCH(int, tasks);
        QFETCH(QString, count);
        QFETCH(bool, refused);
        Fixture f;
        // The times are one second apart, 00:00:01 up to 00:01:39 for the 99th, so no two are
        // equal and all come before the 23:00:00 added below.
        for (int i = 1; i <= tasks; ++i)
            insert_task(f.db, 1, i, time_text(0, i / 60, i % 60));
        set_step_count(f.db, 1, count.toStdString());
        const std::string before = schedule_snapshot(f.db);
        // The editor's list was loaded while the day was still empty and is not read again here,
        // so the refusal has to come from what the database holds.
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
        // Joins three columns without a separator: step "0x63,", step number "99" and time
        // "23:00:00".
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
        // 0xffffffff read as a signed 32-bit number is -1. It is taken as 0, and ADD makes it 1.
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
        // The inserted rows have to be in the list before row 0 can be selected for DELETE.
        f.ed().load_task_list();
        if (operation == "add") {
            QVERIFY(f.add(23, 0, 0));
            QVERIFY(f.messages.entries().empty());
        } else {
            f.ed().set_list_selection(0, {0});
            QVERIFY(f.ed().delete_tasks());
            QCOMPARE(qlist(f.messages.texts()), QStringList({"Are you sure you want to remove the items?"}));
        }
        // DELETE also starts from 0 for a negative count and must stay there, so the result is
        // 0x00 and not a new negative number.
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
        // The three codes are those of a task added with no mode or track chosen by hand, so they
        // belong to the first entry of each list: ONE is 0x00 and track 1 is 0x01.
        QTest::newRow("CD offers the MP3 modes")
            << "CD" << QStringList({"ONE", "REPEAT", "ALL", "REPEAT ALL"}) << 255 << "0x02,"
            << "0x00,"
            << "0x01,";
        // The first Tune band, AM, has code 0x05, not 0x00. A mode code kept from MP3 would
        // therefore show up in this row.
        QTest::newRow("Tune offers its bands") << "Tune" << QStringList({"AM", "FM"}) << 255 << "0x03,"
                                               << "0x05,"
                                               << "0x01,";
        QTest::newRow("AUX offers nothing") << "AUX" << QStringList() << 0 << "0x09,"
                                            << "0x00,"
                                            << "0x00,";
        // LINE is in MediaTable only, with no modes or tracks of its own. Its task still gets its
        // own media code and 0x00 for the other two.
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
        // Has to run before start(), as the media list is filled there.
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
        // Entry 11 is track 12 only if the tracks are in numeric order; sorted as text, "10" and
        // "100" would already follow "1".
        if (tracks > 0)
            QCOMPARE(qs(s.track_list.entries[11]), qs("12"));
        QVERIFY(f.add(6, 0, 0));
        const Row task = day_tasks(f.db, 1).front();
        QCOMPARE(qs(task.at("media") + task.at("mode") + task.at("Music")), mediaCode + modeCode + trackCode);
        QVERIFY(f.messages.entries().empty());
    }

    // ADD and MODIFY put the power times into every day header, DELETE into the current day's only.
    void powerTimesSpread() {
        Fixture f;
        // Joins the four power items of a day header into one text, so that a single comparison
        // covers hours and minutes of both times.
        const auto power = [&](int day) {
            const Row h = day_header(f.db, day);
            return qs(h.at("H_PowerOn") + h.at("M_PowerOn") + h.at("H_PowerOff") + h.at("M_PowerOff"));
        };
        f.ed().select_day(5);
        f.ed().set_power_on_time({7, 0, 0});
        f.ed().set_power_off_time({20, 30, 0});
        QVERIFY(f.add(8, 0, 0));
        // 20:30 is stored as 0x14 and 0x1e. The task belongs to Friday only, but the power times
        // go to every day.
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(power(day), qs("0x07,0x00,0x14,0x1e,"));

        f.ed().select_day(7);
        QVERIFY(f.add(9, 0, 0));
        QVERIFY(f.add(10, 0, 0));
        f.ed().set_list_selection(0, {0});
        f.ed().set_power_on_time({5, 15, 0});
        // MODIFY on Sunday changes the power-on time alone; 05:15 has to arrive in all seven
        // headers, with the power-off time written again unchanged.
        QVERIFY(f.ed().modify_task());
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(power(day), qs("0x05,0x0f,0x14,0x1e,"));

        // DELETE writes 04:45, 0x04 and 0x2d, with the lowered count into Sunday's header. The six
        // other days must still hold the 05:15 that MODIFY gave them.
        f.ed().set_list_selection(1, {1});
        f.ed().set_power_on_time({4, 45, 0});
        QVERIFY(f.ed().delete_tasks());
        QCOMPARE(power(7), qs("0x04,0x2d,0x14,0x1e,"));
        QCOMPARE(qs(day_header(f.db, 7).at("AllSteps")), qs("0x01,"));
        for (int day = 1; day <= 6; ++day)
            QCOMPARE(power(day), qs("0x05,0x0f,0x14,0x1e,"));
    }

    // Zone 3 is bit 2 of the first zone byte, 0x04, and the third flag in roombits. The two forms
    // are checked side by side because a task stores both.
    void zoneThreeClickedOnceAndTwice() {
        Fixture f;
        f.ed().toggle_zone(3);
        QCOMPARE(zone_state(f.s(), 3), QString("open"));
        QVERIFY(f.add(8, 0, 0));
        const Row task = day_tasks(f.db, 1).front();
        QCOMPARE(qs(task.at("zone")), qs("0x04,0x00,0x00,"));
        QVERIFY(task.at("roombits").starts_with("0,0,1,0,"));

        // The second click affects only tasks stored after it. The new task is at 09:00, later
        // than the first, so it is the last row of the day.
        f.ed().toggle_zone(3);
        QCOMPARE(zone_state(f.s(), 3), QString("closed"));
        QVERIFY(f.add(9, 0, 0));
        const Row closed = day_tasks(f.db, 1).back();
        QCOMPARE(qs(closed.at("zone")), qs("0x00,0x00,0x00,"));
        QCOMPARE(qs(closed.at("roombits")), qs("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    }

    void zoneBytesAreSums_data() {
        // The first zone of the eight that are opened; sharedBit, if not empty, replaces the Open
        // code of zone 17.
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
    // Eight zones with bits of their own add up to 0xff. With zone 17 moved to 0x80, the bit zone
    // 24 already has, the third byte is 0x80 plus 0xfe for zones 18 to 24, which is 0x17e. Joining
    // them with a bitwise or would give 0xfe.
    void zoneBytesAreSums() {
        QFETCH(int, first);
        QFETCH(QString, sharedBit);
        QFETCH(QString, text);
        Fixture f(false);
        if (!sharedBit.isEmpty())
            exec_sql(f.db, "UPDATE ZoneStateTable SET Open = '" + sharedBit.toStdString() + "' WHERE ZoneName = '17'");
        f.start();
        for (int z = first; z < first + 8; ++z)
            f.ed().toggle_zone(z);
        QVERIFY(f.add(8, 0, 0));
        QCOMPARE(qs(day_tasks(f.db, 1).front().at("zone")), text);
    }

    // A click looks the zone's value up in the database, so rows deleted after loading make it
    // fail. One zone is closed and one open beforehand, which shows that a failure neither closes
    // nor opens anything. Each failed click gives its own message.
    void failedSwitchKeepsZoneAsItWas() {
        Fixture f;
        f.ed().toggle_zone(6);
        exec_sql(f.db, "DELETE FROM ZoneStateTable WHERE ZoneName IN ('5', '6')");
        f.ed().toggle_zone(5);
        f.ed().toggle_zone(6);
        QCOMPARE(qlist(f.messages.texts()), QStringList({"Exception!", "Exception!"}));
        const EditorState& s = f.s();
        QCOMPARE(zone_state(s, 5), QString("closed"));
        QCOMPARE(zone_state(s, 6), QString("open"));
    }

    // Zones load in the order of their numbers and stop at the first one missing. Zones 1 to 6
    // have their value, while 7 to 24 have none although 8 to 24 still have rows. The whole failed
    // load gives one message.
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
        // Zone 8 is unread only because loading stopped at zone 7; its own row is still there, so
        // the click can fetch its value.
        QCOMPARE(zone_state(f.s(), 8), QString("closed"));
        f.ed().toggle_zone(8);
        QCOMPARE(zone_state(f.s(), 8), QString("open"));
    }

    // Zones opened by hand but never stored must not survive a reload. Monday is empty in the
    // first half, so all zones have to come back closed.
    void reloadAfterOpenShowsZonesAsTheyAre() {
        Fixture f;
        f.ed().toggle_zone(3);
        f.ed().toggle_zone(12);
        f.ed().reload_after_open();
        for (int z = 1; z <= kZoneCount; ++z)
            QCOMPARE(zone_state(f.s(), z), QString("closed"));
        // With a Monday task the first row's zones are shown, drawn as they are.
        f.ed().toggle_zone(2);
        QVERIFY(f.add(8, 0, 0));
        // Zone 4 is opened after the task was stored with zone 2 alone, so the reload has to close
        // 4 and keep 2.
        f.ed().toggle_zone(4);
        f.ed().reload_after_open();
        for (int z = 1; z <= kZoneCount; ++z)
            QCOMPARE(zone_state(f.s(), z), QString(z == 2 ? "open" : "closed"));
        QVERIFY(f.messages.entries().empty());
    }

    // A zone opened before a reload whose zone rows cannot be read keeps no value: the task added
    // next sends the zones its buttons show, all closed.
    void reloadLeavesNoZoneValueFromBefore_data() {
        // With 5, the row of zone 3 can be read again and that of zone 9 cannot, so both ways of
        // losing the old value are covered.
        QTest::addColumn<int>("firstMissing"); // zones from this one on have no row
        QTest::newRow("no zone rows") << 1;
        QTest::newRow("rows from zone 5 on missing") << 5;
    }
    void reloadLeavesNoZoneValueFromBefore() {
        QFETCH(int, firstMissing);
        Fixture f;
        f.ed().toggle_zone(9);
        f.ed().toggle_zone(3);
        QCOMPARE(zone_state(f.s(), 9) + zone_state(f.s(), 3), QString("openopen"));
        // ZoneName is text, hence the cast: compared as text, '10' would sort before '5' and keep
        // its row.
        exec_sql(f.db, "DELETE FROM ZoneStateTable WHERE CAST(ZoneName AS INTEGER) >= " + std::to_string(firstMissing));
        f.ed().reload_after_open();
        // Zones before the first missing row are read anew as closed; from there on they have no
        // value.
        for (int z = 1; z <= kZoneCount; ++z)
            QCOMPARE(zone_state(f.s(), z), QString(z < firstMissing ? "closed" : "unread"));
        QVERIFY(f.add(8, 0, 0));
        const Row task = day_tasks(f.db, 1).front();
        // An unread zone counts as closed both in the zone bytes and in the flags.
        QCOMPARE(qs(task.at("zone")), qs("0x00,0x00,0x00,"));
        QCOMPARE(qs(task.at("roombits")), qs("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    }

    // Right after start-up the MEDIA list shows the first task's source; ADD must store that one.
    void mediaCodeFollowsShownEntry() {
        Fixture f;
        f.choose_media("MP3");
        QVERIFY(f.add(8, 0, 0));
        // The second editor is moved onto the first one's file before it loads, so it starts up on
        // a day that already has an MP3 task. f stays in scope, which keeps that file in place.
        Fixture g(false);
        g.db.disconnect();
        g.db.connect(f.file.path());
        g.start();
        QCOMPARE(qs(g.s().media_list.text()), qs("MP3"));
        // No source is chosen in g, so the code can only come from the entry shown at start-up.
        // 0x05 is MP3; the code of the list's first entry, close, would be 0x01.
        g.ed().set_task_time({9, 0, 0});
        QVERIFY(g.ed().add_task());
        QCOMPARE(qs(day_tasks(g.db, 1)[1].at("media")), qs("0x05,"));
    }

    void failureLeavesDatabaseAsBefore_data() {
        QTest::addColumn<QString>("operation");
        // The text that goes between the trigger's name and its body, saying which statement is
        // made to fail.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("message");
        QTest::newRow("ADD: the row cannot be added") << "add"
                                                      << "BEFORE INSERT ON SendMessageTable" << kNotSaved;
        // The trigger fires only on updates that set steptitle, so the new row can be inserted
        // first and then has to be taken back.
        QTest::newRow("ADD: renumbering fails") << "add"
                                                << "BEFORE UPDATE OF steptitle ON SendMessageTable" << kNotSaved;
        // Only Sunday's header is refused. The task row and any other headers already written have
        // to go back with it.
        QTest::newRow("ADD: a later day header cannot be written")
            << "add"
            << "BEFORE UPDATE ON PreSendTable WHEN NEW.week = '0x07,'" << kNotSaved;
        QTest::newRow("MODIFY: renumbering fails") << "modify"
                                                   << "BEFORE UPDATE OF steptitle ON SendMessageTable" << kNotSaved;
        // PlayTime is written with the task itself, so this stops MODIFY at its own row, while the
        // row above stops it at the renumbering.
        QTest::newRow("MODIFY: the row cannot be written")
            << "modify"
            << "BEFORE UPDATE OF PlayTime ON SendMessageTable" << kNotSaved;
        // Any header update is refused, so DELETE cannot lower the count and has to keep the task
        // as well.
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
        f.ed().set_list_selection(0, {0});
        // Time, power-on and zone 1 all differ from what is stored, so any part of a write left
        // behind changes the snapshot.
        f.ed().set_task_time({23, 0, 0});
        f.ed().set_power_on_time({6, 0, 0});
        f.ed().toggle_zone(1);
        const std::string before = schedule_snapshot(f.db);
        f.messages.clear();
        // RAISE(ABORT) undoes only the statement that failed; SQLite keeps the earlier ones of the
        // same transaction. The snapshot can match only if the editor rolls those back itself.
        exec_sql(f.db, "CREATE TRIGGER fail " + trigger.toStdString() + " BEGIN SELECT RAISE(ABORT, 'x'); END");
        bool done = true;
        if (operation == "add")
            done = f.ed().add_task();
        else if (operation == "modify")
            done = f.ed().modify_task();
        else
            done = f.ed().delete_tasks();
        QVERIFY(!done);
        // DELETE asks its question before it fails, so only the last message is compared.
        QCOMPARE(qs(f.messages.texts().back()), message);
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
        QCOMPARE(f.column(1), QStringList({"08:00:00", "09:00:00", "10:00:00"}));
        // The editor stays usable once the fault is gone.
        exec_sql(f.db, "DROP TRIGGER fail");
        // A transaction left open by the failure would get in the way here. The new task makes the
        // count 4, which also shows that the failed attempt did not raise it.
        QVERIFY(f.ed().add_task());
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
        // ADD and MODIFY get the same faults, as both take their codes from the chosen entries.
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
            // Four texts that are not one byte's item: empty, not hex, above 0xff, and two items
            // at once.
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
    // Makes one code unreadable, chooses the entry it belongs to and expects the operation to
    // store nothing; then chooses a good entry and expects the same operation to work.
    void unreadableCodeIsNeverStored() {
        QFETCH(QString, operation);
        QFETCH(QString, table);
        QFETCH(QString, fault);
        QFETCH(QString, column);
        QFETCH(QString, entry);
        QFETCH(QString, malformed);
        Fixture f;
        QVERIFY(f.add(8, 0, 0));
        // The table is loosened before the fault is applied, since some faults write NULL into a
        // code column.
        loosen_table(f.db, table.toStdString());
        exec_sql(f.db, fault.toStdString());
        f.ed().set_list_selection(0, {0});
        // The fault is already in the table when the entries are chosen, so the lookup fails at
        // the choice, and the operation later has to know about it.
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
        // A NULL code has no text to name, while an empty code is a text of length 0. The "-"
        // keeps the two cases apart in the data table.
        QCOMPARE(unreadable->malformed ? qs(*unreadable->malformed) : QString("-"), malformed);
        // Another entry whose code reads is stored again.
        if (table == "MediaTable")
            f.choose_media("CD");
        else if (table == "modeTable")
            f.choose_mode("REPEAT");
        else
            f.choose_track("10");
        // Choosing a readable entry in the same list has to clear the earlier report, or the
        // operation would go on being refused.
        QVERIFY(!f.ed().unreadable_code());
        f.ed().set_list_selection(0, {0});
        QVERIFY(operation == "add" ? f.ed().add_task() : f.ed().modify_task());
    }

    // A list cell names a task only by a whole step number: a stored step number such as "2.5"
    // or "2x" is not a guess at task 2, whose data must neither be shown for it nor overwritten.
    void stepCellNamesNoOtherTask_data() {
        // The value is put into the SQL as written, so 2.5 arrives as a number, while '2x' needs
        // its quotes to arrive as text.
        QTest::addColumn<QString>("steptitle");
        QTest::newRow("fraction") << "2.5";
        QTest::newRow("digits and letters") << "'2x'";
    }
    void stepCellNamesNoOtherTask() {
        QFETCH(QString, steptitle);
        Fixture f;
        for (int h = 8; h <= 10; ++h)
            QVERIFY(f.add(h, 0, 0, "t" + std::to_string(h)));
        // The third task, t10, gets the odd step number. Reading just the leading digits would
        // turn both values into 2, the step of t9.
        exec_sql(f.db, "UPDATE SendMessageTable SET steptitle = " + steptitle.toStdString() + " WHERE steptitle = 3");
        f.ed().load_task_list();
        QCOMPARE(f.column(5), QStringList({"t8", "t9", "t10"}));
        const std::string before = schedule_snapshot(f.db);
        // "typed" must still be there after the click: "t9" would mean that the wrong task was
        // loaded, and "t10" that the cell was accepted after all.
        f.ed().set_remark("typed");
        f.click_row(2);
        QCOMPARE(qs(f.s().remark), qs("typed"));
        f.ed().set_task_time({23, 0, 0});
        f.ed().set_remark("changed");
        f.messages.clear();
        // MODIFY has to refuse too; by a guessed step 2 it would write "changed" and 23:00 over
        // t9, which the snapshot would show.
        QVERIFY(!f.ed().modify_task());
        QCOMPARE(qlist(f.messages.texts()), QStringList({kNotSaved}));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
    }

    // A selection goes whole or not at all: a row that fails keeps the others too, with one message.
    void deleteIsAllOrNothing() {
        // Only step 4 is refused, and it is selected together with step 2, which could be deleted
        // by itself. t2 has to stay as long as t4 does.
        Fixture f;
        for (int h = 1; h <= 5; ++h)
            QVERIFY(f.add(h, 0, 0, "t" + std::to_string(h)));
        exec_sql(f.db, "CREATE TRIGGER fail BEFORE DELETE ON SendMessageTable WHEN OLD.steptitle = 4 "
                       "BEGIN SELECT RAISE(ABORT, 'x'); END");
        const std::string before = schedule_snapshot(f.db);
        f.ed().set_list_selection(1, {1, 3});
        QVERIFY(!f.ed().delete_tasks());
        // The first message is the question; after it there must be a single failure text, not one
        // for each row.
        QCOMPARE(qlist(f.messages.texts()).mid(1), QStringList({kNotDeleted}));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
        QCOMPARE(f.column(5), QStringList({"t1", "t2", "t3", "t4", "t5"}));

        exec_sql(f.db, "DROP TRIGGER fail");
        // The same selection goes through once the trigger is gone, so nothing of the failed
        // attempt is in the way.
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
        // Removes the task of list row 1 while the list still shows it and the header still counts
        // 2.
        exec_sql(f.db, "DELETE FROM SendMessageTable WHERE steptitle = 2");
        const std::string before = schedule_snapshot(f.db);
        f.ed().set_list_selection(1, {1});
        // Finding nothing to delete counts as a failure: the count stays at 2, because lowering it
        // for a task this call did not remove would change the header without cause.
        QVERIFY(!f.ed().delete_tasks());
        QCOMPARE(qlist(f.messages.texts()).last(), qs(kNotDeleted));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
        // The list is read again after the failure, so the row without a task disappears.
        QCOMPARE(f.column(1), QStringList({"08:00:00"}));
    }

    // A count that already says 0 stays 0 when a task it did not count is deleted.
    void stepCountNeverBelowZero() {
        // insert_task leaves the header's count at 0, so the day holds one task that was never
        // counted. The delete succeeds and the count must not go to -1.
        Fixture f;
        insert_task(f.db, 1, 1, "08:00:00");
        f.ed().load_task_list();
        f.ed().set_list_selection(0, {0});
        QVERIFY(f.ed().delete_tasks());
        QCOMPARE(qs(day_header(f.db, 1).at("AllSteps")), qs("0x00,"));
        QCOMPARE(qlist(f.messages.texts()), QStringList({"Are you sure you want to remove the items?"}));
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
        // Shows first that the list loads while the rows are sound, so the failure below comes
        // from the NULL alone.
        QVERIFY(f.ed().load_task_list());
        loosen_table(f.db, "SendMessageTable");
        // t9 is the middle row. t10 after it reads well but is left out too, since loading ends at
        // the first bad row.
        exec_sql(f.db, "UPDATE SendMessageTable SET " + column.toStdString() + " = NULL WHERE remark = 't9'");
        QVERIFY(!f.ed().load_task_list());
        QCOMPARE(f.column(5), QStringList({"t8"}));
        // The keys have to match the rows one for one: a key left over from the earlier load would
        // belong to a row that is no longer shown.
        QCOMPARE(f.s().task_list.keys.size(), std::size_t{1});
        // The load reports the failure through its result only and leaves any message to the
        // caller.
        QVERIFY(f.messages.entries().empty());
    }

    // A click shows the fields read before the first one that cannot be read (track, mode, time,
    // media, zone, remark, roombits in that order); the remark, the source and the zones only when
    // the whole task reads.
    void clickOnADamagedTask_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("trackAndTimeShown");
        // The track is read first, so nothing comes before it and even the time is not shown.
        QTest::newRow("Music NULL") << "Music" << false;
        QTest::newRow("media NULL") << "media" << true;
        // roombits is read last. Track and time are already shown by then, but remark and zones
        // still have to wait for it.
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
        // The list is loaded while the row is intact and the NULL is written afterwards, so the
        // row can be clicked and only the click meets the damage.
        f.ed().load_task_list();
        exec_sql(f.db, "UPDATE SendMessageTable SET " + column.toStdString() + " = NULL");
        // Closes zone 2, which the stored task has open, and changes track, time and remark.
        // Whatever the click shows can then be told from what was there before.
        f.ed().toggle_zone(2);
        f.choose_track("9");
        f.ed().set_task_time({1, 2, 3});
        f.ed().set_remark("typed");
        f.click_row(0);
        QCOMPARE(f.s().task_time == (TimeValue{8, 15, 0}), trackAndTimeShown);
        // When the track cannot be read the list ends up without a selected entry; it does not
        // keep the 9 chosen before the click.
        QCOMPARE(qs(f.s().track_list.text()), qs(trackAndTimeShown ? "7" : ""));
        QCOMPARE(qs(f.s().remark), qs("typed"));
        QCOMPARE(zone_state(f.s(), 2), QString("closed"));
        QVERIFY(f.messages.entries().empty());
    }

    // The power pickers show a header only when all of it reads.
    void dayHeaderShownWhole() {
        // Sets the pickers to 01:02 before each read, so it is clear whether the header replaced
        // them. 0x07 and 0x10 read as 07:16.
        Fixture f;
        f.ed().set_power_on_time({1, 2, 0});
        exec_sql(f.db, "UPDATE PreSendTable SET H_PowerOn = '0x07,', M_PowerOn = '0x10,' WHERE week = '0x01,'");
        QVERIFY(f.ed().show_day_header());
        QVERIFY(f.s().power_on_time == (TimeValue{7, 16, 0}));
        f.ed().set_power_on_time({1, 2, 0});
        loosen_table(f.db, "PreSendTable");
        // Only the power-off minutes are missing and the power-on time could still be read, yet it
        // must not be shown alone.
        exec_sql(f.db, "UPDATE PreSendTable SET M_PowerOff = NULL WHERE week = '0x01,'");
        QVERIFY(!f.ed().show_day_header());
        QVERIFY(f.s().power_on_time == (TimeValue{1, 2, 0}));
        // A day without a header row is treated like an unreadable one: the result is false and no
        // message appears.
        exec_sql(f.db, "DELETE FROM PreSendTable WHERE week = '0x01,'");
        QVERIFY(!f.ed().show_day_header());
        QVERIFY(f.messages.entries().empty());
    }

    // Codes outside the fixed tables are shown as stored; close and AUX show neither mode nor track.
    void listShowsStoredCodes() {
        // Row 1 has known codes, row 2 a media and a mode outside the tables, and row 3 is close
        // with a mode and a track stored all the same. Track 0x1f is shown as 31 even for the
        // unknown media, but is blank for close.
        Fixture f;
        insert_task(f.db, 1, 1, "08:00:00");
        // Leaves out the zone, time and title columns, which the list does not show; they need not
        // be filled for a row to be listed.
        exec_sql(f.db, "INSERT INTO SendMessageTable (week, step, steptitle, media, Music, mode, PlayTime, remark) "
                       "VALUES ('0x01,', '0x02,', 2, '0x07,', '0x1f,', '0x09,', '09:00:00', 'r'), "
                       "('0x01,', '0x03,', 3, '0x01,', '0x1f,', '0x02,', '10:00:00', '')");
        f.ed().load_task_list();
        QCOMPARE(f.column(2), QStringList({"MP3", "0x07,", "close"}));
        QCOMPARE(f.column(3), QStringList({"ONE", "0x09,", ""}));
        QCOMPARE(f.column(4), QStringList({"1", "31", ""}));
    }

    // Setting the time or the selection calls nobody back. A click changes many fields at once,
    // but the callback must run once, after which the change count is one higher.
    void oneNotificationPerOperation() {
        Fixture f;
        QVERIFY(f.add(8, 0, 0));
        int calls = 0;
        // Set only after the first task was added, so that calls from ADD are not counted.
        f.ed().set_change_callback([&] { ++calls; });
        const auto before = f.ed().change_count();
        f.ed().set_task_time({1, 2, 3});
        f.ed().set_list_selection(0, {0});
        QCOMPARE(calls, 0);
        f.ed().on_list_click();
        QCOMPARE(calls, 1);
        QCOMPARE(f.ed().change_count(), before + 1);
    }
};

// This main creates a QCoreApplication and no GUI application, so the editor under test has to
// work without widgets or a display.
QTEST_GUILESS_MAIN(TestScheduleEditor)
#include "test_schedule_editor.moc"
