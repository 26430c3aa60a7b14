// The check before sending, on a real schedule database: a clean week, then one fault at a time
// put into it with SQL, each giving exactly its finding (day, step, time and what).

#include "SqlProbe.h"
#include "TestDb.h"
#include "protocol/HexText.h"
#include "schedule/ScheduleCheck.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <QStringList>
#include <QtTest>

namespace {

// The project's texts are std::string, while QCOMPARE prints the two sides readably when they are
// QString.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The numbers go through format_item, so hour 8 is stored as "0x08,"; steptitle alone is a plain
// integer, and monday_task picks its row by it. The zone text goes in as given: three items, for
// zones 1 to 8, 9 to 16 and 17 to 24.
void add_task(ScheduleDatabase& db, int day, int step, int h, int m, int media, int mode, int track,
              const std::string& zone) {
    exec_sql(db, "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
                 "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', "
                 "'0x01,', '" +
                     format_item(day) + "', '', '" + format_item(step) + "', " + std::to_string(step) + ", '" +
                     format_item(h) + "', '" + format_item(m) + "', '0x00,', '" + format_item(media) + "', '" +
                     format_item(track) + "', '" + format_item(mode) + "', '" + zone + "', '', '', '')");
}

// This is an UPDATE, so the header row of the day must already be there or nothing is written.
// Both minutes are zero, so a window set here starts and ends on a full hour.
void set_header(ScheduleDatabase& db, int day, int steps, int on_h, int off_h) {
    exec_sql(db, "UPDATE PreSendTable SET AllSteps = '" + format_item(steps) + "', H_PowerOn = '" + format_item(on_h) +
                     "', M_PowerOn = '0x00,', H_PowerOff = '" + format_item(off_h) +
                     "', M_PowerOff = '0x00,' WHERE week = '" + format_item(day) + "'");
}

// Monday: power 06:00 to 22:00; MP3 mode ONE track 1 into zone 1 at 08:00, Tune FM track 7 into
// zone 9 at 12:00, the speakers closed (media close, no mode, no track) into zone 2 at 21:00.
// Wednesday: one CD task at 07:00 with the power on from 00:00 to 23:00. The other days have
// no tasks and power-on equal to power-off, as a new schedule has them.
void clean_week(ScheduleDatabase& db) {
    set_header(db, 1, 3, 6, 22);
    add_task(db, 1, 1, 8, 0, 0x05, 0x00, 0x01, "0x01,0x00,0x00,");
    add_task(db, 1, 2, 12, 0, 0x03, 0x06, 0x07, "0x00,0x01,0x00,");
    add_task(db, 1, 3, 21, 0, 0x01, 0x00, 0x00, "0x02,0x00,0x00,");
    set_header(db, 3, 1, 0, 23);
    add_task(db, 3, 1, 7, 0, 0x02, 0x03, 0x20, "0x00,0x00,0x80,");
}

// The text in set must use the stored form, such as Hours = '0x05,'. The row is found by the
// integer steptitle.
std::string monday_task(int step, const std::string& set) {
    return "UPDATE SendMessageTable SET " + set + " WHERE week = '0x01,' AND steptitle = " + std::to_string(step);
}

} // namespace

class ScheduleCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void one_finding_per_fault_data();
    void one_finding_per_fault();
    void only_the_given_days();
};

