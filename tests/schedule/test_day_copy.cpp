/*
 * Copies one weekday's tasks over other days in a real SQLite file and checks both the stored rows
 * and the messages shown. Helpers write tasks and step counts with plain SQL, the copy runs
 * through DayCopy::copy_days, and the rows are read back as maps from column name to text. The
 * fixture ties a test database, its connection and a fake message service to the DayCopy under
 * test. Tests take snapshots of days before the copy and compare them afterwards, so a snapshot
 * has to follow the last piece of setup.
 */
#include "Fakes.h"
#include "TestDb.h"
#include "protocol/HexText.h"
#include "schedule/DayCopy.h"
#include "schedule/DayModel.h"
#include "store/ScheduleDatabase.h"

#include <QStringList>
#include <QtTest>

#include <map>
#include <sqlite3.h>

namespace {
// With both sides as QString, QCOMPARE can print the two values when they differ.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// For setup statements whose failure would make the test meaningless: qFatal ends the whole run
// instead of failing one check.
void exec(ScheduleDatabase& db, const std::string& statement) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db.handle(), statement.c_str(), nullptr, nullptr, &err);
    // The text is copied before sqlite3_free releases it; err stays null on success, and freeing
    // null does nothing.
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        qFatal("SQL failed: %s (%s)", statement.c_str(), qPrintable(msg));
}

using Row = std::map<std::string, std::string>;

// Gives one map per row, in query order. An empty result is an empty vector, while SQL that does
// not compile ends the run.
std::vector<Row> select_rows(ScheduleDatabase& db, const std::string& statement) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), statement.c_str(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("SQL rejected: %s", statement.c_str());
    std::vector<Row> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // SQLite owns this text and the next step or the finalize invalidates it, so it is
            // copied into the row at once. For SQL NULL the pointer is null and the row gets
            // "<null>", which keeps NULL apart from an empty string.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // The storage class shows too: a step number copied as text would not sort as a number.
            row[sqlite3_column_name(st, i)] =
                (t ? t : "<null>") + std::string(sqlite3_column_type(st, i) == SQLITE_INTEGER ? "#" : "");
        }
        rows.push_back(std::move(row));
    }
    // A statement left open would keep the connection from closing.
    sqlite3_finalize(st);
    return rows;
}

// The key both tables use for a day: 3 becomes "0x03,". The trailing comma is part of the stored
// text, so a query without it matches nothing.
std::string code(int day) {
    return format_item(day);
}

// The rowid only settles ties between equal step numbers. It is not among the selected columns,
// because a copied row gets a key of its own and would never compare equal to its source.
std::vector<Row> tasks_of(ScheduleDatabase& db, int day) {
    return select_rows(db, "SELECT * FROM SendMessageTable WHERE week = '" + code(day) + "' ORDER BY steptitle, rowid");
}

// May be empty, since some tests delete the header row; call front() only where the header is
// known to exist.
std::vector<Row> header_of(ScheduleDatabase& db, int day) {
    return select_rows(db, "SELECT * FROM PreSendTable WHERE week = '" + code(day) + "'");
}

// The marker keeps a missing header apart from a header whose count is empty text.
std::string step_count(ScheduleDatabase& db, int day) {
    const auto h = header_of(db, day);
    return h.empty() ? "<no header>" : h.front().at("AllSteps");
}

// A day's rows in both tables, to show that a day was left exactly as it was.
std::vector<Row> day_state(ScheduleDatabase& db, int day) {
    // Here the rowid is selected as well, so rows deleted and written again with equal content
    // under new keys count as a change.
    auto rows =
        select_rows(db, "SELECT rowid, * FROM SendMessageTable WHERE week = '" + code(day) + "' ORDER BY rowid");
    // Header rows go behind the task rows, so one comparison of vectors covers both tables.
    for (auto& h : select_rows(db, "SELECT rowid, * FROM PreSendTable WHERE week = '" + code(day) + "'"))
        rows.push_back(std::move(h));
    return rows;
}

// A task whose every column tells its day and step apart, so a column copied from the wrong place
// or not at all shows.
void insert_task(ScheduleDatabase& db, int day, int step) {
    // Day 1, step 2 gives "102". The "task insert refused" fault looks for exactly that remark, so
    // the two must change together.
    const std::string tag = std::to_string(day * 100 + step);
    // Step 2 of day 1 gets hour 7, minute 3, second 14 and PlayTime 7:00:00, and opens the second
    // room bit where odd steps open the first. steptitle goes in without quotes, as a number,
    // while the other values are text; select_rows shows that difference. The day must be one
    // find_weekday knows, because its result is dereferenced.
    exec(db, "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, Minutes, "
             "Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', '0x01,', '" +
                 code(day) + "', '" + std::string(find_weekday(static_cast<std::uint8_t>(day))->name) + "', '" +
                 format_item(step) + "', " + std::to_string(step) + ", '" + format_item(step + 5) + "', '" +
                 format_item(day * 3) + "', '" + format_item(step * 7) + "', '0x05,', '" + format_item(day + step) +
                 "', '0x02,', '" + format_item(step) + format_item(day) + "0x00,', '" + std::to_string(step + 5) +
                 ":00:00', 'remark " + tag + "', '" + (step % 2 ? "1,0," : "0,1,") +
                 "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,')");
}

