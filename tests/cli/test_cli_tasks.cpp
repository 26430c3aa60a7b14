// vestomark-cli on real schedule databases, compared with the editor the main window drives: its
// help, the days, the frames, and adding, changing, deleting and copying tasks.

#include "CliSchedule.h"

// Runs the command line on throwaway schedules and checks its exit code, its text and the rows it
// stored. Each test builds its own Schedule, so no test depends on another having run. Commands
// whose printed result matters go through ok; where the exit code or standard error is checked,
// cli returns both. States that are awkward to reach with commands are written straight into the
// tables with exec. For adding, a ScheduleEditor given the same choices on a second database
// supplies the expected rows, so the expectation is not written out by hand.
class TestCliTasks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void help_and_usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text"); // in standard output for 0, in standard error otherwise
        QTest::newRow("overview") << QStringList{"--help"} << 0 << "Usage: vestomark-cli [--db PATH] COMMAND";
        for (const char* c : {"days", "tasks", "add", "modify", "delete", "copy", "frames", "upload", "export",
                              "import", "check", "status"})
            QTest::newRow(c) << QStringList{c, "--help"} << 0 << QString("Usage: vestomark-cli [--db PATH] ") + c;
        // Kept out of the loop above because its usage line has no [--db PATH]: the text the loop
        // would build does not occur in it.
        QTest::newRow("probe") << QStringList{"probe", "--help"} << 0 << "Usage: vestomark-cli probe --port PORT";
        QTest::newRow("no command") << QStringList{} << 2 << "Commands:";
        QTest::newRow("unknown command") << QStringList{"remove"} << 2 << "unknown command 'remove'";
        QTest::newRow("no day") << QStringList{"tasks"} << 2 << "tasks takes one DAY";
        QTest::newRow("not a day") << QStringList{"tasks", "FUNDAY"} << 2 << "'FUNDAY' is not a day";
        QTest::newRow("days and --all") << QStringList{"frames", "MON", "--all"} << 2 << "not both";
        QTest::newRow("add without media")
            << QStringList{"add", "MON", "--time", "10:00:00"} << 2 << "add needs --time and --media";
        // Days are compared after their names are resolved, so "mon" counts as a repeat of "MON"
        // although the words differ.
        QTest::newRow("a day twice") << QStringList{"add", "MON,TUE,mon", "--time", "10:00:00", "--media", "MP3"} << 2
                                     << "MONDAY is named twice";
        // The empty piece between the two commas is kept and reported as a day of its own;
        // skipping it would silently accept a mistyped list.
        QTest::newRow("not a day among days")
            << QStringList{"add", "MON,,TUE", "--time", "10:00:00", "--media", "MP3"} << 2 << "'' is not a day";
        QTest::newRow("step 0") << QStringList{"delete", "MON", "0"} << 2 << "'0' is not a step number";
        // Port names are matched without regard to case, so com2 repeats COM2.
        QTest::newRow("same port twice") << QStringList{"upload", "--port", "COM2", "--port", "com2", "--all"} << 2
                                         << "--port 'COM2' is given twice";
        QTest::newRow("not a port")
            << QStringList{"probe", "--port", "ttyUSB0"} << 2
            << "--port 'ttyUSB0' is not a port name (COM1 to COM5), a device path or rfc2217://HOST:PORT";
        QTest::newRow("network port without its number")
            << QStringList{"probe", "--port", "rfc2217://annex-b"} << 2
            << "--port 'rfc2217://annex-b' is not a port name (COM1 to COM5), a device path or rfc2217://HOST:PORT";
        QTest::newRow("the root is no device")
            << QStringList{"probe", "--port", "/"} << 2
            << "--port '/' is not a port name (COM1 to COM5), a device path or rfc2217://HOST:PORT";
    }
    void help_and_usage() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, text);
        const Schedule s;
        const Run r = s.cli(args);
        QCOMPARE(r.code, code);
        // Only the stream that belongs to the exit code is searched, so help printed to standard
        // error, or a usage error printed to standard output, fails. Both streams are shown on
        // failure.
        QVERIFY2((code == 0 ? r.out : r.err).contains(text), qPrintable(r.out + r.err));
    }

    void days_show_headers() {
        const Schedule s;
        add_worked_example(s);
        const QStringList l = lines(s.ok({"days"}));
        // One heading and seven days, with the heading at index 0, so a day's number in the week
        // is also its line: 3 is WEDNESDAY.
        QCOMPARE(l.size(), 8);
        QCOMPARE(l[0], QString("DAY\tSTEPS\tPOWER ON\tPOWER OFF"));
        // A day without tasks still has a line, and it shows the same power hours as WEDNESDAY,
        // which holds the four tasks.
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
        // The second byte counts the bytes between itself and the last one, and the last is the
        // sum of all bytes before it, modulo 256. For the end of day, FE + 01 + 0B = 10A, which
        // leaves 0A. In the day header 03 is the day, 04 the number of tasks, 06 1E is 06:30 and
        // 16 00 is 22:00. In a task the day and step come first, then the time: 0E 1E 05 is
        // 14:30:05.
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
        // Monday gives three frames (busy query, header, end of day), Wednesday seven with its
        // four tasks, and the four idle frames come once after the last day, not after each.
        QCOMPARE(two.size(), 3 + 7 + 4);
        QCOMPARE(two[1], QString("FE 07 0A 01 00 06 1E 16 00 4A\tday header"));
        QCOMPARE(two.mid(3, 7), expected.mid(0, 7));
        // The same count for the week: six empty days of three frames, Wednesday's seven and four
        // idle frames make 29.
        QCOMPARE(lines(s.ok({"frames", "--all"})).size(), 6 * 3 + 7 + 4);
    }

    void frames_of_an_unreadable_day_show_the_failed_upload() {
        const Schedule s;
        add_worked_example(s);
        // The header counts a fifth task that is not there: the session gives up before it.
        s.exec("UPDATE PreSendTable SET AllSteps = '0x05,' WHERE week = '0x03,'");
        const Run r = s.cli({"frames", "WED"});
        QCOMPARE(r.code, 1);
        const QStringList l = lines(r.out);
        // Busy query and header, the four tasks that can be read, the disconnect at index 6, then
        // two idle frames: nine lines. The frames built before the failure are still printed,
        // although the exit code is 1.
        QCOMPARE(l.size(), 2 + 4 + 1 + 2); // no end of day; the disconnect and the worker's idle
        QCOMPARE(l[6], QString("FE 01 0C 0B\tdisconnect"));
        QVERIFY2(r.err.contains("Download failed, please re-download!"), qPrintable(r.err));
    }

    // Several days get the task in one transaction; a full day is named and none gets it.
    void add_to_several_days() {
        const Schedule s;
        s.ok({"add", "WED", "--time", "09:00:00", "--media", "MP3", "--power-on", "06:00", "--power-off", "21:00"});
        // The result lines follow the order the days were given in, unlike the frames, which go
        // Monday first. The new task is step 1 on WEDNESDAY too, because 08:00:00 sorts before the
        // 09:00:00 already there.
        QCOMPARE(lines(s.ok({"add", "FRI,WED,MON", "--time", "08:00:00", "--media", "MP3", "--remark", "bell"})),
                 QStringList({"FRIDAY\t1", "WEDNESDAY\t1", "MONDAY\t1"}));
        QCOMPARE(task_lines(s, "WED").size(), 2);
        QVERIFY(task_lines(s, "WED")[1].startsWith("2\t09:00:00\t"));
        for (const char* day : {"MON", "FRI"})
            QVERIFY(task_lines(s, day).join('|').startsWith("1\t08:00:00\tMP3"));
        // FRIDAY was never given power hours: it shows those set while adding to WEDNESDAY, since
        // the hours hold for the whole week.
        QVERIFY(lines(s.ok({"days"}))[5].startsWith("FRIDAY\t1\t06:00\t21:00"));

        // 0x63 is 99, the most a day may have. The stored count alone makes SATURDAY full here; it
        // has no task rows.
        s.exec("UPDATE PreSendTable SET AllSteps = '0x63,' WHERE week = '0x06,'");
        const std::string before = s.snapshot();
        const Run r = s.cli({"add", "MON,SAT", "--time", "10:00:00", "--media", "MP3"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("The task list items can not be more than 99!") &&
                     r.err.contains("No room on SATURDAY; nothing was added."),
                 qPrintable(r.err));
        // MONDAY is named first and has room, so an add that stored day by day would have left a
        // task there before reaching SATURDAY.
        QCOMPARE(s.snapshot(), before);
    }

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
        // With mode and track empty, neither side is told anything: the options are left off the
        // command and the editor keeps the choice it made for the media. Both must arrive at the
        // same defaults.
        QTest::newRow("first choices of the media") << "12:00:00"
                                                    << "MP3"
                                                    << ""
                                                    << "" << QList<int>{} << "";
        QTest::newRow("AUX has no mode or track") << "12:00:00"
                                                  << "AUX"
                                                  << ""
                                                  << "" << QList<int>{1, 8, 20} << "";
        QTest::newRow("tuner band") << "18:00:00"
                                    << "Tune"
                                    << "FM"
                                    << "88" << QList<int>{} << "news";
        // Earlier than the 08:00:00 task both databases start with, so the new task must become
        // step 1 and push the other to step 2.
        QTest::newRow("before the others") << "07:00:00"
                                           << "close"
                                           << ""
                                           << "" << QList<int>{} << "";
        // A tab or line break printed as it is would split the row into extra cells or lines, so
        // this remark checks the escaping, and that the stored text is still the original.
        QTest::newRow("remark over lines") << "12:00:00"
                                           << "MP3"
                                           << "REPEAT ALL"
                                           << "3" << QList<int>{} << QString::fromUtf8("a\tb\nc \\ é");
        QTest::newRow("names in any case") << "12:00:00"
                                           << "cd"
                                           << "repeat"
                                           << "7" << QList<int>{} << "";
    }
    // Both databases get the same first task and power hours, then the task under test. Its time
    // must differ from 08:00:00, because the time is what tells the new row from the first one
    // below.
    void add_shows_what_the_window_shows() {
        QFETCH(QString, time);
        QFETCH(QString, media);
        QFETCH(QString, mode);
        QFETCH(QString, track);
        QFETCH(QList<int>, zones);
        QFETCH(QString, remark);

        // The command line on one database...
        const Schedule cli;
        cli.ok({"add", "FRI", "--time", "08:00:00", "--media", "MP3", "--power-on", "06:00", "--power-off", "21:00"});
        QStringList args{"add", "FRI", "--time", time, "--media", media, "--remark", remark};
        if (!mode.isEmpty())
            args << "--mode" << mode;
        if (!track.isEmpty())
            args << "--track" << track;
        QStringList zone_words;
        for (int z : zones)
            zone_words << QString::number(z);
        // Passed even when there are no zones; an empty list is a valid value and means none.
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
        // A reference, not a copy: the lists and rows read through it later are those the editor
        // holds after each step.
        const EditorState& st = editor.state();
        // Media goes first because the modes on offer depend on it, and the index passed to
        // choose_mode is looked up in the list as it then stands. Media and mode are found in any
        // case, as the command line accepts them; the track must match exactly.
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
        add("08:00:00", "MP3", "", "", "");
        // Toggled only after the first task is stored, so that task has no zones, just as the
        // first command named none.
        for (int z : zones)
            editor.toggle_zone(z);
        add(time, media, mode, track, remark);
        // The editor reports refusals and problems through its messages, so an empty list shows
        // that it took both tasks without comment.
        QVERIFY(messages.entries().empty());

        // The same stored rows, and the list shows them as the window's list does.
        QCOMPARE(qs(cli.snapshot()), qs(window.snapshot()));
        const std::vector<TaskRow>& rows = st.task_list.rows;
        const QStringList shown = task_lines(cli, "friday");
        QCOMPARE(shown.size(), static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QStringList cells;
            for (const auto& c : rows[i])
                cells << escaped(c);
            // The window's row has no zones cell, while the command line prints zones last. They
            // are added here for the new task, and left empty for the first.
            const bool is_new = qs(rows[i][1]) == time;
            cells << (is_new ? zone_words.join(',') : QString());
            QCOMPARE(shown[static_cast<int>(i)], cells.join('\t'));
            if (is_new)
                QCOMPARE(step, qs(rows[i][0]));
        }
    }

    // Fills TUESDAY with 99 rows by SQL, numbered 1 to 99 in steptitle, then tries one more.
    void hundredth_task_is_refused() {
        const Schedule s;
        std::string fill;
        for (int step = 1; step <= 99; ++step)
            fill += "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
                    "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', "
                    "'0x01,', '0x02,', 'TUESDAY', '0x01,', " +
                    std::to_string(step) +
                    ", '0x00,', '0x00,', '0x00,', '0x05,', '0x01,', '0x00,', '0x00,0x00,0x00,', '00:00:00', '', "
                    "'0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,');";
        s.exec(fill);
        // The day's count is stored apart from its rows, so it has to be raised to 99 (0x63) as
        // well for the two to agree.
        s.exec("UPDATE PreSendTable SET AllSteps = '0x63,' WHERE week = '0x02,'");
        const std::string before = s.snapshot();
        const QByteArray hash = s.file_hash();
        const Run r = s.cli({"add", "TUE", "--time", "23:00:00", "--media", "MP3"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("The task list items can not be more than 99!"), qPrintable(r.err));
        QCOMPARE(qs(s.snapshot()), qs(before));
        // Stricter than the snapshot: the refused add must leave the file identical byte for byte,
        // not merely the same rows.
        QCOMPARE(s.file_hash(), hash);
    }

    void modify_keeps_what_is_not_given() {
        const Schedule s;
        s.ok({"add", "SAT", "--time", "10:00:00", "--media", "CD", "--mode", "REPEAT", "--track", "5", "--zones", "2,4",
              "--remark", "keep", "--power-on", "06:00", "--power-off", "20:00"});
        // Gives no power hours, and the check on SATURDAY below shows that leaving them out keeps
        // 06:00 and 20:00.
        s.ok({"add", "SAT", "--time", "12:00:00", "--media", "MP3"});

        // A new time moves the task behind the other; everything else stays.
        QCOMPARE(s.ok({"modify", "SAT", "1", "--time", "13:00:00"}), QString("2\n"));
        QCOMPARE(task_lines(s, "SAT"),
                 (QStringList{"1\t12:00:00\tMP3\tONE\t1\t\t", "2\t13:00:00\tCD\tREPEAT\t5\tkeep\t2,4"}));
        QVERIFY(s.ok({"days"}).contains("SATURDAY\t2\t06:00\t20:00"));

        // Tune offers no REPEAT: the mode becomes Tune's first; track 5 is offered and stays.
        QCOMPARE(s.ok({"modify", "SAT", "2", "--media", "Tune", "--zones", "", "--power-on", "07:15"}), QString("2\n"));
        QCOMPARE(task_lines(s, "SAT")[1], QString("2\t13:00:00\tTune\tAM\t5\tkeep\t"));
        QVERIFY(s.ok({"days"}).contains("MONDAY\t0\t07:15\t20:00"));
    }

    void delete_and_copy() {
        const Schedule s;
        const QStringList times{"08:00:00", "09:00:00", "10:00:00", "11:00:00", "12:00:00"};
        for (const QString& t : times)
            s.ok({"add", "MON", "--time", t, "--media", "MP3", "--remark", t});
        // Both numbers refer to the list as it was before the command: 11:00:00 and 09:00:00 go,
        // and the remaining three are renumbered 1 to 3. The remark repeats the time, so a mix-up
        // between rows would show.
        QVERIFY(s.ok({"delete", "MON", "4", "2"}).isEmpty());
        QCOMPARE(task_lines(s, "MON"),
                 (QStringList{"1\t08:00:00\tMP3\tONE\t1\t08:00:00\t", "2\t10:00:00\tMP3\tONE\t1\t10:00:00\t",
                              "3\t12:00:00\tMP3\tONE\t1\t12:00:00\t"}));

        // Gives FRIDAY a task that MONDAY lacks. It must be gone after the copy, which replaces a
        // day's tasks and does not merge them.
        s.ok({"add", "FRI", "--time", "06:00:00", "--media", "AUX"});
        const Run r = s.cli({"copy", "MON", "FRI", "wed"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.contains("Copy completed!"));
        QCOMPARE(task_lines(s, "WED"), task_lines(s, "MON"));
        QCOMPARE(task_lines(s, "FRI"), task_lines(s, "MON"));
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
        // Step 2 now plays at 08:00:00, before step 1 at 10:00:00. Deleting step 3 first and
        // renumbering by time would make 08:00:00 step 1, and deleting "1" next would then take
        // the wrong task. PlayTime and Hours both hold the hour, so they are changed together.
        s.exec("UPDATE SendMessageTable SET PlayTime = '08:00:00', Hours = '0x08,', remark = '08:00:00' "
               "WHERE week = '0x07,' AND steptitle = 2");
        QVERIFY(s.ok({"delete", "SUN", "1", "3"}).isEmpty());
        QCOMPARE(task_lines(s, "SUN"), QStringList{"1\t08:00:00\tMP3\tONE\t1\t08:00:00\t"});
        QVERIFY(s.ok({"days"}).contains("SUNDAY\t1\t"));
    }
};

// Runs the test slots under a QCoreApplication, so no display is needed even though the window's
// editor is used.
QTEST_GUILESS_MAIN(TestCliTasks)
#include "test_cli_tasks.moc"
