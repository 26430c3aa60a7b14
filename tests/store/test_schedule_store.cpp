// The typed schedule store on real schedule databases: the rows it writes column by column, what
// its reads make of damaged rows, and that each operation is whole.

#include "SqlProbe.h"
#include "TestDb.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"
#include "store/StoredCode.h"

#include <QtTest>

namespace {
// The explicit length means the view need not end in a NUL. Comparing as QString lets a failed
// QCOMPARE print both texts.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

TaskValues task_at(int h, int m, int s, const std::string& remark = {}) {
    TaskValues t;
    t.time = {h, m, s};
    t.media = StoredCode::of("0x05,");
    t.mode = StoredCode::of("0x00,");
    t.track = StoredCode::of("0x01,");
    t.remark = remark;
    return t;
}

// Joins step number and remark, such as "2:noon", in the order day_tasks returns the rows. One
// list comparison then checks the renumbering and which task got which number.
QStringList remarks(ScheduleDatabase& db, int day) {
    QStringList out;
    for (const Row& r : day_tasks(db, day))
        out << qs(r.at("steptitle") + ":" + r.at("remark"));
    return out;
}

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The store holds on to db, so db must come before it, and the connection goes away before the
// TestDb whose file it has open.
struct Fixture {
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    ScheduleStore store{db};
    Fixture() { db.connect(file.path()); }
};

// In the header columns these times read 0x06 and 0x1e for 6:30, and 0x16 and 0x00 for 22:00.
const PowerTimes kPower{{6, 30, 0}, {22, 0, 0}};
} // namespace

class TestScheduleStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows a typed task becomes, byte for byte, and the header and power times beside it.
    void addWritesEveryColumn() {
        Fixture f;
        TaskValues t = task_at(14, 30, 5, "News");
        t.media = StoredCode::of("0x02,");
        t.mode = StoredCode::of("0x02,");
        t.track = StoredCode::of("0x0c,");
        // Their bytes come from ZoneStateTable: zone 3 opens with 0x04, zones 9 and 17 with 0x01.
        for (int zone : {3, 9, 17})
            t.zones.set(static_cast<std::size_t>(zone - 1));
        f.store.add_task(3, task_at(8, 0, 0), kPower);
        const RowKey key = f.store.add_task(3, t, kPower);
        const Row expected = {{"Address", "0xfe,"},
                              {"Len", "0x0c,"},
                              {"Control", "0x01,"},
                              {"week", "0x03,"},
                              {"weektitle", "WEDNESDAY"},
                              {"step", "0x02,"},
                              {"steptitle", "2"},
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
        const Row stored = day_tasks(f.db, 3).at(1);
        for (const auto& [column, text] : expected)
            QCOMPARE(qs(column + "=" + stored.at(column)), qs(column + "=" + text));
        const Row header = day_header(f.db, 3);
        QCOMPARE(qs(header.at("Address") + header.at("Len") + header.at("Control") + header.at("AllSteps")),
                 qs("0xfe,0x07,0x0a,0x02,"));
        for (int day = 1; day <= 7; ++day) {
            const Row h = day_header(f.db, day);
            QCOMPARE(qs(h.at("H_PowerOn") + h.at("M_PowerOn") + h.at("H_PowerOff") + h.at("M_PowerOff")),
                     qs("0x06,0x1e,0x16,0x00,"));
        }
        // The key names the row it returned, read back as a record.
        const auto record = f.store.read_task(3, key);
        QVERIFY(record);
        QCOMPARE(record->step(), std::optional<int>(2));
        QVERIFY(record->time() == (TimeValue{14, 30, 5}));
        QVERIFY(!f.store.read_task(4, key)); // a key of another day finds nothing
    }

    // Updating and deleting go by row key, whatever step number the renumbering gave the task.
    void updateAndDeleteByKey() {
        Fixture f;
        const RowKey a = f.store.add_task(1, task_at(8, 0, 0, "a"), kPower);
        const RowKey b = f.store.add_task(1, task_at(9, 0, 0, "b"), kPower);
        f.store.add_task(1, task_at(10, 0, 0, "c"), kPower);
        f.store.update_task(1, a, task_at(23, 0, 0, "a late"), kPower);
        QCOMPARE(remarks(f.db, 1), QStringList({"1:b", "2:c", "3:a late"}));
        QCOMPARE(qs(day_tasks(f.db, 1)[2].at("step")), qs("0x03,"));

        const std::string before = schedule_snapshot(f.db);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.store.update_task(2, a, task_at(1, 0, 0), kPower));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));

        // A key no task of the day has: nothing goes, and the key is named.
        const PowerTimes late{{7, 0, 0}, {23, 15, 0}};
        const std::string kept = schedule_snapshot(f.db);
        QCOMPARE(f.store.delete_tasks(1, {a, 12345, b}, late), std::optional<RowKey>(12345));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(kept));
        QCOMPARE(f.store.delete_tasks(1, {a, b}, late), std::nullopt);
        QCOMPARE(remarks(f.db, 1), QStringList({"1:c"}));
        const Row monday = day_header(f.db, 1);
        QCOMPARE(qs(monday.at("AllSteps") + monday.at("H_PowerOn") + monday.at("M_PowerOff")), qs("0x01,0x07,0x0f,"));
        QCOMPARE(qs(day_header(f.db, 2).at("H_PowerOn")), qs("0x06,")); // only the day's own header
    }

    // A row that already holds what an operation would write is not written again: an edit
    // touches only the rows it changes (each written row costs an encrypted page in the commit).
    void writesOnlyRowsThatChange() {
        Fixture f;
        f.store.add_task(2, task_at(8, 0, 0, "a"), kPower);
        const RowKey b = f.store.add_task(2, task_at(9, 0, 0, "b"), kPower);
        f.store.add_task(2, task_at(10, 0, 0, "c"), kPower);
        exec_sql(f.db, "CREATE TABLE writes (what TEXT); "
                       "CREATE TRIGGER task_written AFTER UPDATE ON SendMessageTable "
                       "BEGIN INSERT INTO writes VALUES ('task ' || NEW.remark); END; "
                       "CREATE TRIGGER header_written AFTER UPDATE ON PreSendTable "
                       "BEGIN INSERT INTO writes VALUES ('header ' || NEW.week); END");
        const auto writes = [&f] {
            QStringList out;
            for (const Row& r : select_rows(f.db, "SELECT what FROM writes ORDER BY rowid"))
                out << qs(r.at("what"));
            exec_sql(f.db, "DELETE FROM writes");
            return out;
        };
        f.store.update_task(2, b, task_at(9, 0, 0, "b"), kPower);
        QCOMPARE(writes(), QStringList());
        // The new task's number, and that of the one task after it; the header's count.
        f.store.add_task(2, task_at(9, 30, 0, "d"), kPower);
        QCOMPARE(writes(), QStringList({"header 0x02,", "task d", "task c"}));
        f.store.update_task(2, b, task_at(9, 0, 0, "b2"), kPower);
        QCOMPARE(writes(), QStringList({"task b2"}));
        const PowerTimes later{{6, 45, 0}, {22, 0, 0}};
        f.store.update_task(2, b, task_at(9, 0, 0, "b2"), later);
        QCOMPARE(writes(), QStringList({"header 0x01,", "header 0x02,", "header 0x03,", "header 0x04,", "header 0x05,",
                                        "header 0x06,", "header 0x07,"}));
        QCOMPARE(remarks(f.db, 2), QStringList({"1:a", "2:b2", "3:d", "4:c"}));
    }

    // Damaged rows read as records that say which column could not be read and what each denotes.
    void damagedRowsReadAsTheyAre_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("nullColumn");
        // -1 stands for a step that cannot be read.
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("timeReads");
        QTest::newRow("whole row") << ""
                                   << "" << 1 << true;
        QTest::newRow("remark NULL") << "remark = NULL"
                                     << "remark" << 1 << true;
        QTest::newRow("steptitle NULL") << "steptitle = NULL"
                                        << "steptitle" << -1 << true;
        // 1.5 is not NULL, so no null column is reported, but it is no whole number either, so
        // step() has no value. The two kinds of damage are told apart this way.
        QTest::newRow("steptitle a fraction") << "steptitle = 1.5"
                                              << "" << -1 << true;
        // The text is present but 25 is no hour: time() is empty while the column does not count
        // as null.
        QTest::newRow("time not a time") << "PlayTime = '25:00:00'"
                                         << "" << 1 << false;
        QTest::newRow("roombits NULL") << "roombits = NULL"
                                       << "roombits" << 1 << true;
    }
    void damagedRowsReadAsTheyAre() {
        QFETCH(QString, fault);
        QFETCH(QString, nullColumn);
        QFETCH(int, step);
        QFETCH(bool, timeReads);
        Fixture f;
        f.store.add_task(4, task_at(8, 0, 0), kPower);
        loosen_table(f.db, "SendMessageTable");
        // No WHERE is needed, since the table holds just the one task added above.
        if (!fault.isEmpty())
            exec_sql(f.db, "UPDATE SendMessageTable SET " + fault.toStdString());
        const auto tasks = f.store.read_day_tasks(4);
        QCOMPARE(tasks.size(), std::size_t{1});
        // first_null looks through the listed columns and gives the first that is NULL, or
        // nothing. Each row damages one column at most, so the order of the list does not affect
        // the result.
        const auto null = tasks[0].first_null(
            {TaskColumn::StepTitle, TaskColumn::PlayTime, TaskColumn::Remark, TaskColumn::RoomBits});
        QCOMPARE(null ? qs(column_name(*null)) : QString(), nullColumn);
        QCOMPARE(tasks[0].step().value_or(-1), step);
        QCOMPARE(tasks[0].time().has_value(), timeReads);
    }

    void headerCountsAndTimes_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("onHour");
        // -1 cannot mark a missing count here, because it is itself a count that can be read:
        // 0xffffffff taken as a signed 32-bit number.
        QTest::addColumn<qlonglong>("steps"); // -2: none
        QTest::addColumn<bool>("powerOnReads");
        QTest::newRow("as written") << "0x03,"
                                    << "0x06," << 3LL << true;
        QTest::newRow("all ones is -1") << "0xffffffff,"
                                        << "0x06," << -1LL << true;
        QTest::newRow("decimal without comma") << "12"
                                               << "0x06," << 12LL << true;
        // Both fields are bad in this row: "many," is no number, and 0x18 is 24, one past the last
        // hour.
        QTest::newRow("not an item") << "many,"
                                     << "0x18," << -2LL << false;
    }
    void headerCountsAndTimes() {
        QFETCH(QString, count);
        QFETCH(QString, onHour);
        QFETCH(qlonglong, steps);
        QFETCH(bool, powerOnReads);
        Fixture f;
        // The minute is set to 0x1e, which is 30, in every case. Whether power_on() reads
        // therefore depends on the hour alone, and a good hour of 0x06 gives 6:30.
        exec_sql(f.db, "UPDATE PreSendTable SET AllSteps = '" + count.toStdString() + "', H_PowerOn = '" +
                           onHour.toStdString() + "', M_PowerOn = '0x1e,' WHERE week = '0x02,'");
        const auto h = f.store.read_day_header(2);
        QVERIFY(h);
        QCOMPARE(h->step_count().value_or(-2), steps);
        QCOMPARE(h->power_on().has_value(), powerOnReads);
        if (powerOnReads)
            QVERIFY(*h->power_on() == (TimeValue{6, 30, 0}));
        exec_sql(f.db, "DELETE FROM PreSendTable WHERE week = '0x02,'");
        // A day without a header row gives an empty result and not an exception.
        QVERIFY(!f.store.read_day_header(2));
    }

    void roombitsPieces_data() {
        QTest::addColumn<QString>("roombits");
        QTest::addColumn<QString>("flags"); // o open, c closed, - other
        QTest::newRow("open and closed") << "1,0,1,"
                                         << "oco";
        // A comma ends a piece. In "1,0,1" the last 1 has none and is dropped, which leaves two
        // flags and not three.
        QTest::newRow("last piece without comma") << "1,0,1"
                                                  << "oc";
        // An empty piece between two commas still takes a place. If it were skipped, the flags
        // after it would move to the wrong zones.
        QTest::newRow("other pieces") << "1,x,,0,"
                                      << "o--c";
        // 30 pieces give 24 flags: what lies beyond the last zone is ignored.
        QTest::newRow("more than 24 pieces") << QString("1,").repeated(30) << QString("o").repeated(24);
    }
    void roombitsPieces() {
        QFETCH(QString, roombits);
        QFETCH(QString, flags);
        QString shown;
        for (const ZoneFlag flag : zone_flags_of(roombits.toStdString()))
            shown += flag == ZoneFlag::Open ? 'o' : flag == ZoneFlag::Closed ? 'c' : '-';
        QCOMPARE(shown, flags);
    }

    // A failed step of a copy names itself and leaves the target as it was.
    void copyDayFailures_data() {
        // Each fault is SQL that breaks one step of the copy, and failure is the step copy_day
        // must then name. The enum travels as an int, so that the table needs no metatype for it.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("failure");
        QTest::newRow("none") << "" << static_cast<int>(CopyFailure::None);
        // SQLite triggers fire per row, so this one has an effect only because the target day
        // holds a task to delete.
        QTest::newRow("deletion refused") << "CREATE TRIGGER t BEFORE DELETE ON SendMessageTable "
                                             "BEGIN SELECT RAISE(ABORT, 'x'); END"
                                          << static_cast<int>(CopyFailure::Clear);
        QTest::newRow("target header missing")
            << "DELETE FROM PreSendTable WHERE week = '0x05,'" << static_cast<int>(CopyFailure::ZeroCount);
        QTest::newRow("insert refused") << "CREATE TRIGGER t BEFORE INSERT ON SendMessageTable "
                                           "BEGIN SELECT RAISE(ABORT, 'x'); END"
                                        << static_cast<int>(CopyFailure::Tasks);
        // The WHEN clause lets the count be set to zero first and refuses just the final count of
        // two. Without it the copy would already stop at ZeroCount.
        QTest::newRow("count refused") << "CREATE TRIGGER t BEFORE UPDATE ON PreSendTable WHEN NEW.AllSteps = '0x02,' "
                                          "BEGIN SELECT RAISE(ABORT, 'x'); END"
                                       << static_cast<int>(CopyFailure::StepCount);
    }
    void copyDayFailures() {
        QFETCH(QString, fault);
        QFETCH(int, failure);
        Fixture f;
        f.store.add_task(1, task_at(8, 0, 0, "m1"), kPower);
        f.store.add_task(1, task_at(9, 0, 0, "m2"), kPower);
        f.store.add_task(5, task_at(7, 0, 0, "friday"), kPower);
        // "odd" is no valid code. It shows that the copy carries the stored text over as it is
        // instead of reading and rewriting it.
        exec_sql(f.db, "UPDATE SendMessageTable SET Music = 'odd' WHERE remark = 'm2'");
        // The fault comes after the rows are set up, as the triggers would otherwise refuse the
        // add_task calls above.
        if (!fault.isEmpty())
            exec_sql(f.db, fault.toStdString());
        // Taken after the fault, so that a header deleted by it is missing from both snapshots and
        // only the copy's own changes could make them differ.
        const std::string before = schedule_snapshot(f.db);
        QCOMPARE(static_cast<int>(f.store.copy_day(1, 5)), failure);
        if (failure != static_cast<int>(CopyFailure::None)) {
            QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
            return;
        }
        QCOMPARE(remarks(f.db, 5), QStringList({"1:m1", "2:m2"}));
        const Row copied = day_tasks(f.db, 5)[1];
        // weektitle is rewritten for the target day, while Music is taken over unchanged.
        QCOMPARE(qs(copied.at("weektitle") + copied.at("Music")), qs("FRIDAYodd"));
        QCOMPARE(qs(day_header(f.db, 5).at("AllSteps")), qs("0x02,"));
    }

    void replaceWeek() {
        Fixture f;
        f.store.add_task(1, task_at(8, 0, 0, "old monday"), kPower);
        f.store.add_task(3, task_at(8, 0, 0, "old wednesday"), kPower);
        const PowerTimes tuesday{{5, 0, 0}, {21, 45, 0}};
        // Days that are not in the list are emptied, and the given tasks are numbered by time and
        // not by their place in the list: 7:00 becomes step 1 although it comes second.
        f.store.replace_week({{2, tuesday, {task_at(12, 0, 0, "noon"), task_at(7, 0, 0, "early")}}});
        QCOMPARE(remarks(f.db, 2), QStringList({"1:early", "2:noon"}));
        QVERIFY(day_tasks(f.db, 1).empty() && day_tasks(f.db, 3).empty());
        const Row t = day_header(f.db, 2);
        QCOMPARE(qs(t.at("AllSteps") + t.at("H_PowerOn") + t.at("M_PowerOff")), qs("0x02,0x05,0x2d,"));
        const Row m = day_header(f.db, 1);
        // Monday's count drops to zero, but its power-on hour is still the 0x06 written by the
        // earlier additions.
        QCOMPARE(qs(m.at("AllSteps") + m.at("H_PowerOn")), qs("0x00,0x06,"));

        // A day that cannot be written leaves the week as it was.
        exec_sql(f.db, "DELETE FROM PreSendTable WHERE week = '0x06,'");
        const std::string before = schedule_snapshot(f.db);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.store.replace_week({{6, tuesday, {task_at(1, 0, 0)}}}));
        QCOMPARE(qs(schedule_snapshot(f.db)), qs(before));
    }

    // The week replaced in one pass holds the very rows that adding its tasks one by one in the same
    // order leaves: every column and its stored type, and the rows' keys and order, with tasks out
    // of time order and tasks at the same time.
    void replaceWeekRowsAreThoseOfAddingEachTask() {
        // Day 1 has a and c both at 9:00, with earlier tasks added between and after them. Day 7
        // has f and g at 12:00 and then h at midnight, which must move in front of both.
        const std::vector<DayProgram> week{
            {1, kPower, {task_at(9, 0, 0, "a"), task_at(7, 0, 0, "b"), task_at(9, 0, 0, "c"), task_at(8, 0, 0, "d")}},
            {4, kPower, {task_at(23, 59, 59, "e")}},
            {7, kPower, {task_at(12, 0, 0, "f"), task_at(12, 0, 0, "g"), task_at(0, 0, 0, "h")}}};
        Fixture replaced, added;
        replaced.store.replace_week(week);
        for (const DayProgram& day : week)
            for (const TaskValues& task : day.tasks)
                added.store.add_task(day.day, task, day.power);
        // SELECT * does not bring rowid along, so it is named. typeof shows whether steptitle is
        // stored as a number or as text, a difference that the value read as text would hide.
        const std::string rows =
            "SELECT rowid, *, typeof(steptitle) AS stored_type FROM SendMessageTable ORDER BY rowid";
        const std::vector<Row> expected = select_rows(added.db, rows);
        // 4 + 1 + 3 tasks. The fixed size keeps two empty results from passing as equal.
        QCOMPARE(expected.size(), std::size_t{8});
        QCOMPARE(select_rows(replaced.db, rows), expected);
        // Tasks at the same time keep the order in which they were added: a before c here, f
        // before g below.
        QCOMPARE(remarks(replaced.db, 1), QStringList({"1:b", "2:d", "3:a", "4:c"}));
        QCOMPARE(remarks(replaced.db, 7), QStringList({"1:h", "2:f", "3:g"}));
        // ADD writes its power times into every day's header, the week its days' own: the headers
        // of the days with tasks are the same whole, the step counts of all.
        const std::string headers =
            "SELECT rowid, * FROM PreSendTable WHERE week IN ('0x01,', '0x04,', '0x07,') ORDER BY rowid";
        QCOMPARE(select_rows(replaced.db, headers), select_rows(added.db, headers));
        const std::string counts = "SELECT week, AllSteps FROM PreSendTable ORDER BY rowid";
        QCOMPARE(select_rows(replaced.db, counts), select_rows(added.db, counts));
    }

    // A task's zone bytes come from ZoneStateTable as it is when the task is written: the first row
    // of each zone, Open for an open zone and Close for a closed one; a zone without a row adds
    // nothing, and a row that names no zone is passed over.
    void zoneBytesFollowTheTable() {
        Fixture f;
        exec_sql(f.db, "INSERT INTO ZoneStateTable (ZoneName, Close, Open) VALUES ('3', '0x00,', '0x40,'), "
                       "('zone 2', '0x00,', '0x02,')");
        exec_sql(f.db, "UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '12'");
        exec_sql(f.db, "DELETE FROM ZoneStateTable WHERE ZoneName = '20'");
        TaskValues t = task_at(9, 0, 0);
        for (int zone : {3, 17, 20})
            t.zones.set(static_cast<std::size_t>(zone - 1));
        f.store.add_task(2, t, kPower);
        const Row stored = day_tasks(f.db, 2).at(0);
        QCOMPARE(qs(stored.at("zone")), qs("0x04,0x10,0x01,"));
        QCOMPARE(qs(stored.at("roombits")), qs("0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,1,0,0,0,0,"));
        const ZoneRows rows = f.store.zone_rows();
        QCOMPARE(qs(rows.open[2].value_or("-")), qs("0x04,"));
        QVERIFY(!rows.open[19] && !rows.closed[19]);
    }

    // Choices and codes: what a damaged lookup row gives, and the names stored codes are shown by.
    void lookups() {
        Fixture f;
        QCOMPARE(f.store.offered_media().names, (std::vector<std::string>{"close", "CD", "Tune", "MP3", "AUX"}));
        QCOMPARE(f.store.modes_for("tune").names, (std::vector<std::string>{"AM", "FM"}));
        QCOMPARE(f.store.tracks_flagged("true").names.size(), std::size_t{255});
        loosen_table(f.db, "modeTable");
        exec_sql(f.db, "UPDATE modeTable SET mode = NULL WHERE mode = 'ALL'");
        const NameList modes = f.store.modes_for("MP3");
        QCOMPARE(modes.names, (std::vector<std::string>{"ONE", "REPEAT"}));
        QVERIFY(!modes.complete);

        QCOMPARE(qs(StoredCode::text(f.store.media_code("cd").code)), qs("0x02,"));
        QVERIFY(f.store.track_code("256").status == CodeLookup::Status::NoRow);
        loosen_table(f.db, "MusicTable");
        exec_sql(f.db, "UPDATE MusicTable SET MusicHex = NULL WHERE MusicID = '9'");
        QVERIFY(f.store.track_code("9").status == CodeLookup::Status::Unreadable);

        QCOMPARE(qs(f.store.zone_value(3, true) + f.store.zone_value(3, false)), qs("0x04,0x00,"));
        exec_sql(f.db, "DELETE FROM ZoneStateTable WHERE ZoneName = '5'");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.store.zone_value(5, true));

        // The first row in stored order names a code; a code no row names is shown as stored.
        exec_sql(f.db, "INSERT INTO MediaTable (Media, MediaHex, IsUse) VALUES ('LINE', '0x0b,', 'false'), "
                       "('Other MP3', '0x05,', 'true')");
        const LookupTables tables = f.store.lookup_tables();
        QVERIFY(tables.complete);
        QCOMPARE(qs(tables.media_name(std::string("0x05,"))), qs("MP3"));
        QCOMPARE(qs(tables.media_name(std::string("0x0b,"))), qs("LINE"));
        QCOMPARE(qs(tables.media_name(std::string("0x5,"))), qs("0x5,"));
        QCOMPARE(qs(tables.mode_name(std::string("0x06,"))), qs("FM"));
        QVERIFY(!tables.media_named(std::nullopt));
    }
};

// The macro defines main() without a GUI application, so this source is a test program of its own.
// The .moc file after it is included because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestScheduleStore)
#include "test_schedule_store.moc"