// Stores the text as given, so a test can make the count disagree with the rows or leave it empty.
// It updates an existing header and does not create one.
void set_step_count(ScheduleDatabase& db, int day, const std::string& text) {
    exec(db, "UPDATE PreSendTable SET AllSteps = '" + text + "' WHERE week = '" + code(day) + "'");
}

// A day with tasks numbered 1..n and the matching step count.
void make_day(ScheduleDatabase& db, int day, int n) {
    // Adds to whatever the day already holds; with n = 0 only the count is written.
    for (int step = 1; step <= n; ++step)
        insert_task(db, day, step);
    set_step_count(db, day, format_item(n));
}

// What the target should hold: the source's rows with the target's `week` and `weektitle`.
std::vector<Row> as_copied(std::vector<Row> rows, int target) {
    // The rows came in by value, so the caller's source rows keep their own week.
    for (auto& r : rows) {
        r["week"] = code(target);
        r["weektitle"] = std::string(find_weekday(static_cast<std::uint8_t>(target))->name);
    }
    return rows;
}

const char* const kQuestion = "Are you sure you want to copy your selected data tables?";
const char* const kCompleted = "Copy completed!";

// DayCopy is built from db and messages, so both must be declared above it.
struct Fixture {
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    FakeMessages messages;
    DayCopy copy{db, messages};

    Fixture() {
        db.connect(file.path());
        // Distinct header pieces and power times per day, to show that the copy leaves them alone.
        for (int d = 1; d <= 7; ++d)
            exec(db, "UPDATE PreSendTable SET Address = 'a" + std::to_string(d) + "', H_PowerOn = '" + format_item(d) +
                         "', M_PowerOff = '" + format_item(d + 20) + "' WHERE week = '" + code(d) + "'");
    }
    // Returns what copy_days returns, which tells whether the user agreed and not whether each
    // target was copied: a cancelled question gives false, a target that failed still gives true.
    bool run(int source, std::initializer_list<int> targets) {
        std::vector<std::uint8_t> days;
        for (int t : targets)
            days.push_back(static_cast<std::uint8_t>(t));
        return copy.copy_days(static_cast<std::uint8_t>(source), days);
    }
    // The texts keep the order in which they were shown, so comparing lists also checks that the
    // question comes first and the completion last.
    QStringList texts() const {
        QStringList out;
        for (const auto& t : messages.texts())
            out << qs(t);
        return out;
    }
};

// The count is the one header column a copy may change; with it removed, the target's headers
// before and after must be equal.
Row without_step_count(Row r) {
    r.erase("AllSteps");
    return r;
}
} // namespace

