// vestomark-cli programmes, calendar and --programme on schedules of the test's own: a programme
// is edited, exported, imported and uploaded as a schedule of its own (against the controller
// simulator: the frames are the programme's), the calendar is printed and changed, and bad names,
// bad calendar files and bad programme files change nothing.

#include "CliRun.h"
#include "CliUploads.h"
#include "LinkTestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Runs the command line program on a schedule made afresh for each test and judges it by its
// output, its exit code and the files it leaves. Tests of refusals and of plain reading take a
// snapshot of the schedule's directory, run the command and compare a second snapshot, so the
// snapshot has to come after the setup commands. The upload test also starts a simulated
// controller before uploading and compares the frames it received with those the program lists. No
// state passes from one test to the next.
QString dir_of(const Schedule& s) {
    return QFileInfo(qs(s.path())).absolutePath();
}

// Every file beside the schedule with a hash of its bytes.
QStringList tree(const Schedule& s) {
    QStringList out;
    // Hidden entries and subdirectories are included, so a leftover dot file or a new programmes
    // directory counts as a change too.
    QDirIterator it(dir_of(s), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A directory cannot be opened as a file and gets the hash of a fixed word. Its path alone
        // then stands for it, which is enough to notice an empty directory being made.
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("dir");
        out << path + " " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    // QDirIterator promises no order; without sorting, two snapshots of the same files could
    // compare unequal.
    out.sort();
    return out;
}

// Replaces the whole file. A failure ends the test program through qFatal, because a QVERIFY in
// here would only return from this helper and let the test go on with the wrong file.
void write_text(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// Qt Test runs each private slot as a test, and a failed QCOMPARE or QVERIFY returns from the slot
// it stands in. The slot ending in _data supplies rows to the slot of the same name without that
// ending.
class TestCliProgrammes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A site that never uses programmes: listing them and the calendar writes nothing.
    void readingMakesNoFile() {
        Schedule s;
        const QStringList before = tree(s);
        QCOMPARE(s.ok({"programmes"}), "Normal week\t" + qs(s.path()) + "\n");
        const QStringList days = lines(s.ok({"calendar", "--from", "2027-12-30", "--to", "2028-01-02"}));
        // Both ends of the range are included, across the turn of the year: 30 December to 2
        // January gives four lines. The note is the last field, so a day without one ends in a
        // tab.
        QCOMPARE(days, (QStringList{"2027-12-30\tNormal week\t", "2027-12-31\tNormal week\t",
                                    "2028-01-01\tNormal week\t", "2028-01-02\tNormal week\t"}));
        QCOMPARE(lines(s.ok({"calendar"})).size(), 28); // the next 28 days
        QCOMPARE(tree(s), before);
    }

    void programmeIsEditedAndUploadedAsItsOwnSchedule() {
        QTemporaryDir links;
        const QString link = links.path() + "/controller";
        ProgramDir dir(link);
        Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3", "--zones", "1", "--power-on", "06:00",
              "--power-off", "21:00"});
        QCOMPARE(lines(s.ok({"programmes", "new", "Exam week", "--from", "Normal week"})),
                 QStringList{"Exam week\t" + dir_of(s) + "/programmes/Exam week.mdb"});
        s.ok({"programmes", "new", "Holiday"});
        // Taken after the working schedule got its own task and before any programme is edited, so
        // that later comparisons show only what the --programme commands did to it.
        const QByteArray working = s.file_hash();

        // The name is given in lower case and still finds "Exam week". The option is tried in
        // three places: before the command, joined with an equals sign, and after the command's
        // arguments.
        s.ok({"--programme", "exam week", "add", "MON", "--time", "10:30:00", "--media", "MP3", "--zones", "2-3"});
        s.ok({"--programme=Exam week", "modify", "MON", "1", "--zones", "4"});
        QCOMPARE(s.file_hash(), working); // the working schedule is not the one edited
        QCOMPARE(task_lines(s, "MON").size(), 1);
        const QStringList exam_tasks = lines(s.ok({"tasks", "MON", "--programme", "Exam week"}));
        // A heading, the 08:00 task copied from the normal week and the 10:30 task added above: 3
        // lines. Index 1 is therefore step 1, which modify moved from zone 1 to zone 4.
        QCOMPARE(exam_tasks.size(), 3);
        QVERIFY(exam_tasks[1].endsWith("\t4"));

        // Export and import per programme: the Holiday gets the exam week's schedule.
        const QString json = s.ok({"--programme", "Exam week", "export", "-"});
        QCOMPARE(s.cli({"--programme", "Holiday", "import", "-"}, json.toUtf8()).code, 0);
        QCOMPARE(s.ok({"--programme", "Holiday", "export", "-"}), json);
        // Guards the comparison before it: if export and import ignored --programme, both exports
        // would be the working schedule and would still be equal.
        QVERIFY(json != s.ok({"export", "-"}));

        const QStringList exam_frames = lines(s.ok({"--programme", "Exam week", "frames", "MON"}));
        // The two Mondays must differ in frames, or the upload check below could not tell which
        // schedule was sent.
        QVERIFY(exam_frames != lines(s.ok({"frames", "MON"})));
        QCOMPARE(s.ok({"--programme", "Exam week", "check", "MON"}), QString()); // no findings
        Controller controller(link.toStdString());
        QVERIFY(controller.started());
        const Run up = dir.cli(s, {"--programme", "Exam week", "upload", "--port", "COM1", "MON"});
        QCOMPARE(up.out, QString("Upload Completed!\n"));
        // Compares the start of the session only, as many frames as the programme's Monday has;
        // what follows them is left open.
        QCOMPARE(session_frames(controller).mid(0, exam_frames.size()), exam_frames);
        // status compares what the device holds with the programme it was given.
        const auto monday = [&](const QStringList& args) {
            // Takes the sixth tab-separated field of the MONDAY line and anything after it. With
            // no such line value(0) gives an empty string, so the comparison fails instead of
            // reading past the list.
            return lines(dir.cli(s, args).out).filter(QRegularExpression("^MONDAY\t")).value(0).section('\t', 5);
        };
        QCOMPARE(monday({"--programme", "Exam week", "status"}), QString("unchanged"));
        // The device holds the exam week's Monday, so the same record reads as changed when the
        // working schedule is the one compared.
        QVERIFY(monday({"status"}).startsWith("changed since the upload"));
        QCOMPARE(s.file_hash(), working);
    }

    void refusedNamesChangeNothing_data() {
        QTest::addColumn<QStringList>("args");
        // In these rows 2 goes with a command line that is wrong in itself: an unknown action, an
        // option missing or out of place, impossible or reversed dates. Refusals over a name, a
        // note or the state of the programmes give 1.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("slash") << QStringList{"programmes", "new", "../outside"} << 1 << "cannot hold '/'";
        // Has no slash, unlike the row before it, so the two dots must be refused on their own
        // account.
        QTest::newRow("dot dot") << QStringList{"programmes", "new", "a..b"} << 1 << "cannot hold \"..\"";
        QTest::newRow("1000 characters") << QStringList{"programmes", "new", QString(1000, 'x')} << 1
                                         << "at most 60 characters";
        // The letter after the escape must not be a hex digit: \x takes as many as follow, so
        // "a\x01b" would hold one other character in place of two.
        QTest::newRow("control character") << QStringList{"programmes", "new", "a\x01z"} << 1 << "printable";
        QTest::newRow("taken, in another case")
            << QStringList{"programmes", "new", "HOLIDAY"} << 1 << "already a programme \"Holiday\"";
        QTest::newRow("copy of nothing") << QStringList{"programmes", "new", "X", "--from", "Nope"} << 1
                                         << "no programme \"Nope\"";
        QTest::newRow("rename onto the working schedule")
            << QStringList{"programmes", "rename", "Holiday", "Normal week"} << 1 << "already a programme";
        QTest::newRow("delete the working schedule")
            << QStringList{"programmes", "delete", "Normal week"} << 1 << "working schedule";
        QTest::newRow("delete a programme the calendar names")
            << QStringList{"programmes", "delete", "Holiday"} << 1 << "named by the calendar (2027-12-24, line 3)";
        QTest::newRow("unknown action") << QStringList{"programmes", "copy", "Holiday"} << 2 << "unknown action";
        QTest::newRow("--programme names nothing")
            << QStringList{"--programme", "Nope", "tasks", "MON"} << 1 << "no programme \"Nope\"";
        // The rule for names holds when a programme is looked up as well as when one is made, so a
        // name cannot lead to a file outside the programmes directory.
        QTest::newRow("--programme with a slash")
            << QStringList{"--programme", "../VureVevuDAR", "tasks", "MON"} << 1 << "cannot hold '/'";
        QTest::newRow("--programme where it does not apply")
            << QStringList{"--programme", "Holiday", "history"} << 2 << "does not apply to history";
        QTest::newRow("calendar for an unknown programme")
            << QStringList{"calendar", "add", "2027-01-05", "Nope"} << 1 << "no programme \"Nope\"";
        // 2027 is not a leap year, so February ends on the 28th.
        QTest::newRow("calendar date that does not exist")
            << QStringList{"calendar", "add", "2027-02-29", "Holiday"} << 2 << "'2027-02-29' is not a date";
        QTest::newRow("calendar range backwards")
            << QStringList{"calendar", "add", "2027-03-05..2027-03-01", "Holiday"} << 2 << "not before the start";
        // The calendar file holds one entry per line; a line end in a note would break the entry
        // in two.
        QTest::newRow("calendar note with a line end")
            << QStringList{"calendar", "add", "2027-01-05", "Holiday", "--note", "a\nb"} << 1 << "printable";
        QTest::newRow("import without a programme")
            << QStringList{"calendar", "import", "x.ics"} << 2 << "needs --programme";
        QTest::newRow("--to before --from")
            << QStringList{"calendar", "--from", "2027-01-05", "--to", "2027-01-04"} << 2 << "--to is before --from";
    }
    void refusedNamesChangeNothing() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        Schedule s;
        s.ok({"programmes", "new", "Holiday"});
        // Gives the rows a programme to collide with and a date that names it. The date is added
        // under "holiday", yet the programme is the one spelt "Holiday".
        s.ok({"calendar", "add", "2027-12-24", "holiday", "--note", "Christmas"});
        // Taken after the setup, so any difference later comes from the refused command alone.
        const QStringList before = tree(s);
        const Run r = s.cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(tree(s), before);
    }

    // A programme's file that fails the check OPEN makes is refused as --db refuses such a file.
    void invalidProgrammeFileIsRefused() {
        Schedule s;
        s.ok({"programmes", "new", "Holiday"});
        const QString file = dir_of(s) + "/programmes/Holiday.mdb";
        write_text(file, "not a schedule database");
        const QStringList before = tree(s);
        const Run r = s.cli({"--programme", "Holiday", "tasks", "MON"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, "vestomark-cli: cannot use the schedule database " + file +
                            ": not a schedule file (or another password)\n");
        // Copying must check its source as well; the tree comparison below shows that no file for
        // "Copy" is left behind.
        const Run copy = s.cli({"programmes", "new", "Copy", "--from", "Holiday"});
        QCOMPARE(copy.code, 1);
        QVERIFY2(copy.err.contains("cannot use the programme \"Holiday\""), qPrintable(copy.err));
        QCOMPARE(tree(s), before);
    }

    void calendarEditsAndBadFiles() {
        Schedule s;
        s.ok({"programmes", "new", "Exam week"});
        s.ok({"programmes", "new", "Holiday"});
        s.ok({"calendar", "add", "2027-12-20..2028-01-07", "Holiday", "--note", "Winter"});
        // These two days lie inside the Holiday range. The later entry wins for them and the range
        // goes on at both sides: the 20th and 23rd stay Holiday, the 21st and 22nd become Exam
        // week.
        s.ok({"calendar", "add", "2027-12-21..2027-12-22", "exam week"});
        // Takes one day out of the middle of the range; 31 December and 2 January keep both
        // programme and note.
        QCOMPARE(s.cli({"calendar", "remove", "2028-01-01"}).code, 0);
        QCOMPARE(lines(s.ok({"calendar", "--from", "2027-12-20", "--to", "2027-12-23"})),
                 (QStringList{"2027-12-20\tHoliday\tWinter", "2027-12-21\tExam week\t", "2027-12-22\tExam week\t",
                              "2027-12-23\tHoliday\tWinter"}));
        QCOMPARE(
            lines(s.ok({"calendar", "--from", "2027-12-31", "--to", "2028-01-02"})),
            (QStringList{"2027-12-31\tHoliday\tWinter", "2028-01-01\tNormal week\t", "2028-01-02\tHoliday\tWinter"}));
        // Removing a date that has no entry is not an error: the code stays 0 and a message on
        // stderr tells the user.
        const Run nothing = s.cli({"calendar", "remove", "2026-01-01"});
        QCOMPARE(nothing.code, 0);
        QVERIFY(nothing.err.contains("no exception named 2026-01-01"));

        // Renaming a programme carries its dates along; renaming the working schedule renames the
        // normal days.
        s.ok({"programmes", "rename", "Holiday", "Holidays"});
        s.ok({"programmes", "rename", "Normal week", "School week"});
        QCOMPARE(lines(s.ok({"calendar", "--from", "2027-12-31", "--to", "2028-01-01"})),
                 (QStringList{"2027-12-31\tHolidays\tWinter", "2028-01-01\tSchool week\t"}));
        // Only the name shown changes; the working schedule stays in the same file.
        QCOMPARE(lines(s.ok({"programmes"})).first(), "School week\t" + qs(s.path()));

        const QString calendar = dir_of(s) + "/calendar";
        write_text(calendar, "2027-05-01\tHolidays\n2027-02-30\tHolidays\n2027-05-01..2027-05-03\tExam week\n");
        const Run bad = s.cli({"calendar"});
        QCOMPARE(bad.code, 1);
        // Both faults are reported in one run, each with its line number; the program's name
        // stands before the first only.
        QCOMPARE(bad.err,
                 QString("vestomark-cli: calendar line 2: \"2027-02-30\" is not a date (YYYY-MM-DD) or a range "
                         "of dates (YYYY-MM-DD..YYYY-MM-DD) that exist\n"
                         "calendar line 3: 2027-05-01 is also named by line 1: a date can have one programme only\n"));
        QCOMPARE(s.cli({"calendar", "add", "2027-06-01", "Holidays"}).code, 1); // a bad file is not rewritten
        // Whether a programme may be deleted depends on the calendar not naming it, which a file
        // that cannot be read leaves unanswered.
        QCOMPARE(s.cli({"programmes", "delete", "Exam week"}).code, 1);         // nor guessed at

        // A lost programme: the dates still print as written, and the exit code says so.
        write_text(calendar, "2027-05-01\tGone\n");
        const Run lost = s.cli({"calendar", "--from", "2027-05-01", "--to", "2027-05-01"});
        QCOMPARE(lost.out, QString("2027-05-01\tGone\t\n"));
        QCOMPARE(lost.err, QString("vestomark-cli: calendar line 1: unknown programme \"Gone\"\n"));
        QCOMPARE(lost.code, 1);
    }

    // Programs that change the calendar and the programmes at the same moment take turns: every
    // one of their changes is there afterwards.
    void concurrentChangesAreAllKept() {
        Schedule s;
        s.ok({"programmes", "new", "Holiday"});
        constexpr int kPrograms = 8;
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < kPrograms; ++i) {
            auto p = std::make_unique<QProcess>();
            const QString day = QDate(2027, 4, 1).addDays(i).toString(Qt::ISODate);
            // start returns without waiting for the program to finish, so the eight can overlap.
            // Odd numbers add a date (2, 4, 6 and 8 April), even ones make a programme (P0, P2, P4
            // and P6).
            p->start(VESTOMARK_CLI,
                     i % 2 ? QStringList{"--db", qs(s.path()), "calendar", "add", day, "Holiday"}
                           : QStringList{"--db", qs(s.path()), "programmes", "new", "P" + QString::number(i)});
            programs.push_back(std::move(p));
        }
        // Waiting belongs in a loop of its own; inside the first one it would run the programs one
        // after the other and test nothing about taking turns.
        for (auto& p : programs) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
        }
        // The working schedule, Holiday and the four new programmes: 6 lines. A lost change would
        // make this count or the one for the dates too small.
        QCOMPARE(lines(s.ok({"programmes"})).size(), 2 + kPrograms / 2);
        const QStringList days = lines(s.ok({"calendar", "--from", "2027-04-01", "--to", "2027-04-08"}));
        QCOMPARE(days.filter("\tHoliday\t").size(), kPrograms / 2);
    }

    void icsImport() {
        Schedule s;
        s.ok({"programmes", "new", "Holiday"});
        const QString fixture = QFINDTESTDATA("../programmes/ics/holidays.ics");
        QTemporaryDir dir;
        // Lies in a directory of its own, so that the file does not appear in the snapshots of the
        // schedule's directory.
        const QString broken = dir.path() + "/broken.ics";
        write_text(broken, "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x@test\r\nSUMMARY:No date\r\nEND:VEVENT\r\n"
                           "END:VCALENDAR\r\n");
        const QStringList before = tree(s);
        const Run refused = s.cli({"calendar", "import", broken, "--programme", "Holiday"});
        QCOMPARE(refused.code, 1);
        QCOMPARE(refused.err, QString("vestomark-cli: the event at line 2 (UID x@test) has no date (DTSTART)\n"));
        QCOMPARE(tree(s), before);

        const QStringList added = lines(s.ok({"calendar", "import", fixture, "--programme", "holiday"}));
        // The import prints the entries it added, under the programme's own spelling although the
        // option said "holiday".
        QVERIFY(added.contains("2027-12-23..2028-01-07\tHoliday\tWinter holidays"));
        QVERIFY(added.contains("2027-06-05\tHoliday\tTeachers' day"));
        // Checks the edge of the range: 7 January is the last holiday and the 8th is normal again.
        // iCalendar's DTEND for whole days names the day after the last one, an easy place to be
        // one day out.
        QCOMPARE(lines(s.ok({"calendar", "--from", "2028-01-07", "--to", "2028-01-08"})),
                 (QStringList{"2028-01-07\tHoliday\tWinter holidays", "2028-01-08\tNormal week\t"}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestCliProgrammes)
#include "test_cli_programmes.moc"
