// vestomark-cli print on a real schedule: the worked example, a day of 99 tasks, a task outside the
// power times and empty days, read back from the PDF with pdftotext and rendered with pdftoppm; the
// upload state of each day from the record; rows that cannot be read; wrong usage; no display.

#include "CliRun.h"
#include "SqlProbe.h"
#include "link/DayChanges.h"
#include "link/UploadRecord.h"
#include "store/ScheduleDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Monday: 99 tasks from 07:00:00, eight minutes apart, zones 1-4, remarks "bell 1".. "bell 99".
void fill_monday(const Schedule& s) {
    // Rows go straight into the table, so each column must agree with the others by hand. Hours
    // and Minutes are hex text, PlayTime is the same time in decimal: for i = 99 the offset is 98
    // * 8 = 784 minutes, giving 0x14 and 0x04 beside 20:04:00. The first four ones of roombits
    // repeat the 0x0f in zone.
    s.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
           "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, Minutes, "
           "Second, media, Music, mode, zone, PlayTime, remark, roombits) "
           "SELECT '0xfe,', '0x0c,', '0x01,', '0x01,', 'MONDAY', printf('0x%02x,', i), i, "
           "printf('0x%02x,', 7 + (i - 1) * 8 / 60), printf('0x%02x,', (i - 1) * 8 % 60), '0x00,', '0x05,', "
           "'0x01,', '0x02,', '0x0f,0x00,0x00,', printf('%02d:%02d:00', 7 + (i - 1) * 8 / 60, (i - 1) * 8 % 60), "
           "'bell ' || i, '1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,' FROM n");
    // The direct insert does not touch PreSendTable, so Monday's step count is set here: 0x63 is
    // 99, the number of rows just added. Change both together.
    s.exec("UPDATE PreSendTable SET AllSteps = '0x63,' WHERE week = '0x01,'");
}

// Rebuilds the PlayTime values of fill_monday in task order. The index counts from 0 while the SQL
// counts from 1, so entry 11 is task 12: 88 minutes after 07:00:00, or 08:28:00. A change to the
// start or the spacing must be made in both places.
QStringList monday_times() {
    QStringList times;
    for (int i = 0; i < 99; ++i)
        times << QString::asprintf("%02d:%02d:00", 7 + i * 8 / 60, i * 8 % 60);
    return times;
}

// The worked example on Wednesday (power 06:30 to 22:00 on every day), a Chinese remark, and a
// task on Tuesday before power-on.
void fill_example(const Schedule& s) {
    // These become Wednesday's tasks 1 to 3; unreadable_rows_are_marked later spoils the second,
    // 09:00:00.
    for (const char* t : {"08:00:00", "09:00:00", "10:00:00"})
        s.ok({"add", "WED", "--time", t, "--media", "MP3", "--zones", "1-4,7"});
    // The power times are given once, with a Wednesday task, yet the tests expect them in the
    // heading of all seven days. The day is written out in lower case here, where the other calls
    // use the short form.
    s.ok({"add", "wednesday", "--time", "14:30:05", "--media", "CD", "--mode", "ALL", "--track", "12", "--zones",
          "3,9,17", "--power-on", "06:30", "--power-off", "22:00", "--remark", "第一节课"});
    // 05:00:00 lies before the 06:30 power-on, and the task must still be printed.
    s.ok({"add", "TUE", "--time", "05:00:00", "--media", "AUX", "--zones", "1-20"});
}

// The example and Monday's 99: two pages.
void fill_week(const Schedule& s) {
    fill_example(s);
    fill_monday(s);
}

struct Text {
    int code = -1;
    QString text;
};