// Each test builds its own Fixture, so faults such as triggers or a renamed table do not reach the
// next one.
class TestDayCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // However the target's stored count relates to its rows, it ends up holding exactly the source's.
    void copyReplacesTargetDay_data() {
        QTest::addColumn<QString>("targetCount");
        QTest::newRow("count names every row") << "0x05,";
        QTest::newRow("rows beyond the count") << "0x02,";
        QTest::newRow("empty count") << "";
    }
    void copyReplacesTargetDay() {
        QFETCH(QString, targetCount);
        Fixture f;
        make_day(f.db, 1, 3);
        make_day(f.db, 3, 5);
        // Overwrites the "0x05," that make_day has just stored, so it has to come after it. With
        // "0x02," three of the five rows lie beyond the count, and the copy must remove those as
        // well.
        set_step_count(f.db, 3, targetCount.toStdString());
        const auto monday = day_state(f.db, 1);
        // Taken as a copy before the run, since the header is read again afterwards to compare
        // address and power times.
        const Row wednesday_header = header_of(f.db, 3).front();

        QVERIFY(f.run(1, {3}));

        const auto copied = tasks_of(f.db, 3);
        QCOMPARE(copied.size(), std::size_t{3});
        QVERIFY(copied == as_copied(tasks_of(f.db, 1), 3));
        // Literal values back up the comparison above, whose expected rows are built with the same
        // helpers that filled the tables.
        QCOMPARE(qs(copied[0].at("week")), qs("0x03,"));
        QCOMPARE(qs(copied[2].at("weektitle")), qs("WEDNESDAY"));
        // The "#" shows that the step number is still an INTEGER after the copy.
        QCOMPARE(qs(copied[2].at("steptitle")), qs("3#"));
        QCOMPARE(qs(step_count(f.db, 3)), qs("0x03,"));
        QVERIFY(without_step_count(header_of(f.db, 3).front()) == without_step_count(wednesday_header));
        QVERIFY(day_state(f.db, 1) == monday);
        // The fixture gives these days no tasks, so a single row here would mean the copy wrote to
        // a day nobody chose.
        for (int other : {2, 4, 5, 6, 7})
            QVERIFY(tasks_of(f.db, other).empty());

        // Two messages in all: the question with its caption and icon, then a plain completion
        // text without a caption.
        const auto entries = f.messages.entries();
        QCOMPARE(entries.size(), std::size_t{2});
        QCOMPARE(qs(entries[0].text), qs(kQuestion));
        QCOMPARE(qs(entries[0].caption), qs("Confirm Operation"));
        QVERIFY(entries[0].question);
        QVERIFY(entries[0].icon == MessageService::Icon::Question);
        QCOMPARE(qs(entries[1].text), qs(kCompleted));
        QVERIFY(!entries[1].question);
        QCOMPARE(qs(entries[1].caption), QString());
    }

    // Monday has no tasks, so copying it clears the targets: their 4 and 1 rows go away and
    // nothing replaces them.
    void emptySourceEmptiesTargets() {
        Fixture f;
        make_day(f.db, 2, 4);
        make_day(f.db, 5, 1);
        QVERIFY(f.run(1, {2, 5}));
        for (int day : {2, 5}) {
            QVERIFY(tasks_of(f.db, day).empty());
            // The count is written as a real zero, not left at the old value or as empty text.
            QCOMPARE(qs(step_count(f.db, day)), qs("0x00,"));
        }
        QCOMPARE(f.texts(), QStringList({kQuestion, kCompleted}));
    }

    // Every target comes from the unchanged source, also when the source itself is among them.
    void severalTargetsFromUnchangedSource() {
        Fixture f;
        make_day(f.db, 4, 2);
        make_day(f.db, 2, 6);
        make_day(f.db, 7, 1);
        const auto thursday = day_state(f.db, 4);
        // The source, day 4, stands in the middle of the targets. Days 6 and 7 come after it and
        // would end up empty or wrong if handling day 4 had deleted its own rows first.
        QVERIFY(f.run(4, {1, 2, 4, 6, 7}));
        // The snapshot contains rowids, so the source's rows may not even be deleted and written
        // back.
        QVERIFY(day_state(f.db, 4) == thursday);
        for (int day : {1, 2, 6, 7}) {
            QVERIFY2(tasks_of(f.db, day) == as_copied(tasks_of(f.db, 4), day), qPrintable(qs(code(day))));
            QCOMPARE(qs(step_count(f.db, day)), qs("0x02,"));
        }
        QCOMPARE(f.texts(), QStringList({kQuestion, kCompleted}));
    }

    // Agreeing with no day marked still ends with the completion message; cancelling ends after
    // the question.
    void nothingChangesWithoutTargetOrConsent_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("withTargets");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("no target marked") << true << false << QStringList({kQuestion, kCompleted});
        QTest::newRow("question cancelled") << false << true << QStringList({kQuestion});
    }
    void nothingChangesWithoutTargetOrConsent() {
        QFETCH(bool, answer);
        QFETCH(bool, withTargets);
        QFETCH(QStringList, texts);
        Fixture f;
        make_day(f.db, 1, 2);
        make_day(f.db, 3, 4);
        std::vector<std::vector<Row>> before;
        for (int d = 1; d <= 7; ++d)
            before.push_back(day_state(f.db, d));
        // Tests that queue nothing still get their copy, so the fake agrees by default; only a
        // refusal really needs to be queued.
        f.messages.queue_answers({answer});
        QCOMPARE(withTargets ? f.run(1, {2, 3}) : f.run(1, {}), answer);
        // Day d sits at index d - 1, because the snapshots were taken from day 1 upwards.
        for (int d = 1; d <= 7; ++d)
            QVERIFY(day_state(f.db, d) == before[static_cast<std::size_t>(d - 1)]);
        QCOMPARE(f.texts(), texts);
    }

    // A failure at any step of one target (Friday) leaves that day exactly as it was, reports the
    // step's message once, and the targets before and after it are still copied.
    void failureLeavesTargetAsItWas_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("header row missing") << "DELETE FROM PreSendTable WHERE week = '0x05,'"
                                            << "Exception of Data Zero";
        // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open. What
        // earlier statements did to Friday is therefore taken back only if the copy itself rolls
        // back.
        QTest::newRow("deletion refused")
            << "CREATE TRIGGER fault BEFORE DELETE ON SendMessageTable WHEN OLD.week = '0x05,' "
               "BEGIN SELECT RAISE(ABORT, 'injected'); END"
            << "删除任务\"1\"操作失败!";
        // Refuses the second of Monday's three tasks. By then the first is already in, so both
        // that row and the removal of Friday's old tasks have to be undone.
        QTest::newRow("task insert refused")
            << "CREATE TRIGGER fault BEFORE INSERT ON SendMessageTable WHEN NEW.week = '0x05,' "
               "AND NEW.remark = 'remark 102' BEGIN SELECT RAISE(ABORT, 'injected'); END"
            << "Unusual Single-Data Access!";
        // A count of zero is let through, so it is the write of the new count, "0x03,", that
        // fails.
        QTest::newRow("step count refused")
            << "CREATE TRIGGER fault BEFORE UPDATE ON PreSendTable WHEN NEW.week = '0x05,' AND NEW.AllSteps <> '0x00,' "
               "BEGIN SELECT RAISE(ABORT, 'injected'); END"
            << "Unusual Single-Data Filling!";
    }
    void failureLeavesTargetAsItWas() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Fixture f;
        make_day(f.db, 1, 3);
        make_day(f.db, 2, 1);
        make_day(f.db, 5, 4);
        // Installed after the days are built; earlier, the insert and count triggers could have
        // stopped the setup itself.
        exec(f.db, fault.toStdString());
        // Taken after the fault, because the first one deletes Friday's header and that state is
        // the one to be kept.
        const auto friday = day_state(f.db, 5);

        // Friday stands between two healthy targets: Tuesday shows that finished work survives the
        // failure, Saturday that the run goes on after it.
        QVERIFY(f.run(1, {2, 5, 6}));

        QVERIFY(day_state(f.db, 5) == friday);
        // One failure message between question and completion: no second report for the same
        // target.
        QCOMPARE(f.texts(), QStringList({kQuestion, message, kCompleted}));
        for (int day : {2, 6}) {
            QVERIFY(tasks_of(f.db, day) == as_copied(tasks_of(f.db, 1), day));
            QCOMPARE(qs(step_count(f.db, day)), qs("0x03,"));
        }
        // The window's connection is still usable afterwards.
        QCOMPARE(qs(f.copy.read_day_step_count(1)), qs("0x03,"));
    }

    // The source's stored count names steps 1..4 but only 1 and 3 have rows: exactly those two are
    // copied, under their own step numbers, and no empty row stands in for the others.
    void countNamingMissingStepsAddsNoEmptyRow() {
        Fixture f;
        insert_task(f.db, 1, 1);
        insert_task(f.db, 1, 3);
        set_step_count(f.db, 1, "0x04,");
        QVERIFY(f.run(1, {2}));
        const auto copied = tasks_of(f.db, 2);
        QVERIFY(copied == as_copied(tasks_of(f.db, 1), 2));
        QCOMPARE(copied.size(), std::size_t{2});
        QCOMPARE(qs(copied[1].at("steptitle")), qs("3#"));
        // The target's count is the number of rows copied, 2, although the highest step number is
        // 3.
        QCOMPARE(qs(step_count(f.db, 2)), qs("0x02,"));
        // The source keeps its mismatched count; the copy does not correct it.
        QCOMPARE(qs(step_count(f.db, 1)), qs("0x04,"));
    }

    // Three outcomes: the stored text, an empty text without a message when the day has no header,
    // and an empty text with a message when the query itself fails.
    void readDayStepCount() {
        Fixture f;
        set_step_count(f.db, 6, "0x0b,");
        QCOMPARE(qs(f.copy.read_day_step_count(6)), qs("0x0b,"));
        exec(f.db, "DELETE FROM PreSendTable WHERE week = '0x06,'");
        QCOMPARE(qs(f.copy.read_day_step_count(6)), QString());
        QVERIFY(f.messages.entries().empty());
        // Without the table the query cannot run at all, which differs from a query that finds no
        // row.
        exec(f.db, "ALTER TABLE PreSendTable RENAME TO Gone");
        QCOMPARE(qs(f.copy.read_day_step_count(1)), QString());
        QCOMPARE(f.texts(), QStringList({"Exception of Total Length Data"}));
    }
};

QTEST_GUILESS_MAIN(TestDayCopy)
#include "test_day_copy.moc"
