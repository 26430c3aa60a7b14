// The open schedule as the windows are handed it: the interface thread's connection, further
// connections of their own to the same file, and OPEN seen through the connection they all share.

#include "Fakes.h"
#include "ScheduleFiles.h"
#include "TestDb.h"
#include "store/ScheduleWorkspace.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr const char* kZoneClosedOnABit = "UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '5'";
} // namespace

class TestScheduleWorkspace : public QObject {
    Q_OBJECT

    FakeMessages m_messages;

private Q_SLOTS:
    void init() { m_messages.clear(); }

    // What open() makes of a file, and whether a further connection reaches it: the further
    // connection does not judge the zones (the window refuses them for what it would show).
    void connections_data() {
        QTest::addColumn<QString>("file"); // "none", "good", "missing", "line end", "zones"
        QTest::addColumn<bool>("window_connects");
        QTest::addColumn<bool>("further_connects");
        QTest::newRow("no schedule taken") << "none" << false << false;
        QTest::newRow("the schedule") << "good" << true << true;
        QTest::newRow("no database there") << "missing" << false << false;
        QTest::newRow("a line end after the path") << "line end" << false << false;
        QTest::newRow("zones that send while closed") << "zones" << false << true;
    }
    void connections() {
        QFETCH(QString, file);
        QFETCH(bool, window_connects);
        QFETCH(bool, further_connects);
        TestDb db;
        add_marked_task(db.path(), "in the schedule");
        if (file == "zones") {
            ScheduleDatabase other(kTestPassword);
            other.connect(db.path());
            other.execute(kZoneClosedOnABit);
        }
        ScheduleWorkspace workspace(kTestPassword);
        if (file != "none") {
            const std::string path = file == "missing"    ? db.dir() + "/nothing.mdb"
                                     : file == "line end" ? db.path() + "\r\n"
                                                          : db.path();
            QCOMPARE(workspace.open(path, m_messages), window_connects);
            QCOMPARE(workspace.path(), path);
        }
        QCOMPARE(workspace.holds_schedule(), file != "none");
        QCOMPARE(workspace.connection().connected(), window_connects);
        if (file == "zones")
            verify_one_message(m_messages, "can not open the file");
        else if (file == "missing" || file == "line end")
            verify_one_message(m_messages,
                               "Database Initialization Error!\n\n" + workspace.path() + ": no such file or folder.");
        else
            QVERIFY(m_messages.entries().empty());

        std::unique_ptr<ScheduleDatabase> further;
        try {
            further = workspace.open_connection();
        } catch (const DatabaseError&) {
        }
        QCOMPARE(further != nullptr, further_connects);
        if (!further)
            return;
        QVERIFY(further.get() != &workspace.connection());
        QCOMPARE(task_remarks(*further), std::vector<std::string>{"in the schedule"});
        if (window_connects) {
            // What one connection writes, the other reads.
            add_marked_task(*further, "written beside");
            QCOMPARE(task_remarks(workspace.connection()),
                     (std::vector<std::string>{"in the schedule", "written beside"}));
        }
    }

    // OPEN reconnects the very connection the windows hold, so they read the chosen content; a
    // refused file leaves it connected to the schedule as it was.
    void replacingTheContent_data() {
        QTest::addColumn<QString>("chosen"); // "schedule", "garbage", "itself"
        QTest::addColumn<QString>("remark"); // what the shared connection reads afterwards
        QTest::newRow("another schedule") << "schedule"
                                          << "chosen";
        QTest::newRow("not a schedule") << "garbage"
                                        << "current";
        QTest::newRow("the schedule itself") << "itself"
                                             << "current";
    }
    void replacingTheContent() {
        QFETCH(QString, chosen);
        QFETCH(QString, remark);
        TestDb current, other;
        add_marked_task(current.path(), "current");
        add_marked_task(other.path(), "chosen");
        std::string path = other.path();
        QTemporaryDir elsewhere;
        if (chosen == "garbage") {
            path = elsewhere.path().toStdString() + "/garbage.mdb";
            QVERIFY(write_file(path, QByteArray(8192, 'z')));
        } else if (chosen == "itself")
            path = current.path();

        ScheduleWorkspace workspace(kTestPassword);
        QVERIFY(workspace.open(current.path(), m_messages));
        ScheduleDatabase& shared = workspace.connection();
        std::optional<OpenOutcome> outcome;
        try {
            outcome = workspace.replace_content(path, m_messages);
        } catch (const ConfigurationError&) {
        }
        QCOMPARE(outcome.has_value(), chosen != "itself");
        if (outcome)
            QCOMPARE(*outcome, chosen == "schedule" ? OpenOutcome::Copied : OpenOutcome::NotADatabase);
        QCOMPARE(&workspace.connection(), &shared);
        QVERIFY(shared.connected());
        QCOMPARE(task_remarks(shared), std::vector<std::string>{remark.toStdString()});
        QCOMPARE(task_remarks(*workspace.open_connection()), std::vector<std::string>{remark.toStdString()});
        QCOMPARE(workspace.path(), current.path());
    }

    void closingLetsTheFileGo() {
        TestDb db;
        ScheduleWorkspace workspace(kTestPassword);
        QVERIFY(workspace.open(db.path(), m_messages));
        workspace.close();
        QVERIFY(!workspace.holds_schedule());
        QVERIFY(!workspace.connection().connected());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, workspace.open_connection());
    }
};

QTEST_GUILESS_MAIN(TestScheduleWorkspace)
#include "test_schedule_workspace.moc"
