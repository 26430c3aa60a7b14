// Track and zone names on real schedule databases: what a name may be, that names live in tables
// of their own (the lookup tables untouched) and travel with the schedule's copies, and that a
// refused or failed write leaves every name as it was.

#include "SqlProbe.h"
#include "TestDb.h"
#include "store/DatabaseError.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleNames.h"

#include <QtTest>

#include <stdexcept>

namespace {

std::string tables_dump(ScheduleDatabase& db) {
    std::string out;
    for (const char* table : {"MusicTable", "ZoneStateTable", "MediaTable", "modeTable", "PreSendTable"})
        for (const Row& row : select_rows(db, std::string("SELECT * FROM ") + table + " ORDER BY rowid"))
            for (const auto& [column, value] : row)
                out += std::string(table) + "." + column + "=" + value + ";";
    return out;
}

long long table_count(ScheduleDatabase& db, const char* name) {
    return db.count("SELECT count(*) FROM sqlite_master WHERE name = ?1", {std::string(name)});
}

struct Fixture {
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    Fixture() { db.connect(file.path()); }
};

} // namespace

class TestScheduleNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nameRules_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("problem"); // empty: a name
        QTest::newRow("plain") << QByteArray("Lesson bell") << "";
        QTest::newRow("accents") << QByteArray("Glocke f\xc3\xbcr Pause") << "";
        QTest::newRow("CJK") << QByteArray("\xe5\x9b\xbd\xe6\xad\x8c") << "";
        QTest::newRow("40 characters of two bytes") << QByteArray(40, 'x').replace("x", "\xc3\xbc") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("41 characters") << QByteArray(41, 'a') << "at most 40 characters (this one has 41)";
        QTest::newRow("tab") << QByteArray("Lesson\tbell") << "control character";
        QTest::newRow("line feed") << QByteArray("Lesson\nbell") << "control character";
        QTest::newRow("DEL") << QByteArray("bell\x7f") << "control character";
        QTest::newRow("C1 NEL") << QByteArray("bell\xc2\x85") << "control character";
        QTest::newRow("line separator") << QByteArray("bell\xe2\x80\xa8") << "control character";
        QTest::newRow("not UTF-8") << QByteArray("bell\xff") << "UTF-8";
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << "UTF-8";
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "UTF-8";
        QTest::newRow("cut short") << QByteArray("bell\xe2\x82") << "UTF-8";
    }
    void nameRules() {
        QFETCH(QByteArray, text);
        QFETCH(QString, problem);
        const QString why = QString::fromStdString(name_problem(text.toStdString()));
        if (problem.isEmpty())
            QVERIFY2(why.isEmpty(), qPrintable(why));
        else
            QVERIFY2(why.contains(problem), qPrintable(why));
    }

    // A schedule without names reads as one, and reading makes no table; the first name makes its
    // table, blanks at the ends go, an empty name removes; the lookup tables never change.
    void namesLiveInTablesOfTheirOwn() {
        Fixture f;
        const std::string lookups = tables_dump(f.db);
        QVERIFY(read_names(f.db).tracks.empty());
        QCOMPARE(table_count(f.db, "TrackNames") + table_count(f.db, "ZoneNames"), 0);

        write_names(f.db, NamedKind::Track, {{17, "  Lesson bell "}, {255, "Anthem"}}, 20);
        write_names(f.db, NamedKind::Zone, {{3, "Hall"}}, 20);
        ScheduleNames names = read_names(f.db);
        QCOMPARE(names.tracks, (NameMap{{17, "Lesson bell"}, {255, "Anthem"}}));
        QCOMPARE(names.zones, (NameMap{{3, "Hall"}}));

        write_names(f.db, NamedKind::Track, {{17, ""}, {255, "Anthem (long)"}}, 20);
        QCOMPARE(read_names(f.db).tracks, (NameMap{{255, "Anthem (long)"}}));
        QCOMPARE(tables_dump(f.db), lookups);
    }

    // SAVE's copy and another connection to the file see the names: they belong to the schedule.
    void namesTravelWithTheSchedule() {
        Fixture f;
        write_names(f.db, NamedKind::Zone, {{20, "Gym"}}, 20);
        const std::string copy = f.file.dir() + "/copy.mdb";
        f.db.export_copy(copy);
        for (const std::string& path : {f.file.path(), copy}) {
            ScheduleDatabase other(kTestPassword);
            other.connect(path);
            QCOMPARE(read_names(other).zones, (NameMap{{20, "Gym"}}));
        }
    }

    // A refused name or number writes nothing of the batch; nor does a write the database refuses
    // half-way.
    void aFailedWriteChangesNoName_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("database_refuses");
        QTest::newRow("track 0") << 0 << "x" << false;
        QTest::newRow("track 256") << 256 << "x" << false;
        QTest::newRow("bad name") << 9 << "a\tb" << false;
        QTest::newRow("database refuses") << 9 << "fine" << true;
    }
    void aFailedWriteChangesNoName() {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(bool, database_refuses);
        Fixture f;
        write_names(f.db, NamedKind::Track, {{1, "kept"}}, 20);
        if (database_refuses)
            exec_sql(f.db, "CREATE TRIGGER refuse BEFORE INSERT ON TrackNames WHEN NEW.Number = 9 "
                           "BEGIN SELECT RAISE(FAIL, 'refused'); END");
        const NameMap batch{{1, "changed"}, {5, "new"}, {number, name.toStdString()}};
        if (database_refuses)
            QVERIFY_THROWS_EXCEPTION(DatabaseError, write_names(f.db, NamedKind::Track, batch, 20));
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, write_names(f.db, NamedKind::Track, batch, 20));
        QCOMPARE(read_names(f.db).tracks, (NameMap{{1, "kept"}}));
    }

    // A table of that name that another program made is no names table: reading it fails, showing
    // names shows none, and writing a name is refused by the database.
    void aForeignTableOfThatName() {
        Fixture f;
        exec_sql(f.db, "CREATE TABLE TrackNames (Id INTEGER, Label TEXT)");
        exec_sql(f.db, "INSERT INTO TrackNames VALUES (17, 'x')");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, read_names(f.db));
        QVERIFY(names_to_show(f.db).tracks.empty());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, write_names(f.db, NamedKind::Track, {{17, "Bell"}}, 20));
    }

    void zoneNumbersFollowTheShownZones() {
        QVERIFY(name_number_problem(NamedKind::Zone, 20, 20).empty());
        QCOMPARE(name_number_problem(NamedKind::Zone, 21, 20), std::string("21 is not a zone number (1 to 20)"));
        QCOMPARE(name_number_problem(NamedKind::Track, 256, 20), std::string("256 is not a track number (1 to 255)"));
    }
};

QTEST_MAIN(TestScheduleNames)
#include "test_schedule_names.moc"
