// vestomark-cli's names of tracks and zones on real schedule databases: tracks and zones listed
// and named, refusals that leave the file untouched, and --track taking a name.

#include "CliRun.h"

#include <QtTest>

class TestCliNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedBeforeTheFileIsTouched_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("name without text")
            << QStringList{"tracks", "name", "17"} << "tracks takes nothing, or name NUMBER TEXT";
        QTest::newRow("another word") << QStringList{"zones", "list"} << "zones takes nothing, or name NUMBER TEXT";
        QTest::newRow("track 0") << QStringList{"tracks", "name", "0", "x"} << "0 is not a track number (1 to 255)";
        QTest::newRow("track 256") << QStringList{"tracks", "name", "256", "x"}
                                   << "256 is not a track number (1 to 255)";
        QTest::newRow("zone 21") << QStringList{"zones", "name", "21", "x"} << "21 is not a zone number (1 to 20)";
        QTest::newRow("not a number") << QStringList{"tracks", "name", "7a", "x"} << "'7a' is not a track number";
        QTest::newRow("too long") << QStringList{"tracks", "name", "5", QString(41, 'n')}
                                  << "a name can have at most 40 characters (this one has 41)";
        QTest::newRow("tab") << QStringList{"zones", "name", "3", "Hall\tGym"} << "control character";
    }
    void refusedBeforeTheFileIsTouched() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Schedule s;
        const QByteArray before = s.file_hash();
        const Run r = s.cli(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(s.file_hash(), before);
    }

    // Every track the lookup tables offer is listed with its name, every shown zone with its own;
    // an empty TEXT removes a name.
    void listedAndNamed() {
        const Schedule s;
        QStringList tracks = lines(s.ok({"tracks"}));
        QCOMPARE(tracks.size(), 255);
        QCOMPARE(tracks.first(), QString("1\t"));
        QCOMPARE(tracks.last(), QString("255\t"));
        s.ok({"tracks", "name", "17", "  Lesson bell "});
        s.ok({"zones", "name", "20", "Gym"});
        QCOMPARE(lines(s.ok({"tracks"}))[16], QString("17\tLesson bell"));
        const QStringList zones = lines(s.ok({"zones"}));
        QCOMPARE(zones.size(), 20);
        QCOMPARE(zones[19], QString("20\tGym"));
        QCOMPARE(zones[0], QString("1\t"));
        s.ok({"tracks", "name", "17", ""});
        QCOMPARE(lines(s.ok({"tracks"}))[16], QString("17\t"));
    }

    // --track finds a track by its name as well as by its number, letter case ignored; the tasks
    // show the name beside the number, and the stored task holds the track's code as ever.
    void trackByName() {
        const Schedule s;
        s.ok({"tracks", "name", "17", "Lesson bell"});
        s.ok({"tracks", "name", "40", "Anthem"});
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "CD", "--track", "lesson BELL", "--zones", "1-4,7"});
        s.ok({"add", "MON", "--time", "09:00:00", "--media", "CD", "--track", "18"});
        QCOMPARE(task_lines(s, "MON"),
                 (QStringList{"1\t08:00:00\tCD\tONE\t17 Lesson bell\t\t1-4,7", "2\t09:00:00\tCD\tONE\t18\t\t"}));
        const QString json = s.ok({"tasks", "MON", "--json"});
        QVERIFY2(json.contains("\"track\": \"17\", \"remark\": \"\", \"zones\": [1, 2, 3, 4, 7], \"track_name\": "
                               "\"Lesson bell\""),
                 qPrintable(json));
        QVERIFY2(json.contains("\"track\": \"18\", \"remark\": \"\", \"zones\": [], \"track_name\": \"\""),
                 qPrintable(json));
        s.ok({"modify", "MON", "2", "--track", "Anthem"});
        QCOMPARE(task_lines(s, "MON")[1], QString("2\t09:00:00\tCD\tONE\t40 Anthem\t\t"));
        // The frame sends track 17 as it would without the name: CD (02), mode ONE (00), track 0x11.
        const QStringList frames = lines(s.ok({"frames", "MON"}));
        QVERIFY2(frames[2].startsWith("FE 0C 01 01 01 08 00 00 02 00 11 "), qPrintable(frames[2]));
    }

    // A name no offered track carries, or one that two tracks carry, names no track.
    void trackNameRefused_data() {
        QTest::addColumn<QString>("track");
        QTest::newRow("no such name") << "Fire alarm";
        QTest::newRow("two tracks") << "Bell";
    }
    void trackNameRefused() {
        QFETCH(QString, track);
        const Schedule s;
        s.ok({"tracks", "name", "3", "Bell"});
        s.ok({"tracks", "name", "4", "bell"});
        const std::string before = s.snapshot();
        const Run r = s.cli({"add", "MON", "--time", "08:00:00", "--media", "CD", "--track", track});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("track '" + track + "' is not offered for media 'CD'"), qPrintable(r.err));
        QCOMPARE(s.snapshot(), before);
    }
};

QTEST_MAIN(TestCliNames)
#include "test_cli_names.moc"
