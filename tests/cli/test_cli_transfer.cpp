// vestomark-cli moving a schedule in and out: export and import on real schedule databases, and
// uploading to the controller simulator and the ports it offers.

#include "CliSchedule.h"

// Drives the program through Schedule, which supplies the database a test works on, and through
// ProgramDir, which sets the device behind COM1. Each test makes its own, so the cached export is
// the one thing that outlives a test. ok() returns the command's output; where the exit code or
// the error text is under test, cli() returns the whole Run.
class TestCliTransfer : public QObject {
    Q_OBJECT

    // An exported schedule with a task on Monday, Wednesday and Sunday, made once.
    QString m_base_json;
    // Built on first use and kept, since Qt Test runs all rows on the same object and
    // import_refuses_wrong_entries() needs the text for each of its rows. Callers get a copy to
    // change. The rows search for exact pieces of this text, so a change to the tasks below has to
    // be carried over to them.
    QString base_schedule_json() {
        if (m_base_json.isEmpty()) {
            const Schedule source;
            // The power times are given for Monday, but ADD leaves them on every day; that is why
            // the exported Tuesday, which has no tasks, also shows 06:30 and 22:00.
            source.ok(
                {"add", "MON", "--time", "05:00:00", "--media", "MP3", "--power-on", "06:30", "--power-off", "22:00"});
            source.ok({"add", "WED", "--time", "14:30:05", "--media", "CD", "--mode", "ALL", "--track", "12", "--zones",
                       "3,9,17"});
            // AUX has no mode and no track, so the export holds nulls here, and "zones": [5] marks
            // this task out from the other two.
            source.ok({"add", "SUN", "--time", "08:00:00", "--media", "AUX", "--zones", "5"});
            m_base_json = source.ok({"export", "-"});
        }
        return m_base_json;
    }

private Q_SLOTS:
    void export_import_round_trip() {
        const Schedule a;
        add_worked_example(a);
        // The remark holds what an export can easily spoil: a line feed, quotes, a backslash and
        // characters outside ASCII.
        a.ok({"add", "SUN", "--time", "07:00:00", "--media", "AUX", "--zones", "1-20", "--remark",
              QString::fromUtf8("two\nlines, \"quoted\" \\ 中文")});
        // Has the same time as the task before it, so the order of equal times must also survive
        // the round trip.
        a.ok({"add", "SUN", "--time", "07:00:00", "--media", "close"});
        a.ok({"add", "sat", "--time", "23:59:59", "--media", "Tune", "--mode", "FM", "--track", "255"});
        // The copy gives Monday the tasks of Wednesday, and the next command changes the second of
        // them, so the worked example has to keep at least two tasks on Wednesday.
        a.ok({"copy", "WED", "MON"});
        a.ok({"modify", "MON", "2", "--zones", "5-7", "--remark", "changed"});
        QTemporaryDir dir;
        const QString first = dir.path() + "/first.json";
        const QString second = dir.path() + "/second.json";
        a.ok({"export", first});

        const Schedule b;
        b.ok({"add", "THU", "--time", "10:00:00", "--media", "CD"}); // replaced by the import
        // A successful import leaves standard output empty; its summary goes to standard error, as
        // import_writes_the_rows_add_writes() checks.
        QVERIFY(b.ok({"import", first}).isEmpty());
        b.ok({"export", second});
        QFile f1(first), f2(second);
        QVERIFY(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
        // Kept in a variable because a second readAll() on the same file would start at its end
        // and return nothing.
        const QByteArray bytes = f1.readAll();
        QCOMPARE(f2.readAll(), bytes);
        // "-" has to give the same bytes on standard output as a named file receives.
        QCOMPARE(b.ok({"export", "-"}).toUtf8(), bytes);
        // The imported rows make the very frames the originals make.
        QCOMPARE(b.ok({"frames", "--all"}), a.ok({"frames", "--all"}));
        // The track is written as a number and the zones as a list of numbers, and an empty remark
        // is written out and not left away.
        QVERIFY(bytes.contains("{\"time\": \"14:30:05\", \"media\": \"CD\", \"mode\": \"ALL\", \"track\": 12, "
                               "\"zones\": [3, 9, 17], \"remark\": \"\"}"));
        // A close task has neither mode nor track; the keys stay and hold null, and no zones is an
        // empty list.
        QVERIFY(bytes.contains("{\"time\": \"07:00:00\", \"media\": \"close\", \"mode\": null, \"track\": null, "
                               "\"zones\": [], \"remark\": \"\"}"));
    }

    void import_keeps_each_days_power_times() {
        const Schedule s;
        QByteArray json = "{\"format\": \"vestomark-schedule\", \"version\": 1, \"days\": [";
        // The list starts with Sunday, so the days arrive in another order than the program lists
        // them in.
        const char* names[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
        for (int i = 0; i < 7; ++i) {
            // Each day gets times that can be told apart: on at hour i, off at hour 20 + i % 4.
            // Tuesday has i = 2 and runs from 02:10 to 22:00. The remainder keeps the hour at 23
            // or below; Saturday, i = 6, switches off at 22:00.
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
        // Monday is at index 1 and Sunday at 7, whatever their order in the JSON. The fields are
        // day, number of tasks, power on and power off.
        QCOMPARE(days[1], QString("MONDAY\t0\t01:10\t21:00"));
        QCOMPARE(days[2], QString("TUESDAY\t2\t02:10\t22:00"));
        QCOMPARE(days[7], QString("SUNDAY\t0\t00:10\t20:00"));
        // The two entries change places, since 9:00:00 is before 12:00:00. The import also takes a
        // one-digit hour, the media in lower case, a track given as a string, and tasks without a
        // remark; what it stores has the usual form.
        QCOMPARE(task_lines(s, "TUE"), (QStringList{"1\t09:00:00\tAUX\t\t\t\t4,20", "2\t12:00:00\tMP3\tALL\t9\t\t"}));
    }

    // DELETE writes the day's own power times back into its header, whatever the other days hold;
    // an hour that does not read is written as the editor shows it then (Monday's).
    void delete_writes_back_the_days_power_times_data() {
        QTest::addColumn<QString>("hour"); // Tuesday's stored power-on hour
        QTest::addColumn<QString>("line"); // Tuesday in the days listing after the deletion
        // The cells hold hexadecimal bytes followed by a comma: 0x07 and 0x1e give 07:30, and 0x15
        // gives the hour 21.
        QTest::newRow("its own") << "0x07,"
                                 << "TUESDAY\t1\t07:30\t21:00";
        // "seven," is no such byte, so the hour becomes Monday's 6. The power-off hour can still
        // be read and stays Tuesday's 21.
        QTest::newRow("unreadable: Monday's") << "seven,"
                                              << "TUESDAY\t1\t06:30\t21:00";
    }
    void delete_writes_back_the_days_power_times() {
        QFETCH(QString, hour);
        QFETCH(QString, line);
        const Schedule s;
        s.ok({"add", "TUE", "--time", "08:00:00", "--media", "MP3", "--power-on", "06:30", "--power-off", "22:00"});
        s.ok({"add", "TUE", "--time", "09:00:00", "--media", "MP3"});
        // Written with SQL because ADD puts the same power times on every day, which would hide
        // whether DELETE takes Tuesday's own or another day's. Weeks are stored as bytes too:
        // '0x02,' is Tuesday and '0x07,' is Sunday.
        s.exec("UPDATE PreSendTable SET H_PowerOn = '" + hour.toStdString() +
               "', M_PowerOn = '0x1e,', H_PowerOff = '0x15,' WHERE week = '0x02,'");
        s.exec("UPDATE PreSendTable SET H_PowerOff = '0x14,' WHERE week = '0x07,'");
        // Deletes the second of two tasks, so the day keeps one and its header stays in use.
        QVERIFY(s.ok({"delete", "TUE", "2"}).isEmpty());
        const QStringList days = lines(s.ok({"days"}));
        QCOMPARE(days[1], QString("MONDAY\t0\t06:30\t22:00"));
        QCOMPARE(days[2], line);
        // Sunday was set to 0x14, which is 20. It must still be 20 afterwards, so the deletion has
        // not spread Tuesday's times to the other days.
        QCOMPARE(days[7], QString("SUNDAY\t0\t06:30\t20:00"));
    }

    // An import stores the very rows, byte for byte, that ADD stores for the same tasks added in the
    // same order (Monday first, each day in time order, every day with the same power times as ADD
    // leaves them): codes, zone bytes and flags, step items, headers and the replaced day's header.
    void import_writes_the_rows_add_writes() {
        const Schedule added;
        add_worked_example(added);
        added.ok({"add", "SAT", "--time", "06:00:00", "--media", "close", "--zones", "20"});
        added.ok({"add", "sat", "--time", "23:59:59", "--media", "Tune", "--mode", "FM", "--track", "255"});
        added.ok({"add", "SUN", "--time", "07:00:00", "--media", "AUX", "--zones", "1-20", "--remark", "all"});

        const Schedule imported;
        // A task on a day the import brings, with values found nowhere in the source; if replacing
        // left a trace of it, the snapshots would differ.
        imported.ok({"add", "THU", "--time", "10:00:00", "--media", "CD", "--zones", "4"}); // replaced
        const Run r = imported.cli({"import", "-"}, added.ok({"export", "-"}).toUtf8());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
        // All seven days are counted, including those without tasks. The tasks are the four of the
        // worked example and the three added above.
        QCOMPARE(r.err, QString("Imported 7 days, 7 tasks\n"));
        QCOMPARE(qs(imported.snapshot()), qs(added.snapshot()));
    }

    void import_refuses_wrong_entries_data() {
        // A row replaces `from` by `to` wherever it occurs in the base export, and `message` has
        // to be a part of the error text.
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
        // The zones are part of the search text so that Sunday's task is the one changed; a null
        // track alone could also match another task.
        QTest::newRow("track for AUX") << "\"track\": null, \"zones\": [5]"
                                       << "\"track\": 3, \"zones\": [5]"
                                       << "SUNDAY task 1: media 'AUX' offers no track" << QString();
        QTest::newRow("zone 21") << "[3, 9, 17]"
                                 << "[3, 9, 21]"
                                 << "WEDNESDAY task 1: zone 21 must be a zone number from 1 to 20" << QString();
        QTest::newRow("bad time") << "\"time\": \"14:30:05\""
                                  << "\"time\": \"14:30\""
                                  << "WEDNESDAY task 1: \"time\" '14:30' is not a time of day HH:MM:SS" << QString();
        // Every day in the export has this power-on time, so the replacement spoils all seven, and
        // the message names the first, Monday.
        QTest::newRow("bad power time") << "\"power_on\": \"06:30\""
                                        << "\"power_on\": \"6.30\""
                                        << "MONDAY: \"power_on\" '6.30' is not a time of day HH:MM" << QString();
        // The unknown key goes into all three tasks; the import has to stop at Monday's and not
        // report a later one.
        QTest::newRow("first wrong entry is named") << "\"remark\": \"\""
                                                    << "\"remark\": \"\", \"colour\": \"red\""
                                                    << "MONDAY task 1: unknown key \"colour\"" << QString();
        // The short name "MON" is understood and reported as MONDAY. Sunday is now missing as
        // well, but the repeated day is what the message names.
        QTest::newRow("day twice") << "\"day\": \"SUNDAY\""
                                   << "\"day\": \"MON\""
                                   << "MONDAY: the day is listed twice" << QString();
        // Takes out the whole Tuesday entry, so the text must match the export's indentation and
        // line breaks exactly.
        QTest::newRow("day missing") << "    {\n      \"day\": \"TUESDAY\",\n      \"power_on\": \"06:30\",\n"
                                        "      \"power_off\": \"22:00\",\n      \"tasks\": []\n    },\n"
                                     << ""
                                     << "TUESDAY is missing" << QString();
        QTest::newRow("another format") << "vestomark-schedule"
                                        << "schedule"
                                        << "\"format\" must be" << QString();
        QTest::newRow("not JSON") << "\n  ]\n}"
                                  << ""
                                  << "not JSON" << QString();
        // The "-" at the start of the message is the file name from the command line, here
        // standard input.
        QTest::newRow("not JSON, its place") << "\"version\": 1,"
                                             << "\"version\": 1;,"
                                             << "-: not JSON: unterminated object at line 3, column 16" << QString();
        // `from` and `to` are equal, so the JSON stays valid; the refusal comes from the database,
        // which lacks the lookup row of zone 9, one of the zones of Wednesday's task.
        QTest::newRow("zone without its lookup row") << "vestomark-schedule"
                                                     << "vestomark-schedule"
                                                     << "zone 9 could not be opened; nothing was changed"
                                                     << "DELETE FROM ZoneStateTable WHERE ZoneName = '9'";
        // The trigger refuses Sunday's task, and Sunday is the last day with tasks. Rows of other
        // days may already be written by then, so the import has to take them back for the
        // snapshot to stay the same.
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
        // Without this check a change in the export format would leave the JSON untouched, and the
        // row would import a valid schedule.
        QVERIFY2(json.contains(from), qPrintable(from));
        json.replace(from, to);

        const Schedule target;
        // Gives the database something to lose: an import that cleared the old tasks before it
        // failed would show up in the snapshot.
        target.ok({"add", "THU", "--time", "10:00:00", "--media", "CD"});
        if (!fault.isEmpty())
            target.exec(fault.toStdString());
        // Taken after the fault is put in, so the damage counts as part of the state that must not
        // change. The hash asks for more than equal contents: the file has to stay the same byte
        // for byte.
        const std::string before = target.snapshot();
        const QByteArray hash = target.file_hash();
        const Run r = target.cli({"import", "-"}, json.toUtf8());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(qs(target.snapshot()), qs(before));
        QCOMPARE(target.file_hash(), hash);
    }

    void upload_sends_what_frames_shows() {
        QTemporaryDir links;
        const QString sim = links.path() + "/controller";
        Controller controller(sim.toStdString());
        QVERIFY(controller.started());
        const ProgramDir program(sim);
        const Schedule s;
        add_worked_example(s);
        s.ok({"add", "SUN", "--time", "07:00:00", "--media", "AUX", "--zones", "1-20"});

        // The port name is given in lower case and the days in both forms, one short and one full.
        const Run r = program.cli(s, {"upload", "--port", "com1", "WED", "SUNDAY", "--force"});
        QCOMPARE(r.code, 0);
        // With a single port the line has no "COM1: " before it; that prefix appears when several
        // ports are given.
        QCOMPARE(r.out, QString("Upload Completed!\n"));
        QVERIFY2(r.err.contains("Wednesday's task is to download...") &&
                     r.err.contains("Sunday's task is to download..."),
                 qPrintable(r.err));

        // From its first busy query on, the controller received exactly what frames lists.
        const QStringList expected = lines(s.ok({"frames", "WED", "SUN"}));
        QStringList received;
        // Stays true from the first busy query on. The simulator may have received other frames
        // before it, such as the idle commands that wake the controller, and `frames` does not
        // list those.
        bool started = false;
        for (const auto& f : controller.frames()) {
            started = started || f.name == "busy query";
            if (started)
                received << qs(f.hex) + "\t" + qs(f.name);
        }
        // Compares as many frames as were expected, so whatever the program sends after the
        // schedule is left out. If too few arrived, the shorter list fails the comparison.
        QCOMPARE(received.mid(0, expected.size()), expected);
    }

    void upload_without_a_ready_controller_data() {
        QTest::addColumn<bool>("simulator"); // false: the port's device does not exist
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // A port that opens but brings no answer ends with exit code 3; one that cannot be opened
        // ends with 1.
        QTest::newRow("silent controller") << true << 3 << "did not become ready within 1.5 seconds";
        QTest::newRow("no device") << false << 1 << "Can not open the currently selected port!";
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
        // Declared after `links`, so the simulator is gone before the directory with its link is
        // removed. It stays null in the rows without a device, and then nothing exists at the
        // path.
        std::unique_ptr<Controller> controller;
        if (simulator) {
            controller = std::make_unique<Controller>(sim.toStdString(), QStringList{"--mode", "silent"});
            QVERIFY(controller->started());
        }
        const ProgramDir program(sim);
        const Schedule s;
        add_worked_example(s);
        // The wait takes fractions of a second, which keeps the silent row short.
        const Run r = program.cli(s, {"upload", "--port", "COM1", "--all", "--wait", "1.5", "--force"});
        // The rows are made before the temporary directory exists, so they write "<sim>" where the
        // real path belongs.
        message.replace("<sim>", sim);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        if (controller) {
            // It was woken with idle commands, and nothing of the schedule was sent.
            QVERIFY(controller->count("idle") > 0);
            // The number of idle commands equals the number of all frames, so no other kind was
            // received.
            QCOMPARE(controller->count("idle"), static_cast<int>(controller->frames().size()));
        }
    }

    // A device path is taken wherever a port name is.
    void upload_to_a_device_path() {
        QTemporaryDir links;
        const QString sim = links.path() + "/controller";
        Controller controller(sim.toStdString());
        QVERIFY(controller.started());
        // COM1 is set to a path where nothing exists, so the upload can succeed only by opening
        // the path given with --port.
        const ProgramDir program(links.path() + "/nothing-here");
        const Schedule s;
        add_worked_example(s);
        // The worked example holds tasks the check finds fault with; they go as they are.
        const Run r = program.cli(s, {"upload", "--port", sim, "WED", "--force"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("Upload Completed!\n"));
        // Shows that the frames reached this simulator, beyond what the program says about itself.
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
        // An ordinary file takes the place of the device: opening it for writing creates it, which
        // is enough for "permitted". In the other row it is never opened, so the path does not
        // exist.
        QFile node(device);
        if (present)
            QVERIFY(node.open(QIODevice::WriteOnly));
        // Runs so that a pseudo-terminal exists while the ports are listed; without it the last
        // check could pass with nothing to leave out.
        Controller controller((links.path() + "/controller").toStdString());
        QVERIFY(controller.started());
        const ProgramDir program(device);
        const Schedule s;
        const Run r = program.cli(s, {"ports"});
        QCOMPARE(r.code, 0);
        const QStringList out = lines(r.out);
        // One heading and five port names, which also makes out[1] to out[5] valid below. More
        // lines may follow, depending on the devices of the machine.
        QVERIFY(out.size() >= 6);
        QCOMPARE(out[0], QString("PORT\tDEVICE\tACCESS\tDESCRIPTION"));
        QCOMPARE(out[1], "COM1\t" + device + "\t" + access + "\t");
        // The names without a set device count from one lower: COM2 is /dev/ttyS1 and COM5 is
        // /dev/ttyS4. Their access depends on the machine, so the comparison stops before it.
        for (int n = 2; n <= 5; ++n)
            QVERIFY2(out[n].startsWith(QString("COM%1\t/dev/ttyS%2\t").arg(n).arg(n - 1)), qPrintable(out[n]));
        QVERIFY2(!r.out.contains("/dev/pts/"), qPrintable(r.out));
    }
};

QTEST_GUILESS_MAIN(TestCliTransfer)
#include "test_cli_transfer.moc"