// The dash sends the text to standard output, and the encoding is fixed so that the Chinese remark
// survives fromUtf8. A tool that is not installed also makes waitForFinished return false. qFatal
// ends the whole run then, because the QVERIFY macros use a bare return and cannot stand in a
// function with a result.
Text pdf_text(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    if (!p.waitForFinished(60000))
        qFatal("pdftotext did not finish");
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// Gives the raw report of pdfinfo, from which the caller reads the page size in points and the
// page count.
QString pdf_info(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    if (!p.waitForFinished(60000))
        qFatal("pdfinfo did not finish");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// How many days of a printed week are marked as running each programme other than the one printed.
using Marks = QMap<QString, int>;

// The pattern is a regular expression, so literal brackets in it must be escaped. The cast makes
// the result an int, the type of the numbers and Marks values it is compared with.
int count_of(const QString& text, const QString& pattern) {
    return static_cast<int>(text.count(QRegularExpression(pattern)));
}

} // namespace

// Each test builds its own Schedule and output folder, runs the command as a separate process and
// judges it by exit code, standard error and the file it wrote. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestCliPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pdf_shows_every_task_and_power_time_data() {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("size");
        // An empty paper leaves the option out altogether, so this row tests the default and not
        // the name of a size. The sizes are landscape, in points.
        QTest::newRow("A4, the default") << ""
                                         << "842 x 595";
        // 11 by 8.5 inches at 72 points to the inch gives 792 x 612.
        QTest::newRow("letter") << "letter"
                                << "792 x 612";
    }
    void pdf_shows_every_task_and_power_time() {
        QFETCH(QString, paper);
        QFETCH(QString, size);
        Schedule s;
        fill_week(s);
        // Both are taken after the schedule is filled and before print runs, so any difference at
        // the end comes from print itself.
        const std::string before = s.snapshot();
        const QByteArray hash = s.file_hash();
        QTemporaryDir out;
        const QString pdf = out.filePath("week.pdf");
        QStringList args{"print", "--pdf", pdf};
        if (!paper.isEmpty())
            args << "--paper" << paper;
        const Run r = s.cli(args);
        QCOMPARE(r.code, 0);
        // Only messages that carry the program's own name count as complaints; other output on
        // standard error is let through.
        QVERIFY2(!r.err.contains("vestomark-cli"), qPrintable(r.err));

        const Text t = pdf_text(pdf);
        QCOMPARE(t.code, 0);
        QStringList times = monday_times();
        times << "05:00:00"
              << "08:00:00"
              << "09:00:00"
              << "10:00:00"
              << "14:30:05";
        for (const QString& time : times)
            QVERIFY2(t.text.contains(time), qPrintable(time + " is missing"));
        // Each page heads the seven days with their power times.
        QCOMPARE(count_of(t.text, R"(ON 06:30\s+OFF 22:00)"), 2 * 7);
        for (const char* day : {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"})
            QVERIFY(t.text.contains(day));
        QVERIFY(t.text.contains("第一节课"));
        // The zones were entered as 3,9,17; the printed list has a space after each comma.
        QVERIFY(t.text.contains("3, 9, 17"));
        QVERIFY(t.text.contains("continues on page 2"));
        const QString info = pdf_info(pdf);
        QVERIFY2(info.contains(size), qPrintable(info));
        // The word boundary keeps a count such as 21 from passing as 2.
        QVERIFY(info.contains(QRegularExpression(R"(Pages:\s+2\b)")));

        // A second reader draws page 1 at a low resolution, which shows that the page can be
        // rendered and not only searched for text. pdftoppm adds the page number to the given
        // prefix, hence page-1.png below.
        QProcess render;
        render.start("pdftoppm", {"-r", "40", "-f", "1", "-l", "1", "-png", pdf, out.filePath("page")});
        QVERIFY(render.waitForFinished(60000));
        QCOMPARE(render.exitCode(), 0);
        // The renderer can report a damaged file on standard error and still exit with 0, so both
        // are checked.
        QCOMPARE(render.readAllStandardError(), QByteArray());
        QVERIFY(!QImage(out.filePath("page-1.png")).isNull());

        // Printing never writes the schedule.
        QCOMPARE(s.snapshot(), before);
        QCOMPARE(s.file_hash(), hash);
    }

    void png_and_week_dates() {
        Schedule s;
        fill_week(s);
        QTemporaryDir out;
        // One run writes both files. The date may be any day of the wanted week: 6 January 2027 is
        // a Wednesday, and the sheet runs from Monday the 4th to Sunday the 10th.
        const Run r = s.cli(
            {"print", "--png", out.filePath("week.png"), "--pdf", out.filePath("week.pdf"), "--week", "2027-01-06"});
        QCOMPARE(r.code, 0);
        const QImage picture(out.filePath("week.png"));
        QCOMPARE(picture.width(), 1754);
        // Only the width is exact; the height is a lower bound, so the picture may grow with the
        // number of tasks.
        QVERIFY(picture.height() >= 1240);
        const QString text = pdf_text(out.filePath("week.pdf")).text;
        QVERIFY(text.contains("Week of 4 January 2027 to 10 January 2027"));
        QVERIFY(text.contains("2027-01-04"));
        QVERIFY(text.contains("2027-01-10"));
        // Without programmes and a calendar, no day is given one.
        QCOMPARE(count_of(text, "Normal week"), count_of(text, "Weekly programme \u2013 Normal week"));
    }

    // The week of 15 February 2027 with a holiday on Wednesday and exams from Friday: each day
    // names its date and the calendar's programme with the note, the days that run another
    // programme than the one printed are marked, and --programme prints that programme's tasks.
    void week_names_the_calendar_programmes_data() {
        QTest::addColumn<QStringList>("programme");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown_time");
        // The time of a task that exists only in the programme not printed; it must be absent,
        // which shows that the two weeks are not mixed.
        QTest::addColumn<QString>("other_time");
        QTest::addColumn<Marks>("marks");
        // Within 15 to 21 February the holiday takes Wednesday and the exams take Friday to
        // Sunday, so 1 and 3 days are marked. Monday, Tuesday and Thursday run the printed
        // programme and carry no mark.
        QTest::newRow("the working schedule")
            << QStringList{} << "Weekly programme \u2013 Normal week"
            << "08:00:00"
            << "10:30:00" << Marks{{"Normal week", 0}, {"Holiday", 1}, {"Exam week", 3}};
        // Now the normal days, Monday, Tuesday and Thursday, differ from the printed programme and
        // Wednesday does not. The name is given in lower case and must still find Holiday.
        QTest::newRow("--programme") << QStringList{"--programme", "holiday"} << "Weekly programme \u2013 Holiday"
                                     << "10:30:00"
                                     << "08:00:00" << Marks{{"Normal week", 3}, {"Holiday", 0}, {"Exam week", 3}};
    }
    void week_names_the_calendar_programmes() {
        QFETCH(QStringList, programme);
        QFETCH(QString, title);
        QFETCH(QString, shown_time);
        QFETCH(QString, other_time);
        QFETCH(Marks, marks);
        Schedule s;
        // Without --programme the task goes into the working schedule, which the sheet titles
        // Normal week.
        s.ok({"add", "WED", "--time", "08:00:00", "--media", "MP3", "--remark", "first bell"});
        s.ok({"programmes", "new", "Holiday"});
        s.ok({"programmes", "new", "Exam week"});
        s.ok({"--programme", "Holiday", "add", "WED", "--time", "10:30:00", "--media", "MP3"});
        s.ok({"calendar", "add", "2027-02-17", "Holiday", "--note", "Winter break"});
        const QString long_note = "Written exams of the spring term in rooms 1 to 4, bring pencils";
        // The range runs past the printed week, to the 26th; only the 19th, 20th and 21st may
        // appear, which is why the note is expected three times.
        s.ok({"calendar", "add", "2027-02-19..2027-02-26", "Exam week", "--note", long_note});
        QTemporaryDir out;
        const QString pdf = out.filePath("week.pdf");
        const Run r = s.cli(programme + QStringList{"print", "--pdf", pdf, "--week", "2027-02-17"});
        QCOMPARE(r.code, 0);
        QVERIFY2(!r.err.contains("vestomark-cli"), qPrintable(r.err));

        // simplified() turns line breaks and runs of spaces into single spaces, so a phrase that
        // wraps in its column can still be found.
        const QString text = pdf_text(pdf).text.simplified();
        QVERIFY2(text.contains(title), qPrintable(text));
        QVERIFY(text.contains(shown_time));
        QVERIFY(!text.contains(other_time));
        for (int day = 15; day <= 21; ++day)
            QVERIFY(text.contains(QString("2027-02-%1").arg(day)));
        QVERIFY(text.contains("Holiday (Winter break)"));
        // A note too long for one line of its column goes on the next ones, whole.
        QCOMPARE(count_of(QString(text).remove(' '),
                          QRegularExpression::escape(QString("Exam week (" + long_note + ")").remove(' '))),
                 3);
        // The sign before the name tells a mark from other mentions of the programme. A count of 0
        // matters as much as the others: the printed programme must not be marked against itself.
        for (auto m = marks.begin(); m != marks.end(); ++m)
            QVERIFY2(count_of(text, "\u2260 " + m.key()) == m.value(), qPrintable(m.key()));
        QVERIFY(text.contains("white on black: the calendar runs another programme"));
    }

    // A calendar that cannot be read still prints the week with its dates, and says why.
    void unreadable_calendar() {
        Schedule s;
        s.ok({"add", "WED", "--time", "08:00:00", "--media", "MP3"});
        QVERIFY(QFile(qs(s.path())).exists());
        // The calendar is looked for beside the schedule database, so the file has to be put in
        // that folder.
        QFile calendar(QFileInfo(qs(s.path())).dir().filePath("calendar"));
        QVERIFY(calendar.open(QIODevice::WriteOnly));
        // February has no 30th, so the first line cannot be read, and the message must name that
        // line.
        calendar.write("2027-02-30\tHoliday\n");
        calendar.close();
        QTemporaryDir out;
        const QString pdf = out.filePath("week.pdf");
        const Run r = s.cli({"print", "--pdf", pdf, "--week", "2027-02-17"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("calendar line 1"), qPrintable(r.err));
        const QString text = pdf_text(pdf).text.simplified();
        QVERIFY(text.contains("08:00:00"));
        QVERIFY(text.contains("2027-02-17"));
        // One bad line makes the whole calendar unusable, so all seven days carry the mark, not
        // just one.
        QCOMPARE(count_of(text, "\u2260 the calendar cannot be read"), 7);
    }

    // A row that cannot be read is named under its day, on standard error too; the rest prints.
    void unreadable_rows_are_marked() {
        Schedule s;
        fill_week(s);
        {
            // The inner block destroys this connection before print opens the same file.
            ScheduleDatabase db(kTestPassword);
            db.connect(s.path());
            loosen_table(db, "SendMessageTable");
            exec_sql(db, "UPDATE SendMessageTable SET remark = NULL WHERE week = '0x01,' AND steptitle = 12");
            // Wednesday's task 2 gets a word where a time belongs, while Monday's task 12 above
            // lost its remark: two kinds of damage on two days.
            exec_sql(db, "UPDATE SendMessageTable SET PlayTime = 'noon' WHERE week = '0x03,' AND steptitle = 2");
        }
        QTemporaryDir out;
        const QString pdf = out.filePath("week.pdf");
        const Run r = s.cli({"print", "--pdf", pdf});
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.contains("task 12 of Monday could not be read"));
        const QString text = pdf_text(pdf).text.simplified();
        QVERIFY(text.contains("task 12 of Monday could not be read"));
        QVERIFY(text.contains("task 2 of Wednesday could not be read"));
        QStringList times = monday_times();
        // Index 11 is task 12, at 08:28:00. It leaves the list of times that must be printed and
        // is kept to check that it is absent.
        const QString unreadable = times.takeAt(11);
        for (const QString& time : times)
            QVERIFY2(text.contains(time), qPrintable(time));
        QVERIFY(!text.contains(unreadable));
        // A later task of the same Wednesday still prints, so one bad row does not cut off the
        // rest of its day.
        QVERIFY(text.contains("14:30:05"));
    }

    // Each day's mark compares what it would send now with what the device behind the port last
    // received.
    void upload_state_per_day() {
        // The upload record lies in this program folder, so print has to be run through dir and
        // not through s alone. The device given here must equal the one in the entry below, or no
        // day would match.
        ProgramDir dir("/dev/ttyVM9");
        Schedule s;
        fill_example(s);
        ScheduleDatabase db(kTestPassword);
        db.connect(s.path());
        UploadEntry entry{"2026-12-16T14:02:05+00:00", "2026-12-16T14:03:00+00:00", "COM1", "/dev/ttyVM9", {}, ""};
        // Monday's digest is computed from the schedule as it stands, so nothing has changed since
        // the upload, even though the day has no tasks.
        entry.days.push_back({1, *day_digest_now(db, 1)});
        // Wednesday gets a made-up digest that differs from its present one, so the day must show
        // as changed.
        entry.days.push_back({3, std::string(64, '0')});
        entry.outcome = std::string(outcome_record_text(UploadOutcome::Completed));
        QCOMPARE(append_upload_entry(dir.path("upload-record.jsonl").toStdString(), entry), std::string());
        QTemporaryDir out;
        const QString pdf = out.filePath("week.pdf");
        QCOMPARE(dir.cli(s, {"print", "--pdf", pdf}).code, 0);
        const QString text = pdf_text(pdf).text.simplified();
        QCOMPARE(count_of(text, "on the controller since 2026-12-16"), 1);
        QCOMPARE(count_of(text, "changed since the last upload \\(2026-12-16"), 1);
        // The entry holds two days, so the other five count as never uploaded, Tuesday among them
        // although it has a task.
        QCOMPARE(count_of(text, "never uploaded to this device"), 5);
        QVERIFY(text.contains("/dev/ttyVM9"));
    }

    // A programme prints its own week wherever its option stands on the command line.
    void programme_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("before the command") << QStringList{"--programme", "Exam week"} << QStringList{};
        // The equals form keeps option and value in one argument, space included.
        QTest::newRow("before, with =") << QStringList{"--programme=Exam week"} << QStringList{};
        QTest::newRow("after the command") << QStringList{} << QStringList{"--programme", "Exam week"};
    }
    void programme() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3"});
        s.ok({"programmes", "new", "Exam week"});
        s.ok({"--programme", "Exam week", "add", "MON", "--time", "11:15:00", "--media", "MP3"});
        QTemporaryDir out;
        const QString pdf = out.filePath("week.pdf");
        // One of the two lists is empty in each row, so the option stands either before print or
        // at the very end.
        const Run r = s.cli(before + QStringList{"print", "--pdf", pdf} + after);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString text = pdf_text(pdf).text;
        QVERIFY(text.contains("11:15:00"));
        QVERIFY(!text.contains("08:00:00"));
    }

    // Exit code 2 stands for a wrong command line, 1 for a correct one whose file cannot be
    // written. OUT, DB and MISSING are placeholders, because the real paths exist only once the
    // test has made its folders.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no output") << QStringList{"print"} << 2 << "give --pdf FILE";
        QTest::newRow("paper") << QStringList{"print", "--pdf", "OUT", "--paper", "a5"} << 2 << "not a paper size";
        QTest::newRow("date") << QStringList{"print", "--pdf", "OUT", "--week", "2027-02-30"} << 2 << "not a date";
        QTest::newRow("port") << QStringList{"print", "--pdf", "OUT", "--port", "COM9"} << 2 << "not a port";
        QTest::newRow("argument") << QStringList{"print", "MONDAY", "--pdf", "OUT"} << 2 << "takes no arguments";
        QTest::newRow("onto the schedule") << QStringList{"print", "--pdf", "DB"} << 2 << "schedule database itself";
        QTest::newRow("picture onto the schedule") << QStringList{"print", "--png", "DB"} << 2 << "itself";
        QTest::newRow("no such folder") << QStringList{"print", "--pdf", "MISSING"} << 1 << "cannot write";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3"});
        const QByteArray hash = s.file_hash();
        QTemporaryDir out;
        args.replaceInStrings("OUT", out.filePath("week.pdf"));
        args.replaceInStrings("DB", qs(s.path()));
        args.replaceInStrings("MISSING", out.filePath("no/such/week.pdf"));
        const Run r = s.cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // This matters most for the rows that name the schedule as the output: the refusal must
        // come before the file is opened for writing.
        QCOMPARE(s.file_hash(), hash);
        QVERIFY(!QFile::exists(out.filePath("week.pdf")));
    }

    // Without a display and without a platform named, print still draws; other commands never start
    // a graphical application.
    void needs_no_display() {
        Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3"});
        QTemporaryDir out;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three are removed, since any one left over from the calling environment could give
        // the program a platform to use.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        // Starts the program directly so that the reduced environment applies. A crash is returned
        // as -1, because exitCode() means nothing then; Qt aborts the process when a graphical
        // application finds no platform.
        const auto run = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(VESTOMARK_CLI, QStringList{"--db", qs(s.path())} + args);
            if (!p.waitForFinished(60000))
                qFatal("vestomark-cli did not finish");
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QCOMPARE(run({"print", "--pdf", out.filePath("week.pdf")}), 0);
        QVERIFY(pdf_text(out.filePath("week.pdf")).text.contains("08:00:00"));
        QCOMPARE(run({"days"}), 0);
    }
};

// No graphical application is needed in the test program: the pages are drawn in the command's own
// process, and QImage loads a PNG without one.
QTEST_GUILESS_MAIN(TestCliPrint)
#include "test_cli_print.moc"
