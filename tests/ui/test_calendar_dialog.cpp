// The calendar dialog on a real program directory: dates assigned, given back and removed land in
// the calendar file; refused operations change no file; the window's commands open the dialog.

#include "CalendarSite.h"

#include "programmes/ProgrammeCalendar.h"

// Drives the dialog through its own buttons, fields and keys, on a Site that each test builds for
// itself. Programmes and calendar lines are put on disk first, then open() makes the dialog, and
// days() or programmes() hand out the controls to work. The outcome is read back from several
// sides that must agree: the exceptions, their table, the colours drawn and the messages the shell
// recorded. The last test goes the other way round, starting from the main window's commands and
// looking at the dialog from a timer while it is open.
class TestCalendarDialog : public QObject {
    Q_OBJECT

    QString m_saved_cwd;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so the
    // directory noted is the one in force before that run built its Site.
    void init() { m_saved_cwd = QDir::currentPath(); }
    // Runs after the test function has returned, also when a check failed halfway. The local Site
    // is destroyed by then, and the next run starts from the directory this one found.
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    // The rows give the calendar before, the days to select, the command, and the exceptions
    // expected afterwards as tab-separated range, programme and note. The column names and types
    // must match the QFETCH lines of the test.
    void changesOfTheDaysWriteTheCalendar_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>(
            "command"); // ASSIGN, ENTER (in the days), NOTE+ENTER, NORMAL, REMOVE or DEL (the first row)
        QTest::addColumn<QString>("programme");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("after");
        // A range over the year's end, so that a change inside it leaves remainders that must keep
        // the programme and the note of the whole.
        const QByteArray holiday = "2027-12-20..2028-01-07\tHoliday\tChristmas\n";
        QTest::newRow("a week across a month's end")
            << QByteArray() << date("2027-03-29") << date("2027-04-02") << "ASSIGN"
            << "Exam week"
            << "Exams" << QStringList{"2027-03-29..2027-04-02\tExam week\tExams"};
        // A single day comes back as a range with equal ends, and an empty note still leaves the
        // tab after the programme.
        QTest::newRow("a leap day by Enter") << QByteArray() << date("2028-02-29") << date("2028-02-29") << "ENTER"
                                             << "Holiday"
                                             << "" << QStringList{"2028-02-29..2028-02-29\tHoliday\t"};
        // Assigning 27 to 31 December cuts the holiday in two: 20 to 26 December stays before the
        // new exception and 1 to 7 January after it. One line becomes three, in order of date.
        QTest::newRow("inside a holiday over the year's end")
            << holiday << date("2027-12-27") << date("2027-12-31") << "NOTE+ENTER"
            << "Exam week"
            << "Resits"
            << QStringList{"2027-12-20..2027-12-26\tHoliday\tChristmas", "2027-12-27..2027-12-31\tExam week\tResits",
                           "2028-01-01..2028-01-07\tHoliday\tChristmas"};
        // Giving back 25 and 26 December leaves a gap rather than an entry for the normal week:
        // the holiday ends on the 24th and begins again on the 27th, both parts with their note.
        QTest::newRow("back to normal inside a range")
            << holiday << date("2027-12-25") << date("2027-12-26") << "NORMAL"
            << ""
            << ""
            << QStringList{"2027-12-20..2027-12-24\tHoliday\tChristmas", "2027-12-27..2028-01-07\tHoliday\tChristmas"};
        // The button and the Del key must do the same. The day selected in the view is 1 June, far
        // from both exceptions, so the removal can only follow the table's row and not the
        // selected days.
        for (const char* command : {"REMOVE", "DEL"})
            QTest::addRow("a listed exception removed by %s", command)
                << QByteArray("2027-02-01\tExam week\n" + holiday) << date("2027-06-01") << date("2027-06-01")
                << command << ""
                << "" << QStringList{"2027-12-20..2028-01-07\tHoliday\tChristmas"};
    }
    // Sets up the calendar, selects the days, fills in programme and note, carries out one
    // command, then compares the exceptions, the table and the drawn colour. The note is set
    // before the command because the command is what takes it over.
    void changesOfTheDaysWriteTheCalendar() {
        QFETCH(QByteArray, before);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, command);
        QFETCH(QString, programme);
        QFETCH(QString, note);
        QFETCH(QStringList, after);
        Site site;
        site.library.create("Exam week");
        site.library.create("Holiday");
        // A row without a calendar leaves the file unwritten instead of writing an empty one, so
        // the dialog also has to start from that state.
        if (!before.isEmpty())
            site.write_calendar(before);
        site.open();
        const auto& c = site.days();
        // The order matters below: a programme's place in the legend is the index of its colour,
        // with the normal week at 0.
        QCOMPARE(site.legend(), (QStringList{"Normal week", "Exam week", "Holiday"}));
        // The normal programme is what NORMAL gives back, not a choice to assign.
        QCOMPARE(c.programme->count(), 2);

        c.view->select(first, last);
        // Rows that give days back or remove an exception name no programme, and the choice stays
        // as the dialog set it.
        if (!programme.isEmpty())
            c.programme->setCurrentIndex(c.programme->findText(programme));
        c.note->setText(note);
        if (command == "ASSIGN")
            c.assign->click();
        else if (command == "ENTER")
            QTest::keyClick(c.view, Qt::Key_Return);
        else if (command == "NOTE+ENTER")
            QTest::keyClick(c.note, Qt::Key_Return);
        else if (command == "NORMAL")
            c.normal->click();
        else {
            // Both ways of removing need a selected row. Row 0 is the exception of 1 February
            // 2027, the earlier of the two in the calendar.
            c.exceptions->selectRow(0);
            if (command == "REMOVE")
                c.remove->click();
            else
                QVERIFY(site.press_delete(c.exceptions));
        }

        // A change that succeeds says nothing, so one recorded message is already a failure.
        QVERIFY(window_entries(site.shell.messages).empty());
        QCOMPARE(site.exceptions(), after);
        QCOMPARE(c.exceptions->rowCount(), after.size());
        // The days are drawn in their programme's colour now: the legend's order is the colours'.
        const QDate probe = command == "REMOVE" || command == "DEL" ? date("2027-02-01") : first;
        // The choice lacks the normal week, so its index is one behind the legend's: Holiday is 1
        // in the choice and 2 among the colours. Without a programme the day must be back to
        // colour 0.
        const int index = programme.isEmpty() ? 0 : c.programme->currentIndex() + 1;
        QCOMPARE(site.fill(probe).rgb(), CalendarView::default_colour(index).rgb());
        // The window goes on editing what it edited.
        QCOMPARE(site.edited_path(), site.shell.db.path());
    }

    // < and > step by what is in sight, TODAY comes back, and the caption says what is shown.
    void theNavigationStepsByWhatIsInSight() {
        // No programme or calendar is needed here, since the steps depend on the view's span and
        // its current date alone.
        Site site;
        site.open();
        const auto& c = site.days();
        c.view->select(date("2027-06-15"), date("2027-06-15"));
        QCOMPARE(c.shown->text(), QStringLiteral("2027"));
        // In the year view a step is a year. It carries the current date along, from June 2027 to
        // June 2028, which shows only once the span becomes a month below.
        c.next->click();
        QCOMPARE(c.view->first_shown(), date("2028-01-01"));
        QCOMPARE(c.shown->text(), QStringLiteral("2028"));
        // The month shown is that of the current date and not the first of the year in sight,
        // hence June and not January 2028.
        c.span->setCurrentIndex(c.span->findText("MONTH"));
        QCOMPARE(c.view->first_shown(), date("2028-06-01"));
        QCOMPARE(c.shown->text(), QStringLiteral("June 2028"));
        c.previous->click();
        c.previous->click();
        QCOMPARE(c.shown->text(), QStringLiteral("April 2028"));
        // Comes back from April 2028 to January 2027 without changing the span: the caption still
        // names a month.
        c.today->click();
        QCOMPARE(c.view->current_date(), kToday);
        QCOMPARE(c.shown->text(), QStringLiteral("January 2027"));
        QVERIFY2(c.selection->text().startsWith("2027-01-04 Monday"), qPrintable(c.selection->text()));
    }

    // The command line adds an exception while the dialog is open: the dialog's next change is made
    // on the file as it is then, and shows both.
    void anEditMadeMeanwhileElsewhereIsKept() {
        Site site;
        site.library.create("Exam week");
        site.library.create("Holiday");
        site.open();
        // A second library on the same program directory plays the other program. It is used after
        // open(), so the dialog has already read the calendar without this exception.
        const ProgrammeLibrary elsewhere(site.shell.db.path(), kTestPassword);
        change_calendar(elsewhere, [](Calendar& c) { c.add(date("2027-12-20"), date("2027-12-31"), "Holiday"); });

        const auto& c = site.days();
        c.view->select(date("2027-03-15"), date("2027-03-19"));
        c.programme->setCurrentIndex(c.programme->findText("Exam week"));
        // Were the dialog to write back the calendar it read on opening, the holiday added in
        // between would be lost here.
        c.assign->click();
        const QStringList both = {"2027-03-15..2027-03-19\tExam week\t", "2027-12-20..2027-12-31\tHoliday\t"};
        QCOMPARE(site.exceptions(), both);
        QCOMPARE(c.exceptions->rowCount(), 2);
        // The day drawn as Holiday was not touched by the dialog's own change, so its colour shows
        // that the view took in the other edit too.
        QCOMPARE(site.fill(date("2027-12-24")).rgb(), CalendarView::default_colour(2).rgb());
    }

    // The events of the chosen file become the chosen programme's exceptions, a recurring one over
    // the year from today only; the days show the programme's colour at once.
    void importTurnsTheFilesEventsIntoExceptions() {
        Site site;
        site.library.create("Exam week");
        site.library.create("Holiday");
        // Three kinds of event: one with an end, one without, and one that recurs. In iCalendar
        // the DTEND of an all-day event is the day after its last, so 15 to 20 February means the
        // 15th to the 19th.
        QVERIFY(write_file(site.dir() + "/holidays.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//School//EN\r\n"
                                                         "BEGIN:VEVENT\r\nUID:winter@school\r\n"
                                                         "DTSTART;VALUE=DATE:20270215\r\nDTEND;VALUE=DATE:20270220\r\n"
                                                         "SUMMARY:Winter break\r\nEND:VEVENT\r\n"
                                                         "BEGIN:VEVENT\r\nUID:staff@school\r\n"
                                                         "DTSTART;VALUE=DATE:20270506\r\nSUMMARY:Staff day\r\n"
                                                         "END:VEVENT\r\n"
                                                         "BEGIN:VEVENT\r\nUID:eve@school\r\n"
                                                         "DTSTART;VALUE=DATE:20261224\r\nRRULE:FREQ=YEARLY;COUNT=3\r\n"
                                                         "SUMMARY:Christmas Eve\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
        // The path the import gets when it asks for a file, so that no file chooser has to be
        // worked.
        site.shell.files.calendar_answers = {site.dir() + "/holidays.ics"};
        site.open();
        const auto& c = site.days();
        // The import takes its programme from this choice, so it has to be made before the click.
        c.programme->setCurrentIndex(c.programme->findText("Holiday"));
        c.import->click();

        QCOMPARE(window_texts(site.shell.messages), std::vector<std::string>{"3 exceptions imported for \"Holiday\"."});
        // An event without an end is one day. Christmas Eve recurs in 2026, 2027 and 2028, but
        // with today at 4 January 2027 only the one of 2027 lies in the year ahead.
        QCOMPARE(site.exceptions(), (QStringList{"2027-02-15..2027-02-19\tHoliday\tWinter break",
                                                 "2027-05-06..2027-05-06\tHoliday\tStaff day",
                                                 "2027-12-24..2027-12-24\tHoliday\tChristmas Eve"}));
        QCOMPARE(c.exceptions->rowCount(), 3);
        QCOMPARE(site.fill(date("2027-02-19")).rgb(), CalendarView::default_colour(2).rgb());
        // The day named by DTEND keeps the normal colour, which would catch a range drawn one day
        // too long.
        QCOMPARE(site.fill(date("2027-02-20")).rgb(), CalendarView::default_colour(0).rgb());
    }

    // Each refusal: one message, and not a byte changed in the program directory.
    void refusedOperationsChangeNothing_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("message"); // a part of the one message shown; empty: none shown
        QTest::newRow("new: a slash") << "new"
                                      << "Exams/2027"
                                      << "/";
        QTest::newRow("new: dot dot") << "new"
                                      << "../Exam week"
                                      << "..";
        QTest::newRow("new: 1000 characters") << "new" << QString(1000, QChar('x')) << "60";
        // The length of 9 is given because the text would otherwise end at the NUL after four
        // characters, and the row would try a plain "Exam" instead.
        QTest::newRow("new: a NUL") << "new" << QString::fromUtf16(u"Exam\0week", 9) << "";
        QTest::newRow("new: no name") << "new"
                                      << ""
                                      << "";
        // Names are compared without regard to case, and the message quotes the name as it exists,
        // not as it was typed. The rename row below relies on the same rule.
        QTest::newRow("new: the working schedule's name in capitals") << "new"
                                                                      << "NORMAL WEEK"
                                                                      << "\"Normal week\"";
        QTest::newRow("rename: onto another programme") << "rename"
                                                        << "holiday"
                                                        << "\"Holiday\"";
        // Deleting it would leave the calendar naming a programme that is gone, so the message has
        // to give the date that still uses it.
        QTest::newRow("delete: named by the calendar") << "delete"
                                                       << "Holiday"
                                                       << "2027-12-24";
        QTest::newRow("delete: the working schedule") << "delete"
                                                      << "Normal week"
                                                      << "";
        QTest::newRow("delete: answered Cancel") << "delete-cancel"
                                                 << "Exam week"
                                                 << "";
        QTest::newRow("switch: not a schedule") << "switch"
                                                << "garbage"
                                                << "can not open the file";
        QTest::newRow("switch: another password") << "switch"
                                                  << "password"
                                                  << "can not open the file";
        QTest::newRow("assign: the calendar has a bad line") << "assign-bad-calendar"
                                                             << ""
                                                             << "";
        QTest::newRow("import: an event without a date") << "import"
                                                         << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
                                                            "UID:no-date@school\r\nSUMMARY:Holiday\r\nEND:VEVENT\r\n"
                                                            "END:VCALENDAR\r\n"
                                                         << "no-date@school";
        QTest::newRow("import: Latin-1 text") << "import" << QString(300, QChar('\xe9')) << "";
        QTest::newRow("import: cancelled") << "import-cancel"
                                           << ""
                                           << "";
    }
    // Prepares the state for the operation, opens the dialog, takes a copy of the directory's
    // files, tries the operation and compares. The setup must be finished before the copy is
    // taken, or its own writing would count as a change.
    void refusedOperationsChangeNothing() {
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        QFETCH(QString, message);
        Site site;
        site.library.create("Exam week");
        site.library.create("Holiday");
        site.write_calendar("2027-12-24\tHoliday\tChristmas Eve\n");
        if (operation == "switch") {
            // Put among the programmes' files under a name of its own, so that the list offers it
            // like a real programme and the failure comes only on opening it.
            const std::string path = site.library.directory() + "/Broken.mdb";
            if (argument == "garbage")
                QVERIFY(write_file(path, QByteArray(8192, '\x5a')));
            else
                create_schedule_database(path, "1234");
        }
        if (operation == "assign-bad-calendar")
            site.write_calendar("2027-12-24\tHoliday\n2027-02-30\tExam week\n");
        if (operation == "import") {
            // Latin-1, so that the accented case is not UTF-8 (the others are plain ASCII).
            QVERIFY(write_file(site.dir() + "/holidays.ics", argument.toLatin1()));
            site.shell.files.calendar_answers = {site.dir() + "/holidays.ics"};
        }
        site.open(operation == "import" || operation.startsWith("assign") ? CalendarDialog::Page::Calendar
                                                                          : CalendarDialog::Page::Programmes);
        const auto& p = site.programmes();
        const auto& c = site.days();
        const auto files = site.files();
        const QString title = site.title();
        // Messages from opening the dialog are dropped, so that the count below is of the
        // operation's own.
        site.shell.messages.clear();

        if (operation == "new") {
            p.name->setText(argument);
            p.create->click();
        } else if (operation == "rename") {
            site.dialog->programmes_page().select_name("Exam week");
            p.name->setText(argument);
            p.rename->click();
        } else if (operation.startsWith("delete")) {
            site.dialog->programmes_page().select_name(argument.toStdString());
            // The answer to the question before deleting: yes for "delete", which must then be
            // refused for its own reason, and no for "delete-cancel".
            site.shell.messages.queue_answers({operation == "delete"});
            if (operation == "delete") {
                p.remove->click();
            } else {
                // Del in the list asks as DELETE does.
                QVERIFY(site.press_delete(p.list));
                QCOMPARE(window_texts(site.shell.messages),
                         std::vector<std::string>{"Are you sure you want to delete the programme \"Exam week\"?"});
            }
        } else if (operation == "switch") {
            site.dialog->programmes_page().select_name("Broken");
            // Makes sure the broken file is listed and selected. Otherwise the click on edit would
            // act on something else and prove nothing.
            QCOMPARE(site.dialog->programmes_page().selected_name(), std::string("Broken"));
            p.edit->click();
        } else if (operation == "assign-bad-calendar") {
            QVERIFY(!c.assign->isEnabled());
            QVERIFY(!c.normal->isEnabled());
            // Asked relative to the dialog, which need not be on the screen itself for the answer
            // to be right.
            QVERIFY(c.problems->isVisibleTo(site.dialog.get()));
            QVERIFY2(c.problems->text().contains("line 2"), qPrintable(c.problems->text()));
            // Enter in the days is a second way to assign that does not pass through the disabled
            // button, so it has to be held back separately.
            c.view->select(date("2027-03-01"), date("2027-03-05"));
            QTest::keyClick(c.view, Qt::Key_Return);
            c.normal->click();
        } else {
            c.programme->setCurrentIndex(c.programme->findText("Holiday"));
            c.import->click();
            // The file was asked for once, also when the choice was cancelled; without this a
            // button that does nothing would pass as a cancelled import.
            QCOMPARE(site.shell.files.calendar_choices, 1);
        }

        const auto shown = window_entries(site.shell.messages);
        // Questions are left out, since a confirmation asked on the way is not the refusal itself.
        std::vector<std::string> told;
        for (const auto& e : shown)
            if (!e.question)
                told.push_back(e.text);
        // Cancelling is the user's own decision, and the bad calendar is already reported on the
        // page, so these operations show no message.
        const bool silent = operation.endsWith("cancel") || operation.startsWith("assign");
        QCOMPARE(told.size(), silent ? std::size_t{0} : std::size_t{1});
        // Reading front() needs a message in the list. The count above ends the test if one is
        // missing, but a silent row must leave its message column empty.
        if (!message.isEmpty())
            QVERIFY2(QString::fromStdString(told.front()).contains(message), told.front().c_str());
        QVERIFY(site.files() == files);
        QCOMPARE(site.edited_path(), site.shell.db.path());
        // Matters above all for the switch rows: a schedule that can not be opened must leave the
        // window connected to the one it had, under the same title.
        QVERIFY(site.shell.window->database().connected());
        QCOMPARE(site.title(), title);
        // The bad calendar differs from the one written at first, so for it the comparison of
        // files above has to do.
        if (operation != "assign-bad-calendar")
            QCOMPARE(site.exceptions(), QStringList{"2027-12-24..2027-12-24\tHoliday\tChristmas Eve"});
    }

    // CALENDAR… under MODIFY, its shortcut and the context menu's entries open the dialog on their
    // page, with the keyboard in it.
    void theWindowsCommandsOpenTheDialog_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("page");
        QTest::newRow("the button") << "button" << 0;
        QTest::newRow("Ctrl+L") << "Ctrl+L" << 0;
        QTest::newRow("Ctrl+Shift+L") << "Ctrl+Shift+L" << 1;
        QTest::newRow("the context menu's PROGRAMMES…") << "menu" << 1;
    }
    // Opens the dialog from the window in four ways and notes the page, the caption and the focus
    // while it is open.
    void theWindowsCommandsOpenTheDialog() {
        QFETCH(QString, how);
        QFETCH(int, page);
        Site site;
        site.shell.window->show();
        // Shortcuts go to the active window, so the key sequences below would be lost before this.
        QVERIFY(QTest::qWaitForWindowActive(site.shell.window.get()));
        ProgrammeCommands& commands = site.shell.window->programmes();
        QVERIFY(site.shell.window->actions().contains(commands.calendar_action()));
        QVERIFY(site.shell.window->actions().contains(commands.programmes_action()));
        QVERIFY(commands.calendar_action()->toolTip().contains("Ctrl+L"));
        QCOMPARE(site.shell.control<QPushButton>(ctl::kCalendar)->toolTip(), commands.calendar_action()->toolTip());

        // Starting values that no row expects, so a dialog that did not open fails the comparisons
        // below.
        int shown_page = -1;
        QString caption;
        bool keyboard_inside = false;
        // Queued before the command, which does not return until the modal dialog is closed; the
        // timer fires in the dialog's own event loop. Results are stored and compared later, as a
        // failed check in here would return before Escape and leave the dialog open.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CalendarDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            caption = dialog->windowTitle();
            auto* tabs = dialog->findChild<QTabWidget*>();
            shown_page = tabs->currentIndex();
            QWidget* focused = page == 0 ? static_cast<QWidget*>(dialog->calendar_page().controls().view)
                                         : dialog->programmes_page().controls().list;
            // The widget the keyboard goes to as the dialog is active.
            keyboard_inside = dialog->focusWidget() == focused;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // The remaining rows use their text as the key sequence itself, so a new shortcut needs
        // only a new row.
        if (how == "button")
            site.shell.control<QPushButton>(ctl::kCalendar)->click();
        else if (how == "menu")
            commands.programmes_action()->trigger();
        else
            QTest::keySequence(site.shell.window.get(), QKeySequence(how));
        QCOMPARE(caption, QStringLiteral("CALENDAR AND PROGRAMMES"));
        QCOMPARE(shown_page, page);
        QVERIFY(keyboard_inside);
        // Escape must have ended the dialog, so that no modal window of it is left for the next
        // row.
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == site.shell.window.get());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestCalendarDialog)
#include "test_calendar_dialog.moc"