void ScheduleCheckTest::one_finding_per_fault_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("found");
    QTest::newRow("clean week") << QStringList{} << "";
    QTest::newRow("no zone open") << QStringList{qs(monday_task(2, "zone = '0x00,0x00,0x00,'"))}
                                  << "MONDAY step 2 at 12:00:00: no zone is open";
    QTest::newRow("before power-on") << QStringList{qs(monday_task(1, "Hours = '0x05,'"))}
                                     << "MONDAY step 1 at 05:00:00: the time is outside the power-on window "
                                        "06:00 to 22:00";
    QTest::newRow("after power-off")
        << QStringList{qs(monday_task(3, "Hours = '0x16,', Second = '0x01,'"))}
        << "MONDAY step 3 at 22:00:01: the time is outside the power-on window 06:00 to 22:00";
    QTest::newRow("at power-off") << QStringList{qs(monday_task(3, "Hours = '0x16,'"))} << "";
    // A power-off at or before power-on spans midnight: the tasks at 08:00 and 21:00 are within
    // 20:00 to 09:00 (and at the ends of 21:00 to 08:00), the one at 12:00 is not.
    QTest::newRow("across midnight")
        << QStringList{"UPDATE PreSendTable SET H_PowerOn = '0x14,', H_PowerOff = '0x09,' WHERE week = '0x01,'"}
        << "MONDAY step 2 at 12:00:00: the time is outside the power-on window 20:00 to 09:00";
    QTest::newRow("across midnight, at its ends")
        << QStringList{"UPDATE PreSendTable SET H_PowerOn = '0x15,', H_PowerOff = '0x08,' WHERE week = '0x01,'"}
        << "MONDAY step 2 at 12:00:00: the time is outside the power-on window 21:00 to 08:00";
    QTest::newRow("across midnight, all outside")
        << QStringList{"UPDATE PreSendTable SET H_PowerOn = '0x16,', H_PowerOff = '0x06,' WHERE week = '0x01,'"}
        << "MONDAY step 1 at 08:00:00: the time is outside the power-on window 22:00 to 06:00|"
           "MONDAY step 2 at 12:00:00: the time is outside the power-on window 22:00 to 06:00|"
           "MONDAY step 3 at 21:00:00: the time is outside the power-on window 22:00 to 06:00";
    QTest::newRow("power-on equals power-off")
        << QStringList{"UPDATE PreSendTable SET H_PowerOff = '0x00,' WHERE week = '0x03,'"}
        << "WEDNESDAY: the day has tasks but its power-on time equals its power-off time 00:00";
    QTest::newRow("same time") << QStringList{qs(monday_task(2, "Hours = '0x08,'"))}
                               << "MONDAY step 2 at 08:00:00: step 1 has the same time";
    QTest::newRow("step count") << QStringList{"UPDATE PreSendTable SET AllSteps = '0x02,' WHERE week = '0x03,'"}
                                << "WEDNESDAY: the day header announces 2 tasks, the day holds 1";
    QTest::newRow("mode of another media") << QStringList{qs(monday_task(1, "mode = '0x05,'"))}
                                           << "MONDAY step 1 at 08:00:00: mode 0x05 is not offered for media MP3";
    QTest::newRow("mode where none is offered")
        << QStringList{qs(monday_task(3, "mode = '0x01,'"))}
        << "MONDAY step 3 at 21:00:00: mode 0x01 is not offered for media close";
    QTest::newRow("track not offered") << QStringList{qs(monday_task(2, "Music = '0x00,'"))}
                                       << "MONDAY step 2 at 12:00:00: track 0x00 is not offered for media Tune";
    QTest::newRow("track flagged for no media")
        << QStringList{"UPDATE MusicTable SET IsUse = 'no' WHERE MusicID = '32'"}
        << "WEDNESDAY step 1 at 07:00:00: track 0x20 is not offered for media CD";
    QTest::newRow("unknown media") << QStringList{qs(monday_task(1, "media = '0x07,'"))}
                                   << "MONDAY step 1 at 08:00:00: media 0x07 is not in the lookup tables";
    // Stored codes that are not one byte's item reach the frame as another byte (or stop it).
    QTest::newRow("mode not hex") << QStringList{qs(monday_task(1, "mode = 'zz,'"))}
                                  << "MONDAY step 1 at 08:00:00: the mode code 'zz,' is not one hex item";
    QTest::newRow("media empty") << QStringList{qs(monday_task(2, "media = ''"))}
                                 << "MONDAY step 2 at 12:00:00: the media code '' is not one hex item";
    QTest::newRow("track of two items") << QStringList{qs(monday_task(1, "Music = '0x01,0x02,'"))}
                                        << "MONDAY step 1 at 08:00:00: the track code '0x01,0x02,' is not one hex "
                                           "item";
    QTest::newRow("track above a byte") << QStringList{qs(monday_task(1, "Music = '0x101,'"))}
                                        << "MONDAY step 1 at 08:00:00: the track code '0x101,' is not one hex item";
    // A lookup code that is not one item offers nothing, though its low byte matches.
    QTest::newRow("lookup code not one item")
        << QStringList{"UPDATE modeTable SET modeHex = '0x100,' WHERE mode = 'ONE'"}
        << "MONDAY step 1 at 08:00:00: mode 0x00 is not offered for media MP3";
    // Zone 5 closed at 0x10 sends its bit while shown closed; zones 9 and 10 on one bit are told
    // apart by nothing.
    QTest::newRow("bit of a zone that is never closed")
        << QStringList{"UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '5'",
                       qs(monday_task(1, "zone = '0x11,0x00,0x00,'"))}
        << "MONDAY step 1 at 08:00:00: the zone byte 0x11 of zones 1-8 holds bits of no zone: 0x10";
    QTest::newRow("bit of two zones") << QStringList{"UPDATE ZoneStateTable SET Open = '0x01,' WHERE ZoneName = '10'"}
                                      << "MONDAY step 2 at 12:00:00: the zone byte 0x01 of zones 9-16 holds bits of "
                                         "no zone: 0x01";
    QTest::newRow("bit no zone opens")
        << QStringList{"UPDATE ZoneStateTable SET Open = '0x00,' WHERE ZoneName = '24'"}
        << "WEDNESDAY step 1 at 07:00:00: the zone byte 0x80 of zones 17-24 holds bits of no zone: 0x80";
    // No day's tasks can be read any more, and a failed day gives that one finding alone.
    QStringList unreadable;
    for (const char* day : {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"})
        unreadable << QString("%1: the day could not be read").arg(day);
    QTest::newRow("unreadable days") << QStringList{"ALTER TABLE SendMessageTable RENAME TO Tasks"}
                                     << unreadable.join('|');
}

void ScheduleCheckTest::one_finding_per_fault() {
    QFETCH(QStringList, faults);
    QFETCH(QString, found);
    TestDb file;
    ScheduleDatabase db(kTestPassword);
    db.connect(file.path());
    clean_week(db);
    // The faults come after clean_week: the task UPDATEs need its rows, and a renamed table would
    // make its inserts fail.
    for (const QString& fault : faults)
        exec_sql(db, fault.toStdString());
    ScheduleStore store(db);
    QStringList lines;
    for (const CheckFinding& f : check_days(store, {1, 2, 3, 4, 5, 6, 7})) {
        // Only the start of an unreadable day's text is the program's; the rest is the database's.
        const std::string line = finding_line(f);
        // The 5 is the length of " read", so the cut keeps the line up to and including that word.
        lines << qs(f.kind == FindingKind::DayUnreadable ? line.substr(0, line.find(" read") + 5) : line);
    }
    QCOMPARE(lines.join('|'), found);
}

void ScheduleCheckTest::only_the_given_days() {
    TestDb file;
    ScheduleDatabase db(kTestPassword);
    db.connect(file.path());
    clean_week(db);
    // Monday gets a fault as well, which must stay out of the result when day 3 alone is asked
    // for.
    exec_sql(db, monday_task(1, "zone = '0x00,0x00,0x00,'"));
    exec_sql(db, "UPDATE PreSendTable SET AllSteps = '0x05,' WHERE week = '0x03,'");
    ScheduleStore store(db);
    const std::vector<CheckFinding> found = check_days(store, {3});
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found[0].day, std::uint8_t(3));
    QCOMPARE(found[0].kind, FindingKind::StepCountMismatch);
    // A wrong count concerns the whole day, so the finding carries neither a step nor a time.
    QVERIFY(!found[0].step && !found[0].time);
    QVERIFY(check_days(store, {2, 4}).empty());
}

QTEST_GUILESS_MAIN(ScheduleCheckTest)
#include "test_schedule_check.moc"
