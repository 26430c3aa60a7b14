// Holidays from iCalendar files: a fixture with the shapes authorities publish (all-day ranges,
// events without an end, yearly and weekly rules with exclusions, zoned and UTC times), files
// that must be refused whole with their line or UID, and the import into a library's calendar.

#include "TestDb.h"
#include "programmes/IcsImport.h"
#include "programmes/ProgrammeCalendar.h"
#include "programmes/ProgrammeLibrary.h"

#include <QFile>
#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {

// A fixed day in place of the clock keeps the results the same whenever the tests run. The window
// of one year ends on 2028-01-10, late enough for the fixture's winter holidays to fit in whole.
const QDate kToday(2027, 1, 10);

// QFINDTESTDATA looks in several places, among them beside the source file, so the test does not
// depend on the directory it is started from.
QString fixture(const char* name) {
    return QFINDTESTDATA(QString("ics/") + name);
}

// The file is opened without text mode, so its line ends reach the parser as they are stored.
std::string read_fixture(const char* name) {
    QFile f(fixture(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return f.readAll().toStdString();
}

// Flattening each exception to one line lets QCOMPARE print the entry that differs. A single day
// still appears as first..last with equal dates.
QStringList lines_of(const std::vector<CalendarException>& found) {
    QStringList out;
    for (const auto& e : found)
        out << e.first.toString(Qt::ISODate) + ".." + e.last.toString(Qt::ISODate) + " " +
                   QString::fromStdString(e.programme) + " " + QString::fromStdString(e.note);
    return out;
}

// A calendar file around some events, with CRLF line ends as the standard has them.
QByteArray ics(const QByteArray& events) {
    QByteArray body = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + events + "END:VCALENDAR\n";
    return body.replace("\n", "\r\n");
}

// UID and DTSTAMP take the second and third line of an event, so the lines handed in start on its
// fourth. The expected line numbers below depend on this layout.
QByteArray vevent(const QByteArray& uid, const QByteArray& lines) {
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20260901T000000Z\n" + lines + "END:VEVENT\n";
}

} // namespace

// initTestCase must stay under that name: QtTest runs it once before the other slots, and
// fixtureEvents and the import rely on the zone it sets.
class TestIcsImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // A UTC time's local date depends on the zone: one far from UTC shows the conversion.
        qputenv("TZ", "Asia/Tokyo");
        // The C library reads TZ again here; without the call it could go on using a zone it had
        // already loaded.
        tzset();
    }

    void fixtureEvents() {
        // The window bounds the yearly rule, which has no end otherwise: from a rule running since
        // 2020 one date remains. The weekly rule gives 3, 10 and 17 May, of which the 10th is
        // excluded.
        const auto found = ics_exceptions(read_fixture("holidays.ics"), "Holiday", kToday, kToday.addYears(1));
        QCOMPARE(lines_of(found), (QStringList{
                                      // yearly since 2020: the one occurrence of the coming year
                                      "2027-03-15..2027-03-15 Holiday Founders' day",
                                      // 23:00 UTC is the next morning in Tokyo
                                      "2027-04-21..2027-04-21 Holiday Staff meeting",
                                      // weekly, three times, the middle one excluded
                                      "2027-05-03..2027-05-04 Holiday Oral exams",
                                      "2027-05-17..2027-05-18 Holiday Oral exams",
                                      // no DTEND: the day itself
                                      "2027-06-05..2027-06-05 Holiday Teachers' day",
                                      // Berlin's wall clock, across midnight; a folded SUMMARY
                                      "2027-09-30..2027-10-01 Holiday Night of the stars",
                                      // DTEND is exclusive, across the year end
                                      "2027-12-23..2028-01-07 Holiday Winter holidays",
                                  }));
    }

    void refusedFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray ok = vevent("ok@test", "DTSTART;VALUE=DATE:20270301\nSUMMARY:Fine\n");
        QTest::newRow("Latin-1 text") << ics(ok +
                                             vevent("latin@test", "DTSTART;VALUE=DATE:20270302\nSUMMARY:F\xe9te\n"))
                                      << "line 14 is not UTF-8 text";
        const QString text = QString::fromLatin1(ics(ok));
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe") +
                                       QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
                                << "line 1 is not UTF-8 text";
        // The length is given because the constructor would otherwise stop at the first NUL. NUL
        // is a valid UTF-8 byte, yet it has to be refused with the same message.
        QTest::newRow("NUL bytes") << QByteArray("B\0E\0G\0I\0N\0", 10) << "line 1 is not UTF-8 text";
        QTest::newRow("huge line") << ics(ok + vevent("long@test", "DTSTART;VALUE=DATE:20270302\nSUMMARY:" +
                                                                       QByteArray(10000, 'x') + "\n"))
                                   << "line 14 is longer than 8192 bytes";
        QTest::newRow("not a calendar") << QByteArray("Holidays 2027\n1 March\n") << "line 1 is not an iCalendar line";
        QTest::newRow("no VCALENDAR first")
            << QByteArray("BEGIN:VEVENT\r\nEND:VEVENT\r\n") << "line 1: an iCalendar file starts with BEGIN:VCALENDAR";
        QTest::newRow("empty file") << QByteArray() << "the file is empty";
        QTest::newRow("line without a colon")
            << ics(ok + "BEGIN:VEVENT\nUID x\nEND:VEVENT\n") << "line 11 is not an iCalendar line";
        // END:VCALENDAR arrives while the event is still open, so the message names the BEGIN it
        // fails to match. In the next row the text simply ends, and the unclosed BEGIN is reported
        // instead.
        QTest::newRow("event never closed")
            << ics(ok + "BEGIN:VEVENT\nUID:open@test\n") << "END:VCALENDAR does not close BEGIN:VEVENT of line 10";
        QTest::newRow("calendar never closed")
            << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") << "line 1: BEGIN:VCALENDAR is never closed";
        QTest::newRow("event without a date") << ics(ok + vevent("nodate@test", "SUMMARY:When?\n"))
                                              << "the event at line 10 (UID nodate@test) has no date";
        QTest::newRow("a date that does not exist")
            << ics(ok + vevent("feb30@test", "DTSTART;VALUE=DATE:20270230\n")) << "(UID feb30@test)";
        QTest::newRow("a date that is no date")
            << ics(ok + vevent("garbage@test", "DTSTART;VALUE=DATE:2027XX01\n")) << "(UID garbage@test)";
        QTest::newRow("end before start")
            << ics(ok + vevent("back@test", "DTSTART;VALUE=DATE:20270310\nDTEND;VALUE=DATE:20270301\n"))
            << "the event at line 10 (UID back@test) ends before it starts";
        QTest::newRow("unreadable rule") << ics(ok + vevent("rule@test",
                                                            "DTSTART;VALUE=DATE:20270310\nRRULE:FREQ=SOMETIMES\n"))
                                         << "(UID rule@test)";
        QByteArray many;
        // 1001 is one over the limit. The events share a single date, so it is their number that
        // is refused and not the days they cover.
        for (int i = 0; i < 1001; ++i)
            many += vevent("e" + QByteArray::number(i), "DTSTART;VALUE=DATE:20270301\n");
        QTest::newRow("1001 events") << ics(many) << "the file has 1001 events; at most 1000";
        // Thirty years are 10958 days, while the window asked for holds about one year of them.
        // The limit therefore applies to the whole span of the event, not to the part inside the
        // window.
        QTest::newRow("too many dates") << ics(vevent("decades@test",
                                                      "DTSTART;VALUE=DATE:20000101\nDTEND;VALUE=DATE:20300101\n"))
                                        << "more than 5000";
    }
    // The result is dropped because a refused file must throw before it returns anything, even
    // though most rows also contain a good event.
    void refusedFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        try {
            ics_exceptions(content.toStdString(), "Holiday", kToday, kToday.addYears(1));
            QFAIL("the file was accepted");
        } catch (const ProgrammeError& e) {
            QCOMPARE(e.kind(), ProgrammeError::Kind::BadIcs);
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    // All of a file or none of it reaches the calendar; what the file does not cover stays.
    void importIntoTheCalendar() {
        TestDb working;
        ProgrammeLibrary lib(working.path(), kTestPassword);
        lib.create("Holiday");
        lib.create("Exam week");
        change_calendar(lib, [](Calendar& c) {
            c.add(QDate(2027, 12, 20), QDate(2027, 12, 24), "Exam week", "Late exams");
            c.add(QDate(2027, 11, 2), QDate(2027, 11, 2), "Exam week");
        });
        // The calendar's text is the reference for all three failed imports below; comparing it
        // once afterwards covers them together.
        const std::string before = load_calendar(lib).text();

        QTemporaryDir dir;
        const std::string broken = dir.path().toStdString() + "/broken.ics";
        QFile f(QString::fromStdString(broken));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The good event stands first, so an import that stored events as it read them would leave
        // 1 March behind.
        f.write(ics(vevent("ok@test", "DTSTART;VALUE=DATE:20270301\n") + vevent("nodate@test", "SUMMARY:x\n")));
        // Closing flushes the data to disk before import_ics opens the file by its path.
        f.close();
        QVERIFY_THROWS_EXCEPTION(ProgrammeError, import_ics(lib, broken, "Holiday", kToday));
        QVERIFY_THROWS_EXCEPTION(ProgrammeError,
                                 import_ics(lib, fixture("holidays.ics").toStdString(), "Nowhere", kToday));
        QVERIFY_THROWS_EXCEPTION(ProgrammeError,
                                 import_ics(lib, dir.path().toStdString() + "/missing.ics", "Holiday", kToday));
        QCOMPARE(load_calendar(lib).text(), before);

        // The name is given in lower case to show that the programme is found regardless of case.
        const auto added = import_ics(lib, fixture("holidays.ics").toStdString(), "holiday", kToday);
        QCOMPARE(added.size(), std::size_t(7));
        const Calendar c = load_calendar(lib);
        // The imported holiday starts on 23 December, inside the exams of 20 to 24 December. It
        // wins from that day on, and the exams keep 20 to 22 December with their note.
        QCOMPARE(c.resolve(QDate(2027, 12, 23)).programme, std::string("Holiday")); // the programme's own spelling
        QCOMPARE(c.resolve(QDate(2027, 12, 22)).note, std::string("Late exams"));
        QCOMPARE(c.resolve(QDate(2027, 11, 2)).programme, std::string("Exam week"));
        // 10 May is the excluded date of the weekly rule, so it must stay a normal day between the
        // two imported ranges.
        QCOMPARE(c.resolve(QDate(2027, 5, 10)).exception(), false);
    }
};

QTEST_GUILESS_MAIN(TestIcsImport)
#include "test_ics_import.moc"
