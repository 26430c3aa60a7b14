// vestomark-cli run as a program on real schedule databases, compared with the editor the main
// window drives, and uploading to the controller simulator.

#include "CliRun.h"
#include "Fakes.h"
#include "LinkTestSupport.h"
#include "TestDb.h"
#include "schedule/ScheduleEditor.h"
#include "store/ScheduleDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <set>
#include <sqlite3.h>

namespace {

// Rewrites a cell as the program's task list prints it, so that a tab or line feed in a remark is
// not taken for the end of a column or row. The backslash is doubled too, which keeps a remark
// holding a backslash and the letter t apart from one holding a tab. Each character is handled
// once, so backslashes added here are not doubled again.
QString escaped(const std::string& cell) {
    QString out;
    for (const QChar c : qs(cell)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Wednesday of the worked example: three earlier tasks, then 14:30:05 on CD.
void add_worked_example(const Schedule& s) {
    // These go in first and without zones, mode or track. The CD task below is then the latest of
    // the day and must get step 4.
    for (const char* t : {"08:00:00", "09:00:00", "10:00:00"})
        s.ok({"add", "WED", "--time", t, "--media", "MP3"});
    const QString step = s.ok({"add", "wednesday", "--time", "14:30:05", "--media", "CD", "--mode", "ALL", "--track",
                               "12", "--zones", "3,9,17", "--power-on", "06:30", "--power-off", "22:00"});
    // By default a failed QCOMPARE returns from this helper alone, and the calling test runs on,
    // already marked as failed.
    QCOMPARE(step, QString("4\n"));
}

} // namespace

// Each slot that runs the program works on Schedule databases of its own, so slots can run alone
// and in any order. A slot with a partner ending in _data runs once per row of that table and gets
// the row's columns through QFETCH. The exported text in m_base_json is shared between rows, and a
// test changes its own copy of it.
class TestCli : public QObject {
    Q_OBJECT

    // An exported schedule with a task on Monday, Wednesday and Sunday, made once.
    QString m_base_json;
    // Builds the text on first use; an empty string means that it is not built yet. The schedule
    // it comes from goes away with the block, as the text alone is needed. The import table
    // replaces pieces of this text, so changing the zones 3,9,17, the lone zone 5 or the mode ALL
    // here means changing the rows there.
    QString base_schedule_json() {
        if (m_base_json.isEmpty()) {
            const Schedule source;
            source.ok(
                {"add", "MON", "--time", "05:00:00", "--media", "MP3", "--power-on", "06:30", "--power-off", "22:00"});
            source.ok({"add", "WED", "--time", "14:30:05", "--media", "CD", "--mode", "ALL", "--track", "12", "--zones",
                       "3,9,17"});
            source.ok({"add", "SUN", "--time", "08:00:00", "--media", "AUX", "--zones", "5"});
            m_base_json = source.ok({"export", "-"});
        }
        return m_base_json;
    }

private Q_SLOTS:
    // Help ends with exit code 0 and wrong usage with 2, and the code also decides which stream is
    // searched for the text.
    void help_and_usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text"); // in standard output for 0, in standard error otherwise
        QTest::newRow("overview") << QStringList{"--help"} << 0 << "Usage: vestomark-cli [--db PATH] COMMAND";
        // The + binds before the <<, so the expected text is the usage line up to and including
        // the command's name.
        for (const char* c : {"days", "tasks", "add", "modify", "delete", "copy", "frames", "upload", "export",
                              "import", "check", "status"})
            QTest::newRow(c) << QStringList{c, "--help"} << 0 << QString("Usage: vestomark-cli [--db PATH] ") + c;
        // Kept out of the loop because this usage line names no --db option.
        QTest::newRow("probe") << QStringList{"probe", "--help"} << 0 << "Usage: vestomark-cli probe --port PORT";
        QTest::newRow("no command") << QStringList{} << 2 << "Commands:";
        QTest::newRow("unknown command") << QStringList{"remove"} << 2 << "unknown command 'remove'";
        QTest::newRow("no day") << QStringList{"tasks"} << 2 << "tasks takes one DAY";
        QTest::newRow("not a day") << QStringList{"tasks", "FUNDAY"} << 2 << "'FUNDAY' is not a day";
        QTest::newRow("days and --all") << QStringList{"frames", "MON", "--all"} << 2 << "not both";
        QTest::newRow("add without media")
            << QStringList{"add", "MON", "--time", "10:00:00"} << 2 << "add needs --time and --media";
        QTest::newRow("step 0") << QStringList{"delete", "MON", "0"} << 2 << "'0' is not a step number";
        // The two spellings differ in case alone and still count as the same port.
        QTest::newRow("same port twice") << QStringList{"upload", "--port", "COM2", "--port", "com2", "--all"} << 2
                                         << "--port 'COM2' is given twice";
        QTest::newRow("not a port") << QStringList{"probe", "--port", "ttyUSB0"} << 2
                                    << "--port 'ttyUSB0' is not a port name (COM1 to COM5) or a device path";
        // Begins with a slash as a device path does, yet is refused like a word that is neither a
        // path nor a port name.
        QTest::newRow("the root is no device") << QStringList{"probe", "--port", "/"} << 2
                                               << "--port '/' is not a port name (COM1 to COM5) or a device path";
    }
    void help_and_usage() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, text);
        const Schedule s;
        const Run r = s.cli(args);
        QCOMPARE(r.code, code);
        // Both streams are printed on failure, so a text that went to the wrong one is easy to
        // spot.
        QVERIFY2((code == 0 ? r.out : r.err).contains(text), qPrintable(r.out + r.err));
    }

    void days_show_headers() {
        const Schedule s;
        add_worked_example(s);
        const QStringList l = lines(s.ok({"days"}));
        // The heading and seven days, Monday first, so an index into the lines is also the day's
        // number: 3 is Wednesday.
        QCOMPARE(l.size(), 8);
        QCOMPARE(l[0], QString("DAY\tSTEPS\tPOWER ON\tPOWER OFF"));
        // A day without tasks still has its line, with 0 steps and its power times.
        QCOMPARE(l[1], QString("MONDAY\t0\t06:30\t22:00"));
        QCOMPARE(l[3], QString("WEDNESDAY\t4\t06:30\t22:00"));
        QCOMPARE(l[7], QString("SUNDAY\t0\t06:30\t22:00"));
        QVERIFY(s.ok({"days", "--json"})
                    .contains("{\"day\": \"WEDNESDAY\", \"steps\": 4, \"power_on\": \"06:30\", "
                              "\"power_off\": \"22:00\"}"));
    }

    void frames_of_the_worked_example() {
        const Schedule s;
        add_worked_example(s);
        // The busy query, the day header, four tasks and the end of day are Wednesday's seven
        // lines. The four idle commands close the session and not the day. The counts and slices
        // below rest on this split.
        const QStringList expected{
            "FE 03 09 01 24 2F\tbusy query",
            "FE 07 0A 03 04 06 1E 16 00 50\tday header",
            "FE 0C 01 03 01 08 00 00 05 00 01 00 00 00 1D\ttask",
            "FE 0C 01 03 02 09 00 00 05 00 01 00 00 00 1F\ttask",
            "FE 0C 01 03 03 0A 00 00 05 00 01 00 00 00 21\ttask",
            "FE 0C 01 03 04 0E 1E 05 02 02 0C 04 01 01 59\ttask",
            "FE 01 0B 0A\tend of day",
            "FE 03 09 10 24 3E\tidle",
            "FE 03 09 10 24 3E\tidle",
            "FE 03 09 10 24 3E\tidle",
            "FE 03 09 10 24 3E\tidle",
        };
        QCOMPARE(lines(s.ok({"frames", "3"})), expected);
        // Days go Monday first whatever order they are named in; an empty day is header and end.
        const QStringList two = lines(s.ok({"frames", "WED", "MON"}));
        // Three lines for the empty Monday, seven for Wednesday and one set of four idles for the
        // whole session make 14.
        QCOMPARE(two.size(), 3 + 7 + 4);
        QCOMPARE(two[1], QString("FE 07 0A 01 00 06 1E 16 00 4A\tday header"));
        // Wednesday begins after Monday's three lines and must be the same seven as when it is
        // sent alone, so a day's frames do not depend on the day sent before it.
        QCOMPARE(two.mid(3, 7), expected.mid(0, 7));
        // Six empty days of three lines, Wednesday's seven and four idles make 29.
        QCOMPARE(lines(s.ok({"frames", "--all"})).size(), 6 * 3 + 7 + 4);
    }

    void frames_of_an_unreadable_day_show_the_failed_upload() {
        const Schedule s;
        add_worked_example(s);
        // The header counts a fifth task that is not there: the session gives up before it.
        s.exec("UPDATE PreSendTable SET AllSteps = '0x05,' WHERE week = '0x03,'");
        // Run through cli because the command must fail. The frames made before the failure are
        // still listed on standard output, although the exit code is 1.
        const Run r = s.cli({"frames", "WED"});
        QCOMPARE(r.code, 1);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 2 + 4 + 1 + 2); // no end of day; the disconnect and the worker's idle
        // Indexes 0 to 5 are the busy query, the header and the four tasks that exist, so the
        // disconnect follows straight after the last of them.
        QCOMPARE(l[6], QString("FE 01 0C 0B\tdisconnect"));
        QVERIFY2(r.err.contains("Download failed, please re-download!"), qPrintable(r.err));
    }

    // Each row is one task added to a Friday that already holds an MP3 task at 08:00:00. A row
    // must not use that time itself, because the comparison finds the new task in the list by its
    // time.
    void add_shows_what_the_window_shows_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("mode");  // empty: not given
        QTest::addColumn<QString>("track"); // empty: not given
        QTest::addColumn<QList<int>>("zones");
        QTest::addColumn<QString>("remark");
        QTest::newRow("CD with mode, track, zones") << "14:30:05"
                                                    << "CD"
                                                    << "ALL"
                                                    << "12" << QList<int>{3, 9, 17} << "assembly";
        // With mode and track left out, the program and the editor must fall back on the same
        // first choices.
        QTest::newRow("first choices of the media") << "12:00:00"
                                                    << "MP3"
                                                    << ""
                                                    << "" << QList<int>{} << "";
        // Zones 1 and 20 are the two ends of the range.
        QTest::newRow("AUX has no mode or track") << "12:00:00"
                                                  << "AUX"
                                                  << ""
                                                  << "" << QList<int>{1, 8, 20} << "";
        QTest::newRow("tuner band") << "18:00:00"
                                    << "Tune"
                                    << "FM"
                                    << "88" << QList<int>{} << "news";
        // Earlier than the task at 08:00:00, so the new task must become step 1 and push the other
        // to 2.
        QTest::newRow("before the others") << "07:00:00"
                                           << "close"
                                           << ""
                                           << "" << QList<int>{} << "";
        // The tab, the line feed and the backslash are the characters the list has to escape; the
        // é shows that text beyond ASCII survives the command line and the database.
        QTest::newRow("remark over lines") << "12:00:00"
                                           << "MP3"
                                           << "REPEAT ALL"
                                           << "3" << QList<int>{} << QString::fromUtf8("a\tb\nc \\ é");
        // The editor's side looks these names up without regard to case, and the program has to do
        // the same.
        QTest::newRow("names in any case") << "12:00:00"
                                           << "cd"
                                           << "repeat"
                                           << "7" << QList<int>{} << "";
    }
    // Makes the same two additions twice, through the program on one database and through
    // ScheduleEditor on another, then compares the stored rows and the list texts. The editor's
    // result is the expected value, so the table needs no column for it.
    void add_shows_what_the_window_shows() {
        QFETCH(QString, time);
        QFETCH(QString, media);
        QFETCH(QString, mode);
        QFETCH(QString, track);
        QFETCH(QList<int>, zones);
        QFETCH(QString, remark);

        // The command line on one database...
        const Schedule cli;
        // Gives Friday its power times and a task to sort against. The editor repeats this step
        // below, and the two must stay alike or the snapshots differ.
        cli.ok({"add", "FRI", "--time", "08:00:00", "--media", "MP3", "--power-on", "06:00", "--power-off", "21:00"});
        QStringList args{"add", "FRI", "--time", time, "--media", media, "--remark", remark};
        // An empty column leaves the option out altogether, so that the program's own default is
        // what gets tested.
        if (!mode.isEmpty())
            args << "--mode" << mode;
        if (!track.isEmpty())
            args << "--track" << track;
        QStringList zone_words;
        for (int z : zones)
            zone_words << QString::number(z);
        // Passed even when the row has no zones; the empty word then means that no zone is open.
        args << "--zones" << zone_words.join(',');
        const QString step = cli.ok(args).trimmed();

        // ...and the window's editor with the same choices on another.
        const Schedule window;
        ScheduleDatabase db(kTestPassword);
        db.connect(window.path());
        FakeMessages messages;
        ScheduleEditor editor(db, messages);
        editor.load_at_start();
        editor.select_first_row();
        // Refers to the editor's live state, so the lists searched in add and the rows read at the
        // end are those of that moment.
        const EditorState& st = editor.state();
        // Makes one addition. The media is chosen first, because the mode and the track are then
        // looked up in the lists as they stand for that media. An empty mode or track keeps the
        // editor's own choice. QVERIFY returns from the lambda alone, so after a refused addition
        // the test goes on to the comparisons below.
        const auto add = [&](const QString& t, const QString& m, const QString& mo, const QString& tr,
                             const QString& rem) {
            editor.choose_media(st.media_list.find_nocase(m.toStdString()));
            if (!mo.isEmpty())
                editor.choose_mode(st.mode_list.find_nocase(mo.toStdString()));
            if (!tr.isEmpty())
                editor.choose_track(st.track_list.find(tr.toStdString()));
            const QStringList hms = t.split(':');
            editor.set_task_time({hms[0].toInt(), hms[1].toInt(), hms[2].toInt()});
            editor.set_remark(rem.toStdString());
            QVERIFY(editor.add_task());
        };
        editor.select_day(5);
        editor.set_power_on_time({6, 0, 0});
        editor.set_power_off_time({21, 0, 0});
        // Added before a zone is toggled, to match the first add on the command line, which names
        // no zones.
        add("08:00:00", "MP3", "", "", "");
        for (int z : zones)
            editor.toggle_zone(z);
        add(time, media, mode, track, remark);
        // A message here would mean that the editor objected to choices the program took.
        QVERIFY(messages.entries().empty());

        // The same stored rows, and the list shows them as the window's list does.
        QCOMPARE(qs(cli.snapshot()), qs(window.snapshot()));
        const std::vector<TaskRow>& rows = st.task_list.rows;
        const QStringList shown = task_lines(cli, "friday");
        QCOMPARE(shown.size(), static_cast<int>(rows.size()));
        // The program's list has one column more than the window's, the open zones, so that cell
        // is put behind the escaped ones. In the first data row it is empty for the task at
        // 08:00:00 and "3,9,17" for the one at 14:30:05.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QStringList cells;
            for (const auto& c : rows[i])
                cells << escaped(c);
            // Column 1 of a list row holds the time and column 0 the step.
            const bool is_new = qs(rows[i][1]) == time;
            cells << (is_new ? zone_words.join(',') : QString());
            QCOMPARE(shown[static_cast<int>(i)], cells.join('\t'));
            // The step that add printed must be the one the editor's list gives the task once it
            // is sorted in.
            if (is_new)
                QCOMPARE(step, qs(rows[i][0]));
        }
    }

    void hundredth_task_is_refused() {
        const Schedule s;
        std::string fill;
        // Writing the rows by SQL spares 99 runs of the program. They differ in steptitle alone
        // and share the time 00:00:00, so the new task at 23:00:00 would come behind them all.
        for (int step = 1; step <= 99; ++step)
            fill += "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
                    "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', "
                    "'0x01,', '0x02,', 'TUESDAY', '0x01,', " +
                    std::to_string(step) +
                    ", '0x00,', '0x00,', '0x00,', '0x05,', '0x01,', '0x00,', '0x00,0x00,0x00,', '00:00:00', '', "
                    "'0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,');";
        s.exec(fill);
        // The header keeps a task count of its own, which has to agree with the rows: 0x63 is 99.
        s.exec("UPDATE PreSendTable SET AllSteps = '0x63,' WHERE week = '0x02,'");
        // Taken after the fill, so that the comparison covers the refused command alone.
        const std::string before = s.snapshot();
        const QByteArray hash = s.file_hash();
        const Run r = s.cli({"add", "TUE", "--time", "23:00:00", "--media", "MP3"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("The task list items can not be more than 99!"), qPrintable(r.err));
        QCOMPARE(qs(s.snapshot()), qs(before));
        QCOMPARE(s.file_hash(), hash);
    }

    void modify_keeps_what_is_not_given() {
        const Schedule s;
        // Mode, track and zones differ from the first choices that the MP3 task below ends up with
        // (ONE, track 1, no zones), so a value reset by mistake would show.
        s.ok({"add", "SAT", "--time", "10:00:00", "--media", "CD", "--mode", "REPEAT", "--track", "5", "--zones", "2,4",
              "--remark", "keep", "--power-on", "06:00", "--power-off", "20:00"});
        s.ok({"add", "SAT", "--time", "12:00:00", "--media", "MP3"});

        // A new time moves the task behind the other; everything else stays.
        QCOMPARE(s.ok({"modify", "SAT", "1", "--time", "13:00:00"}), QString("2\n"));
        // Step 1 moves from 10:00:00 to 13:00:00 and so lands behind 12:00:00, hence the 2 that
        // modify printed. The cells are step, time, media, mode, track, remark and zones.
        QCOMPARE(task_lines(s, "SAT"),
                 (QStringList{"1\t12:00:00\tMP3\tONE\t1\t\t", "2\t13:00:00\tCD\tREPEAT\t5\tkeep\t2,4"}));
        // The command named no power time, so the header keeps 06:00 and 20:00 next to its count
        // of 2.
        QVERIFY(s.ok({"days"}).contains("SATURDAY\t2\t06:00\t20:00"));

        // Tune offers no REPEAT: the mode becomes Tune's first; track 5 is offered and stays.
        QCOMPARE(s.ok({"modify", "SAT", "2", "--media", "Tune", "--zones", "", "--power-on", "07:15"}), QString("2\n"));
        // The empty --zones closes zones 2 and 4, whereas leaving the option out kept them open
        // above.
        QCOMPARE(task_lines(s, "SAT")[1], QString("2\t13:00:00\tTune\tAM\t5\tkeep\t"));
        // The power-on given with Saturday's task shows on Monday as well, beside the 20:00 that
        // came with the first add.
        QVERIFY(s.ok({"days"}).contains("MONDAY\t0\t07:15\t20:00"));
    }

    void delete_and_copy() {
        const Schedule s;
        // The time doubles as the remark, so a listed row still tells which task it was after the
        // steps are renumbered.
        const QStringList times{"08:00:00", "09:00:00", "10:00:00", "11:00:00", "12:00:00"};
        for (const QString& t : times)
            s.ok({"add", "MON", "--time", t, "--media", "MP3", "--remark", t});
        // Both numbers refer to the list as it stood before the command: 4 is 11:00:00 and 2 is
        // 09:00:00. They are given in falling order, which must make no difference.
        QVERIFY(s.ok({"delete", "MON", "4", "2"}).isEmpty());
        QCOMPARE(task_lines(s, "MON"),
                 (QStringList{"1\t08:00:00\tMP3\tONE\t1\t08:00:00\t", "2\t10:00:00\tMP3\tONE\t1\t10:00:00\t",
                              "3\t12:00:00\tMP3\tONE\t1\t12:00:00\t"}));

        // Friday gets a task that the copy has to replace, while Wednesday starts out empty.
        s.ok({"add", "FRI", "--time", "06:00:00", "--media", "AUX"});
        // The first day is the source and the others are the targets. The message goes to standard
        // error, which ok does not return, so cli is used.
        const Run r = s.cli({"copy", "MON", "FRI", "wed"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.contains("Copy completed!"));
        QCOMPARE(task_lines(s, "WED"), task_lines(s, "MON"));
        QCOMPARE(task_lines(s, "FRI"), task_lines(s, "MON"));
        // A copy must also set the count in the header of each target, which the task lists above
        // do not show.
        const QStringList days = lines(s.ok({"days"}));
        QVERIFY(days[1].startsWith("MONDAY\t3\t") && days[3].startsWith("WEDNESDAY\t3\t") &&
                days[5].startsWith("FRIDAY\t3\t"));
    }

    // The steps named are the tasks deleted, also when a task's step number is out of time order
    // and the renumbering after the first deletion moves the others.
    void delete_takes_the_named_tasks() {
        const Schedule s;
        for (const char* t : {"10:00:00", "11:00:00", "12:00:00"})
            s.ok({"add", "SUN", "--time", t, "--media", "MP3", "--remark", t});
        // Step 2 now plays before step 1, so the numbers no longer follow the times. If the named
        // steps were looked up one after the other, deleting 1 would renumber 08:00:00 to 1 and
        // 12:00:00 to 2, and there would be no step 3 left to delete.
        s.exec("UPDATE SendMessageTable SET PlayTime = '08:00:00', Hours = '0x08,', remark = '08:00:00' "
               "WHERE week = '0x07,' AND steptitle = 2");
        QVERIFY(s.ok({"delete", "SUN", "1", "3"}).isEmpty());
        // The task left is the former step 2. Its remark was changed along with its time so that
        // the whole row can be compared.
        QCOMPARE(task_lines(s, "SUN"), QStringList{"1\t08:00:00\tMP3\tONE\t1\t08:00:00\t"});
        QVERIFY(s.ok({"days"}).contains("SUNDAY\t1\t"));
    }

    void export_import_round_trip() {
        const Schedule a;
        add_worked_example(a);
        // The remark holds what JSON has to escape (a line feed, quotes and a backslash) and
        // characters outside ASCII.
        a.ok({"add", "SUN", "--time", "07:00:00", "--media", "AUX", "--zones", "1-20", "--remark",
              QString::fromUtf8("two\nlines, \"quoted\" \\ 中文")});
        // Shares its time with the task before it, so the order of two tasks at one time must also
        // survive the round trip.
        a.ok({"add", "SUN", "--time", "07:00:00", "--media", "close"});
        a.ok({"add", "sat", "--time", "23:59:59", "--media", "Tune", "--mode", "FM", "--track", "255"});
        // Copied and then changed, so that the export also covers rows written by copy and modify.
        a.ok({"copy", "WED", "MON"});
        a.ok({"modify", "MON", "2", "--zones", "5-7", "--remark", "changed"});
        QTemporaryDir dir;
        const QString first = dir.path() + "/first.json";
        const QString second = dir.path() + "/second.json";
        a.ok({"export", first});

        const Schedule b;
        b.ok({"add", "THU", "--time", "10:00:00", "--media", "CD"}); // replaced by the import
        QVERIFY(b.ok({"import", first}).isEmpty());
        b.ok({"export", second});
        QFile f1(first), f2(second);
        QVERIFY(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
        const QByteArray bytes = f1.readAll();
        // Exporting what was imported must give back the first file byte for byte, so a field lost
        // or altered on the way in would show here.
        QCOMPARE(f2.readAll(), bytes);
        // The name - means standard output, which must carry the same bytes as the file.
        QCOMPARE(b.ok({"export", "-"}).toUtf8(), bytes);
        // The imported rows make the very frames the originals make.
        QCOMPARE(b.ok({"frames", "--all"}), a.ok({"frames", "--all"}));
        // Track and zones are written as numbers, and an empty remark keeps its key.
        QVERIFY(bytes.contains("{\"time\": \"14:30:05\", \"media\": \"CD\", \"mode\": \"ALL\", \"track\": 12, "
                               "\"zones\": [3, 9, 17], \"remark\": \"\"}"));
        // What does not apply to a close task is written as null and what is empty as an empty
        // list, so the keys are the same as for the CD task.
        QVERIFY(bytes.contains("{\"time\": \"07:00:00\", \"media\": \"close\", \"mode\": null, \"track\": null, "
                               "\"zones\": [], \"remark\": \"\"}"));
    }

    void import_keeps_each_days_power_times() {
        const Schedule s;
        QByteArray json = "{\"format\": \"vestomark-schedule\", \"version\": 1, \"days\": [";
        // Sunday comes first here but last in the listing, so the days have to be matched by name
        // and not by their place.
        const char* names[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
        for (int i = 0; i < 7; ++i) {
            // Each day gets times of its own from its index: TUESDAY, index 2, has 02:10 and
            // 22:00. The remainder by 4 keeps the power-off hour between 20 and 23, so THURSDAY,
            // index 4, has 20:00.
            json += QByteArray(i ? "," : "") + "{\"day\": \"" + names[i] + "\", \"power_on\": \"0" +
                    QByteArray::number(i) + ":10\", \"power_off\": \"2" + QByteArray::number(i % 4) +
                    ":00\", \"tasks\": [";
            // Tasks out of time order come back in time order.
            if (i == 2)
                json += "{\"time\": \"12:00:00\", \"media\": \"MP3\", \"mode\": \"ALL\", \"track\": \"9\"},"
                        "{\"time\": \"9:00:00\", \"media\": \"aux\", \"zones\": [4, 20]}";
            json += "]}";
        }
        json += "]}";
        const Run r = s.cli({"import", "-"}, json);
        QCOMPARE(r.code, 0);
        const QStringList days = lines(s.ok({"days"}));
        QCOMPARE(days[1], QString("MONDAY\t0\t01:10\t21:00"));
        QCOMPARE(days[2], QString("TUESDAY\t2\t02:10\t22:00"));
        // Listed last although it came first in the file, with the times of index 0.
        QCOMPARE(days[7], QString("SUNDAY\t0\t00:10\t20:00"));
        // The two tasks were written loosely, with the track as text, an hour of one digit, the
        // media in lower case and some keys left out. They must come back in the usual form, with
        // ONE and track 1 nowhere filled in.
        QCOMPARE(task_lines(s, "TUE"), (QStringList{"1\t09:00:00\tAUX\t\t\t\t4,20", "2\t12:00:00\tMP3\tALL\t9\t\t"}));
    }

    // DELETE writes the day's own power times back into its header, whatever the other days hold;
    // an hour that does not read is written as the editor shows it then (Monday's).
    void delete_writes_back_the_days_power_times_data() {
        QTest::addColumn<QString>("hour"); // Tuesday's stored power-on hour
        QTest::addColumn<QString>("line"); // Tuesday in the days listing after the deletion
        QTest::newRow("its own") << "0x07,"
                                 << "TUESDAY\t1\t07:30\t21:00";
        QTest::newRow("unreadable: Monday's") << "seven,"
                                              << "TUESDAY\t1\t06:30\t21:00";
    }
    // Adds two tasks, sets headers by SQL, deletes one task and then looks at three days: Tuesday,
    // whose header is written back, and Monday and Sunday, whose headers must stay as they were.
    void delete_writes_back_the_days_power_times() {
        QFETCH(QString, hour);
        QFETCH(QString, line);
        const Schedule s;
        s.ok({"add", "TUE", "--time", "08:00:00", "--media", "MP3", "--power-on", "06:30", "--power-off", "22:00"});
        s.ok({"add", "TUE", "--time", "09:00:00", "--media", "MP3"});
        // 0x1e is minute 30 and 0x15 is hour 21. Tuesday's power-off then differs from Monday's
        // 22:00, so a time taken from the wrong header would show.
        s.exec("UPDATE PreSendTable SET H_PowerOn = '" + hour.toStdString() +
               "', M_PowerOn = '0x1e,', H_PowerOff = '0x15,' WHERE week = '0x02,'");
        // Sunday gets hour 20, different from both other days, so a deletion that spread Tuesday's
        // times over the week would be noticed.
        s.exec("UPDATE PreSendTable SET H_PowerOff = '0x14,' WHERE week = '0x07,'");
        QVERIFY(s.ok({"delete", "TUE", "2"}).isEmpty());
        const QStringList days = lines(s.ok({"days"}));
        QCOMPARE(days[1], QString("MONDAY\t0\t06:30\t22:00"));
        QCOMPARE(days[2], line);
        QCOMPARE(days[7], QString("SUNDAY\t0\t06:30\t20:00"));
    }

    // An import stores the very rows, byte for byte, that ADD stores for the same tasks added in the
    // same order (Monday first, each day in time order, every day with the same power times as ADD
    // leaves them): codes, zone bytes and flags, step items, headers and the replaced day's header.
    void import_writes_the_rows_add_writes() {
        const Schedule added;
        add_worked_example(added);
        // No power times are given from here on, so the ones set with the worked example stay in
        // force for the whole week.
        added.ok({"add", "SAT", "--time", "06:00:00", "--media", "close", "--zones", "20"});
        added.ok({"add", "sat", "--time", "23:59:59", "--media", "Tune", "--mode", "FM", "--track", "255"});
        added.ok({"add", "SUN", "--time", "07:00:00", "--media", "AUX", "--zones", "1-20", "--remark", "all"});

        const Schedule imported;
        imported.ok({"add", "THU", "--time", "10:00:00", "--media", "CD", "--zones", "4"}); // replaced
        // The export goes straight into the import through standard input, without a file between
        // them.
        const Run r = imported.cli({"import", "-"}, added.ok({"export", "-"}).toUtf8());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
        // Four tasks on Wednesday, two on Saturday and one on Sunday make 7. Days without tasks
        // still count among the 7 days.
        QCOMPARE(r.err, QString("Imported 7 days, 7 tasks\n"));
        // The snapshot covers every table, so Thursday's former task must have left no trace,
        // neither in the rows nor in its header.
        QCOMPARE(qs(imported.snapshot()), qs(added.snapshot()));
    }

    // A row either replaces from by to in the base text, or gives both alike and damages the
    // target database with the SQL in fault. The message is a piece of the error output, usually
    // the place and the value refused.
    void import_refuses_wrong_entries_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fault"); // SQL that damages the target database first
        QTest::newRow("unknown media") << "\"media\": \"CD\""
                                       << "\"media\": \"Vinyl\""
                                       << "WEDNESDAY task 1: media 'Vinyl' is not offered" << QString();
        QTest::newRow("no mode where one is offered") << "\"mode\": \"ALL\""
                                                      << "\"mode\": null"
                                                      << "WEDNESDAY task 1: media 'CD' needs a mode" << QString();
        QTest::newRow("mode of another media")
            << "\"mode\": \"ALL\""
            << "\"mode\": \"AM\""
            << "WEDNESDAY task 1: mode 'AM' is not offered for media 'CD'" << QString();
        QTest::newRow("track for AUX") << "\"track\": null, \"zones\": [5]"
                                       << "\"track\": 3, \"zones\": [5]"
                                       << "SUNDAY task 1: media 'AUX' offers no track" << QString();
        // 21 is the first number past the range.
        QTest::newRow("zone 21") << "[3, 9, 17]"
                                 << "[3, 9, 21]"
                                 << "WEDNESDAY task 1: zone 21 must be a zone number from 1 to 20" << QString();
        QTest::newRow("bad time") << "\"time\": \"14:30:05\""
                                  << "\"time\": \"14:30\""
                                  << "WEDNESDAY task 1: \"time\" '14:30' is not a time of day HH:MM:SS" << QString();
        QTest::newRow("bad power time") << "\"power_on\": \"06:30\""
                                        << "\"power_on\": \"6.30\""
                                        << "MONDAY: \"power_on\" '6.30' is not a time of day HH:MM" << QString();
        // The three tasks all have an empty remark, so all three become wrong at once, and the
        // message must name Monday's as the first.
        QTest::newRow("first wrong entry is named") << "\"remark\": \"\""
                                                    << "\"remark\": \"\", \"colour\": \"red\""
                                                    << "MONDAY task 1: unknown key \"colour\"" << QString();
        // The short name MON is understood in the file and so clashes with the MONDAY listed
        // earlier.
        QTest::newRow("day twice") << "\"day\": \"SUNDAY\""
                                   << "\"day\": \"MON\""
                                   << "MONDAY: the day is listed twice" << QString();
        // Cuts out Tuesday's whole object together with its comma, so the text is still valid
        // JSON. The white space has to match the layout of the export exactly.
        QTest::newRow("day missing") << "    {\n      \"day\": \"TUESDAY\",\n      \"power_on\": \"06:30\",\n"
                                        "      \"power_off\": \"22:00\",\n      \"tasks\": []\n    },\n"
                                     << ""
                                     << "TUESDAY is missing" << QString();
        QTest::newRow("another format") << "vestomark-schedule"
                                        << "schedule"
                                        << "\"format\" must be" << QString();
        // Without its closing brackets the text ends too early.
        QTest::newRow("not JSON") << "\n  ]\n}"
                                  << ""
                                  << "not JSON" << QString();
        // The version stands on the third line of the export, so the row depends on that layout.
        // The - in front of the message is the name given for standard input.
        QTest::newRow("not JSON, its place") << "\"version\": 1,"
                                             << "\"version\": 1;,"
                                             << "-: not JSON: unterminated object at line 3, column 16" << QString();
        // The text stays correct here; what is lacking is the lookup row of zone 9, which
        // Wednesday's task opens.
        QTest::newRow("zone without its lookup row") << "vestomark-schedule"
                                                     << "vestomark-schedule"
                                                     << "zone 9 could not be opened; nothing was changed"
                                                     << "DELETE FROM ZoneStateTable WHERE ZoneName = '9'";
        // The trigger stops Sunday's task alone, while those of Monday and Wednesday would be
        // accepted, so an import that stored day by day without undoing it would leave rows
        // behind.
        QTest::newRow("database refuses a row") << "vestomark-schedule"
                                                << "vestomark-schedule"
                                                << "Nothing was imported."
                                                << "CREATE TRIGGER no_sunday BEFORE INSERT ON SendMessageTable "
                                                   "WHEN new.week = '0x07,' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    }
    void import_refuses_wrong_entries() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QFETCH(QString, fault);
        QString json = base_schedule_json();
        // If the layout of the export changed, the replacement would find nothing and the row
        // would import a correct text; this check tells the two apart.
        QVERIFY2(json.contains(from), qPrintable(from));
        // Changes each place where the text occurs, which is why some rows make several days or
        // tasks wrong at once.
        json.replace(from, to);

        const Schedule target;
        // A task that a successful import would remove, so an import that stopped halfway would
        // show in the snapshot.
        target.ok({"add", "THU", "--time", "10:00:00", "--media", "CD"});
        if (!fault.isEmpty())
            target.exec(fault.toStdString());
        // Taken after the fault, which changes the database itself.
        const std::string before = target.snapshot();
        const QByteArray hash = target.file_hash();
        const Run r = target.cli({"import", "-"}, json.toUtf8());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(qs(target.snapshot()), qs(before));
        // Equal rows could also come from a file that was rewritten; equal bytes rule that out.
        QCOMPARE(target.file_hash(), hash);
    }

    void upload_sends_what_frames_shows() {
        QTemporaryDir links;
        const QString sim = links.path() + "/controller";
        Controller controller(sim.toStdString());
        QVERIFY(controller.started());
        // Maps COM1 to the simulator's device. The upload below names the port com1, so its case
        // must not matter.
        const ProgramDir program(sim);
        const Schedule s;
        add_worked_example(s);
        s.ok({"add", "SUN", "--time", "07:00:00", "--media", "AUX", "--zones", "1-20"});

        const Run r = program.cli(s, {"upload", "--port", "com1", "WED", "SUNDAY", "--force"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("Upload Completed!\n"));
        QVERIFY2(r.err.contains("Wednesday's task is to download...") &&
                     r.err.contains("Sunday's task is to download..."),
                 qPrintable(r.err));

        // From its first busy query on, the controller received exactly what frames lists.
        const QStringList expected = lines(s.ok({"frames", "WED", "SUN"}));
        // The simulator also records the idle commands that wake it before the session. Collecting
        // begins at the first busy query and takes each frame from there on, whatever its kind.
        QStringList received;
        bool started = false;
        for (const auto& f : controller.frames()) {
            started = started || f.name == "busy query";
            if (started)
                received << qs(f.hex) + "\t" + qs(f.name);
        }
        // More frames may have arrived by the time the list is read, so just as many as frames
        // lists are compared. Too few still fail, because mid then returns a shorter list.
        QCOMPARE(received.mid(0, expected.size()), expected);
    }

    void upload_without_a_ready_controller_data() {
        QTest::addColumn<bool>("simulator"); // false: the port's device does not exist
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // The port opens but nothing answers, which has an exit code of its own, apart from the 1
        // for a port that cannot be opened.
        QTest::newRow("silent controller") << true << 3 << "did not become ready within 1.5 seconds";
        QTest::newRow("no device") << false << 1 << "Can not open the currently selected port!";
        // <sim> marks where the device's path goes, since the temporary directory is not known
        // until the test runs.
        QTest::newRow("no device, its cause")
            << false << 1
            << "Can not open the currently selected port!\nDevice: <sim>\nNothing is plugged in at <sim>.";
    }
    void upload_without_a_ready_controller() {
        QFETCH(bool, simulator);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir links;
        const QString sim = links.path() + "/controller";
        // Stays null in the rows without a simulator, and then nothing exists at the path that
        // COM1 is mapped to.
        std::unique_ptr<Controller> controller;
        if (simulator) {
            controller = std::make_unique<Controller>(sim.toStdString(), QStringList{"--mode", "silent"});
            QVERIFY(controller->started());
        }
        const ProgramDir program(sim);
        const Schedule s;
        add_worked_example(s);
        const Run r = program.cli(s, {"upload", "--port", "COM1", "--all", "--wait", "1.5", "--force"});
        message.replace("<sim>", sim);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The line that reports completion belongs to standard output, so nothing may appear there
        // after a failure.
        QVERIFY(r.out.isEmpty());
        if (controller) {
            // It was woken with idle commands, and nothing of the schedule was sent.
            QVERIFY(controller->count("idle") > 0);
            // Equal numbers mean that each frame received was an idle command.
            QCOMPARE(controller->count("idle"), static_cast<int>(controller->frames().size()));
        }
    }

    // A device path is taken wherever a port name is.
    void upload_to_a_device_path() {
        QTemporaryDir links;
        const QString sim = links.path() + "/controller";
        Controller controller(sim.toStdString());
        QVERIFY(controller.started());
        // COM1 is mapped to a path where nothing exists, so the upload can succeed only if the
        // path given to --port is used itself.
        const ProgramDir program(links.path() + "/nothing-here");
        const Schedule s;
        add_worked_example(s);
        // The worked example holds tasks the check finds fault with; they go as they are.
        const Run r = program.cli(s, {"upload", "--port", sim, "WED", "--force"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("Upload Completed!\n"));
        QVERIFY(controller.count("busy query") > 0);
    }

    // ports: COM1..COM5 with their devices first, whether each exists and may be opened; a
    // pseudo-terminal (the simulator's) is never listed as found.
    void ports_lists_the_port_names_and_their_devices_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("access");
        QTest::newRow("device present") << true << "permitted";
        QTest::newRow("device missing") << false << "missing";
    }
    void ports_lists_the_port_names_and_their_devices() {
        QFETCH(bool, present);
        QFETCH(QString, access);
        QTemporaryDir links;
        const QString device = links.path() + "/ttyUSB0";
        // An ordinary file takes the device's place: opening it for writing creates it, and it
        // stays until the directory is removed.
        QFile node(device);
        if (present)
            QVERIFY(node.open(QIODevice::WriteOnly));
        // Runs so that a pseudo-terminal exists while the ports are listed; otherwise the last
        // check could pass for want of one to find.
        Controller controller((links.path() + "/controller").toStdString());
        QVERIFY(controller.started());
        const ProgramDir program(device);
        const Schedule s;
        const Run r = program.cli(s, {"ports"});
        QCOMPARE(r.code, 0);
        const QStringList out = lines(r.out);
        // The heading and COM1 to COM5 are certain. Devices found on the machine may follow, so
        // the upper end is left open.
        QVERIFY(out.size() >= 6);
        QCOMPARE(out[0], QString("PORT\tDEVICE\tACCESS\tDESCRIPTION"));
        // The description is empty for this path, so the line ends in a tab.
        QCOMPARE(out[1], "COM1\t" + device + "\t" + access + "\t");
        // The program's directory names a device for COM1 alone. The other ports keep their
        // defaults, numbered one lower than the port: COM2 is /dev/ttyS1 and COM5 is /dev/ttyS4.
        for (int n = 2; n <= 5; ++n)
            QVERIFY2(out[n].startsWith(QString("COM%1\t/dev/ttyS%2\t").arg(n).arg(n - 1)), qPrintable(out[n]));
        QVERIFY2(!r.out.contains("/dev/pts/"), qPrintable(r.out));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
