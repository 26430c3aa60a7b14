// The main window's start-up and its ends when the configuration fails, its controls and their
// layout, the About box, the port list and the upload button's tooltip.

#include "MainWindowShell.h"

#include <sys/stat.h>

// Starts the main window, often after removing, blocking or damaging a file it needs, and checks
// what start-up logged, said and left behind. Failures fall into two kinds: a configuration file
// that fails ends the program with -1, while a database that fails is reported and start-up goes
// on without it. Most tests own their Shell, but the layout and label tests share one through
// inspected() and must leave it unchanged, or their result would depend on the order of the rows.
// Faults have to be set up before init() or exec(), since these run the start-up.
class TestMainWindowStartup : public QObject {
    Q_OBJECT

    QString m_saved_cwd;
    std::unique_ptr<Shell> m_inspected; // one started window, only looked at

    // Starts the shared window on the first call and hands out the same one afterwards, so that
    // each row of controls() does not pay for a start of its own. The result of init() is not
    // checked here.
    Shell& inspected() {
        if (!m_inspected) {
            m_inspected = std::make_unique<Shell>();
            m_inspected->init();
        }
        return *m_inspected;
    }

private Q_SLOTS:
    void init() { m_saved_cwd = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_saved_cwd); }
    // Runs once after the last test, while the QApplication that widgets need still exists.
    void cleanupTestCase() { m_inspected.reset(); }

    void startupRunsItsStepsInOrder() {
        Shell s;
        QCOMPARE(s.init(), std::nullopt);
        QCOMPARE(s.take_steps(), kStartupSteps);
        // The pacer records the pauses asked of it: start-up makes exactly one, of 500.
        QCOMPARE(s.pacer.pauses(), std::vector<int>{500});
        QVERIFY(window_entries(s.messages).empty());
        QCOMPARE(s.window->windowTitle(), QStringLiteral("VESTOMARK"));
        QVERIFY(s.window->database().connected());
        // The window, its program directory field and database_path.ini have to agree on where the
        // database is. The file holds the bare path, without a line end.
        QCOMPARE(s.window->database_path(), s.db.path());
        QCOMPARE(s.window->program_directory_field(), s.db.dir());
        QCOMPARE(file_bytes(s.db.dir() + "/database_path.ini"), QByteArray::fromStdString(s.db.path()));
        // UPLOAD waits for the controller.
        QVERIFY(!s.control(ctl::kUpload)->isEnabled());
    }

    // The program's own file whose zones break the zone rules is refused as OPEN refuses a file:
    // start-up goes on without a database, so no task can be stored with a bit the zones hide.
    void startupRefusesZonesThatSendWhileClosed() {
        Shell s;
        // The damage is done before init(), so start-up itself meets the bad zones.
        damage(s.db.path(), kZoneClosedOnABit);
        const QByteArray before = file_bytes(s.db.path());
        QCOMPARE(s.init(), std::nullopt);
        const std::vector<std::string> texts = window_texts(s.messages);
        QVERIFY(!texts.empty());
        // Only the first text is fixed; the test leaves room for others after it.
        QCOMPARE(texts.front(), std::string("can not open the file"));
        QVERIFY(!s.window->database().connected());
        // Tries to store a task all the same: a zone is picked and ADD clicked, and the file must
        // stay equal byte for byte.
        s.control<QAbstractButton>(ctl::kFirstZone + 4)->click();
        s.control<QPushButton>(ctl::kAdd)->click();
        QCOMPARE(file_bytes(s.db.path()), before);
    }

    // Each weekday button's tooltip tells, when it is about to show, whether the day differs from
    // what the chosen port's device last received.
    void weekdayTooltipsTellWhatChanged() {
        Shell s;
        QCOMPARE(s.init(), std::nullopt);
        // Sends the event Qt sends when a tooltip is about to show, and then reads the text, so
        // the window has its chance to bring it up to date first. The argument counts from Monday
        // as 0.
        const auto tip = [&](int day) {
            auto* button = s.control<QPushButton>(ctl::kMonday + day);
            QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &event);
            return button->toolTip().toStdString();
        };
        // Nothing has been recorded as uploaded yet, so there is nothing to compare the day with.
        QCOMPARE(tip(0), std::string("never uploaded to this device"));

        // The record numbers days from 1, the buttons from 0: day 1 is kMonday + 0 and day 2 is
        // kMonday + 1. Day 1 gets its present digest and so counts as unchanged; day 2 gets one
        // that differs from its own and so counts as changed.
        const UploadEntry upload =
            record_upload(s, {{1, *day_digest_now(s.window->database(), 1)}, {2, std::string(64, '0')}});
        QCOMPARE(tip(0), std::string("unchanged"));
        // Friday is not in the record, so an upload of other days must not count for it. This text
        // and the next are read without an event of their own, so they must already be up to date.
        QCOMPARE(s.control(ctl::kMonday + 4)->toolTip(), QString("never uploaded to this device"));
        QCOMPARE(s.control(ctl::kMonday + 1)->toolTip().toStdString(),
                 "changed since the upload of " + shown_time(upload.started) + " to " + upload.device);
    }

    void titleKeepsItsLineEnd() {
        // The title reaches the window exactly as given; trimming the line end while reading it
        // would break this test.
        Shell s("Studio B\r\n");
        QCOMPARE(s.init(), std::nullopt);
        QCOMPARE(s.window->windowTitle(), QStringLiteral("Studio B\r\n"));
    }

    void startupFatalPaths_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // The step in which start-up has to stop, compared with the last one logged.
        QTest::addColumn<QString>("last_step");
        QTest::newRow("no config.ini") << "no title"
                                       << "Can not Open the Configuration File!"
                                       << "read_window_title";
        QTest::newRow("database_path.ini cannot be created") << "settings blocked"
                                                             << "Failed to initialize the database information file!"
                                                             << "connect_database";
        QTest::newRow("started from another directory") << "other cwd"
                                                        << "Open the database settings file failed!"
                                                        << "check_database_settings";
    }
    void startupFatalPaths() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, last_step);
        Shell s;
        QTemporaryDir elsewhere;
        if (fault == "no title")
            QVERIFY(QFile::remove(QString::fromStdString(s.db.dir() + "/config.ini")));
        else if (fault == "settings blocked")
            QVERIFY(QDir(QString::fromStdString(s.db.dir())).mkdir("database_path.ini"));
        else {
            // A config.ini in the new directory lets the title be read, so start-up gets past that
            // step and fails only when it looks for the database settings.
            write_file(elsewhere.path().toStdString() + "/config.ini", "VESTOMARK");
            QDir::setCurrent(elsewhere.path());
        }
        QCOMPARE(s.init(), -1);
        verify_single_message(s.messages, message.toStdString());
        // Nothing after the failing step ran.
        QCOMPARE(QString::fromStdString(s.steps.back()), last_step);
    }

    void execReturnsTheCodeOfAFailedStart() {
        // init() is not called here: exec() has to run the start-up itself and pass on its code.
        Shell s;
        QVERIFY(QFile::remove(QString::fromStdString(s.db.dir() + "/config.ini")));
        // No modal loop runs: exec() returns at once.
        QCOMPARE(s.window->exec(), -1);
        QCOMPARE(s.window->exit_code(), -1);
        verify_single_message(s.messages, "Can not Open the Configuration File!");
        QVERIFY(!s.window->isVisible());
    }

    // A configuration problem met while the window runs: the message once, the main link stopped,
    // and exec() returns the code. Whatever the command would have done after it does not happen.
    void configurationProblemWhileRunningEndsTheProgram_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("OPEN of its own file")
            << "open"
            << "Open operation failed! Reasons for your choice of database file path is invalid, please choose other "
               "paths of the database file!";
        QTest::newRow("COPY without a database") << "copy"
                                                 << "Unusual configuration database information!";
        QTest::newRow("UPLOAD without a database") << "upload"
                                                   << "Database configuration information exception!";
    }
    void configurationProblemWhileRunningEndsTheProgram() {
        QFETCH(QString, command);
        QFETCH(QString, message);
        Shell s;
        QVERIFY(!s.init());
        // Only OPEN asks for a file; the other two commands leave this answer unused.
        s.files.answers = {s.db.path()};
        // The dialogs are handed a workspace that holds no schedule.
        if (command != "open")
            s.schedule.close();
        // Picks the button for the row: "open" gives kOpen, "copy" gives kCopy and the remaining
        // "upload" gives kUpload.
        const int id = command == "open" ? ctl::kOpen : command == "copy" ? ctl::kCopy : ctl::kUpload;
        // UPLOAD waits for the controller, which these tests do not run.
        s.control(ctl::kUpload)->setEnabled(true);
        s.take_steps();
        // exec() blocks until the window ends, so the click is queued first and happens once its
        // event loop runs.
        QTimer::singleShot(0, [&] { s.control<QPushButton>(id)->click(); });
        QCOMPARE(s.window->exec(), -1);
        QCOMPARE(s.window->exit_code(), -1);
        verify_single_message(s.messages, message.toStdString());
        QVERIFY(!s.window->isVisible());
        // Ending this way must also stop the thread or loop that reads the main link, not just
        // close the window.
        QVERIFY(!s.window->main_link().link().reader_running());
        // The commands log different steps, so only two are ruled out: "load_task_list", which
        // would mean the command carried on, and "done", which belongs to the ordinary end.
        const Steps steps = s.take_steps();
        QVERIFY(std::find(steps.begin(), steps.end(), "load_task_list") == steps.end());
        QVERIFY(std::find(steps.begin(), steps.end(), "done") == steps.end());
    }

    // A schedule that cannot be opened is told once, naming the file and the cause; the loads
    // that follow say nothing more, and start-up goes on with the window empty.
    void startupGoesOnWhenTheDatabaseFails_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        // Every kind except the missing file is told with this one cause, whatever stands in the
        // database's place.
        const QString other = "not a schedule file (or another password)";
        QTest::newRow("missing") << "missing"
                                 << "no such file or folder";
        QTest::newRow("zeroed") << "zeroed" << other;
        QTest::newRow("another kind") << "garbage" << other;
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
        // open would hang the start-up.
        QTest::newRow("FIFO") << "fifo" << other;
        QTest::newRow("directory") << "directory" << other;
    }
    void startupGoesOnWhenTheDatabaseFails() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        Shell s;
        const QString path = QString::fromStdString(s.db.path());
        // Each row begins with the file gone. "missing" matches none of the branches below and
        // stays that way.
        QVERIFY(QFile::remove(path));
        if (kind == "zeroed" || kind == "garbage")
            QVERIFY(write_file(s.db.path(), QByteArray(2048, kind == "zeroed" ? '\0' : 'z')));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(s.db.path().c_str(), 0600), 0);
        else if (kind == "directory")
            QVERIFY(QDir().mkdir(path));
        QCOMPARE(s.init(), std::nullopt);
        // The steps are the same as in a good start: the loads still run, without a database.
        QCOMPARE(s.take_steps(), kStartupSteps);
        // The text is built from the path and the cause, and a second message from one of the
        // later loads would fail this check.
        verify_single_message(s.messages,
                              "Database Initialization Error!\n\n" + s.db.path() + ": " + cause.toStdString() + ".");
        QVERIFY(!s.window->database().connected());
    }

    void placement() {
        // The window leaves 50 of the width and 200 of the height free: 1024 - 50 = 974 and 768 -
        // 200 = 568.
        QCOMPARE(CVESTOMARKDlg::window_geometry_for(QSize(1024, 768)), QRect(0, 0, 974, 568));
        Shell s;
        s.init();
        // The available geometry leaves out panels and task bars, so the expected size follows the
        // screen the test runs on.
        const QSize display = s.window->screen()->availableGeometry().size();
        QCOMPARE(s.window->pos(), QPoint(0, 0));
        QCOMPARE(s.window->size(), display - QSize(50, 200));
    }

    void controls_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QRect>("units");
        // Adds one row named after id and text, for example "1001 &UPLOAD". The rectangle is x, y,
        // width and height in dialog units, not pixels; controls() converts it.
        auto row = [](int id, const char* kind, const QString& text, bool shown, QRect units) {
            QTest::addRow("%d %s", id, qPrintable(text)) << id << kind << text << shown << units;
        };
        row(1001, "QPushButton", "&UPLOAD", true, {38, 12, 49, 19});
        row(1006, "QPushButton", "&OPEN", true, {102, 12, 49, 19});
        row(1074, "QPushButton", "&SAVE", true, {166, 12, 49, 19});
        row(1002, "QPushButton", "&COPY", true, {230, 12, 49, 19});
        const char* days[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
        // The weekday buttons stand 64 units apart: MONDAY at 294, SUNDAY at 294 + 64 * 6 = 678.
        for (int k = 0; k < 7; ++k)
            row(1055 + k, "QPushButton", days[k], true, {294 + 64 * k, 12, 49, 19});
        row(1000, "QComboBox", "", true, {112, 39, 45, 59});
        row(1046, "QTimeEdit", "", true, {112, 59, 45, 15});
        row(1047, "QTimeEdit", "", true, {113, 81, 45, 15});
        row(1037, "QTimeEdit", "", true, {210, 59, 94, 12});
        row(1039, "QComboBox", "", true, {210, 81, 94, 67});
        row(1040, "QComboBox", "", true, {381, 59, 68, 72});
        row(1041, "QComboBox", "", true, {381, 81, 68, 70});
        row(1062, "QPlainTextEdit", "", true, {497, 59, 237, 39});
        row(1010, "QTableWidget", "", true, {44, 123, 261, 178});
        // Two lines of ten zone buttons, 1 to 10 above 11 to 20. Each is 40 wide and 40 from the
        // last, so they touch; the tenth begins at 329 + 40 * 9 = 689.
        for (int k = 0; k < 10; ++k) {
            row(1011 + k, "QAbstractButton", QString::number(1 + k), true, {329 + 40 * k, 156, 40, 19});
            row(1021 + k, "QAbstractButton", QString::number(11 + k), true, {329 + 40 * k, 190, 40, 19});
        }
        // Zones 21 to 24 exist but are hidden. Their places do not follow their numbers: 22 is
        // leftmost at 329, and 21 comes next at 369.
        row(1031, "QAbstractButton", "21", false, {369, 227, 40, 19});
        row(1032, "QAbstractButton", "22", false, {329, 227, 40, 19});
        row(1033, "QAbstractButton", "23", false, {409, 227, 40, 19});
        row(1034, "QAbstractButton", "24", false, {449, 227, 40, 19});
        row(1042, "QPushButton", "&ADD", true, {339, 285, 50, 23});
        row(1044, "QPushButton", "&DELETE", true, {431, 285, 50, 23});
        row(1043, "QPushButton", "&MODIFY", true, {513, 285, 50, 23});
        row(1004, "QPushButton", "DISCONNECT", true, {669, 285, 50, 23});
        row(1081, "QPushButton", "CALENDAR…", true, {513, 314, 50, 16});
        // The hidden controls from here on have an empty text, which controls() takes as "not
        // checked" for buttons.
        row(1, "QPushButton", "", false, {403, 335, 50, 6});
        row(2, "QPushButton", "", false, {571, 327, 50, 14});
        row(1003, "QPushButton", "", false, {341, 335, 51, 6});
        row(1045, "QComboBox", "", false, {253, 329, 61, 60});
        row(1075, "QLineEdit", "", false, {483, 329, 78, 12});
    }
    void controls() {
        QFETCH(int, id);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QFETCH(QRect, units);
        Shell& s = inspected();
        QWidget* w = s.window->control(id);
        QVERIFY(w);
        // inherits() also accepts derived classes, so a row may name a base class, as the zone
        // rows do with QAbstractButton.
        QVERIFY(w->inherits(kind.toLatin1()));
        // isHidden() tells whether the control itself is hidden, so it works even when the window
        // is not on screen, where isVisible() would be false for all of them.
        QCOMPARE(w->isHidden(), !shown);
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !text.isEmpty())
            QCOMPARE(b->text(), text);
        // Dialog units depend on the font, so the pixels are worked out from the window's own font
        // and not written down as fixed numbers.
        const QRect px = DialogUnits(s.window->font()).rect(units.x(), units.y(), units.width(), units.height());
        // Both heights are set to 0 to leave them out of the comparison; place and width still
        // have to match.
        if (kind == "QComboBox") // closed, a drop-down list shows one line of its layout height
            QCOMPARE(QRect(w->x(), w->y(), w->width(), 0), QRect(px.x(), px.y(), px.width(), 0));
        else
            QCOMPARE(w->geometry(), px);
    }

    void labelsAndGroups() {
        Shell& s = inspected();
        // Sets drop duplicates and order, so all the empty labels count as the single "" expected
        // below.
        std::set<QString> labels, groups;
        // The window's own controls, not those of the dialogs it owns.
        for (auto* l : s.window->findChildren<QLabel*>())
            if (!l->isHidden() && l->window() == s.window.get())
                labels.insert(l->text());
        for (auto* g : s.window->findChildren<QGroupBox*>())
            if (g->window() == s.window.get())
                groups.insert(g->title());
        // The empty ones are the status line and the weekday marks, which say nothing until there is something to say.
        QCOMPARE(labels, (std::set<QString>{"SERIAS PORT:", "POWER-ON TIME:", "POWER-OFF TIME:", "TIME", "MEDIA",
                                            "MODE", "MUSIC NAME", "REMARK:", ""}));
        QCOMPARE(groups, (std::set<QString>{"TASK LIST", "AREA"}));
    }

    void taskListPickersAndDays() {
        Shell s;
        s.init();
        auto* list = s.control<QTableWidget>(ctl::kTaskList);
        const std::pair<const char*, int> columns[] = {{"ID", 30},    {"TIME", 70},    {"MEDIA", 50}, {"MODE", 80},
                                                       {"TRACK", 39}, {"REMARK", 100}, {"ZONES", 60}};
        QCOMPARE(list->columnCount(), 7);
        // Header text and width are checked by position, so swapping two columns fails as well.
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(list->horizontalHeaderItem(c)->text(), QString(columns[c].first));
            QCOMPARE(list->columnWidth(c), columns[c].second);
        }
        QVERIFY(list->showGrid());
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(list->horizontalHeader()->sectionsMovable());
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);

        QCOMPARE(s.control<QTimeEdit>(ctl::kPowerOn)->displayFormat(), QStringLiteral("HH:mm"));
        QCOMPARE(s.control<QTimeEdit>(ctl::kPowerOff)->displayFormat(), QStringLiteral("HH:mm"));
        QCOMPARE(s.control<QTimeEdit>(ctl::kTaskTime)->displayFormat(), QStringLiteral("HH:mm:ss"));
        // None of the three pickers takes the present time; each starts at midnight.
        for (int id : {ctl::kPowerOn, ctl::kPowerOff, ctl::kTaskTime})
            QCOMPARE(s.control<QTimeEdit>(id)->time(), QTime(0, 0, 0));

        // The weekday buttons behave as one radio group.
        s.control<QPushButton>(ctl::kMonday + 2)->click();
        // The second click has to release the first button: of Wednesday (2) and Saturday (5),
        // only 5 stays checked.
        s.control<QPushButton>(ctl::kMonday + 5)->click();
        for (int k = 0; k < 7; ++k)
            QCOMPARE(s.control<QPushButton>(ctl::kMonday + k)->isChecked(), k == 5);
    }

    void aboutBoxFromF1() {
        Shell s;
        QVERIFY(!s.init());
        QCOMPARE(s.window->contextMenuPolicy(), Qt::ActionsContextMenu);
        // The about command comes first in the context menu; the editing commands follow it.
        const auto actions = s.window->actions();
        QVERIFY(!actions.isEmpty());
        QCOMPARE(actions[0]->text(), QStringLiteral("关于 VESTOMARK(&A)..."));

        s.window->show();
        // Waits until the window is active, not just visible, because F1 works as a shortcut and
        // shortcuts need an active window.
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        QString caption;
        QStringList texts;
        // Queued before the key is pressed, since keyClick() does not return while the modal box
        // is open. The texts are gathered inside the box's event loop and compared after it has
        // closed.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            if (!about)
                return;
            caption = about->windowTitle();
            for (auto* l : about->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    texts << l->text();
            // Without the expected button the box is rejected, so a wrong caption makes no endless
            // wait.
            if (auto* ok = about->findChild<QPushButton*>(); ok && ok->text() == QStringLiteral("确定"))
                ok->click();
            else
                about->reject();
        });
        QTest::keyClick(s.window.get(), Qt::Key_F1);
        QCOMPARE(caption, QStringLiteral("关于 VESTOMARK"));
        QVERIFY(texts.contains(QStringLiteral("VESTOMARK 1.0 版")));
        QCOMPARE(texts.size(), 2);
        QVERIFY(s.window->isVisible());
    }

    // The port list: COM1..COM5 as ever, then the devices found that no COM name maps, by their
    // description; opening the list looks again; choosing a device works as choosing a COM name.
    void portListOffersFoundDevices() {
        // Empty plain files serve as the devices; the enumerator is a fake and reports whatever
        // records it was given.
        QTemporaryDir scratch;
        const std::string usb0 = scratch.path().toStdString() + "/ttyUSB0";
        const std::string usb1 = scratch.path().toStdString() + "/ttyUSB1";
        write_file(usb0, "");
        write_file(usb1, "");
        // The test keeps a share in the enumerator, so it can change the devices found after the
        // window has started.
        auto found = std::make_shared<FakeEnumerator>(std::vector<PortRecord>{{usb0, "FTDI", "FT232R USB UART", "A5"}});
        Shell s("VESTOMARK", found);
        QVERIFY(!s.init());
        auto* ports = s.control<QComboBox>(ctl::kPortList);
        const auto texts = [ports] {
            QStringList t;
            for (int i = 0; i < ports->count(); ++i)
                t << ports->itemText(i);
            return t;
        };
        const QStringList com{"COM1", "COM2", "COM3", "COM4", "COM5"};
        // The five COM names take indexes 0 to 4, so the first device found is item 5. Its text is
        // built from the record's maker, product and serial number, while the path goes into the
        // tooltip.
        QCOMPARE(texts(), com + QStringList{"FTDI FT232R USB UART (serial A5)"});
        QCOMPARE(ports->currentIndex(), 0);
        QCOMPARE(ports->itemData(5, Qt::ToolTipRole).toString(), QString::fromStdString(usb0));

        // The second device has no serial number, so its text ends after "CH340" with no brackets.
        found->set({{usb0, "FTDI", "FT232R USB UART", "A5"}, {usb1, "QinHeng", "CH340", ""}});
        QCOMPARE(ports->count(), 6); // not before the list opens
        ports->showPopup();
        QCOMPARE(texts(), com + QStringList({"FTDI FT232R USB UART (serial A5)", "QinHeng CH340"}));
        ports->hidePopup();

        s.messages.clear();
        // Answers the question about opening the port with OK before it is asked.
        s.messages.queue_answers({true});
        ports->setCurrentIndex(6);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the test emits it itself. Index 6 is the second device found: five COM names, then usb0
        // at 5.
        Q_EMIT ports->activated(6);
        // The question and the confirmed port use the device's path, not the description shown in
        // the list.
        QCOMPARE(s.messages.entries().front().text, "Are you sure you want to open the serias port:\"" + usb1 + "\"?");
        QCOMPARE(s.window->main_link().confirmed_port_name(), usb1);
        QCOMPARE(ports->currentIndex(), 6);
    }

    void startPortFromSettings_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not set") << QByteArray() << 0 << "COM1";
        QTest::newRow("COM2") << QByteArray("start=COM2\n") << 1 << "COM2";
        // This path is neither a COM name nor a device found, so it gets an item of its own behind
        // the five COM names, at index 5, with the path as its text.
        QTest::newRow("a device path") << QByteArray("start=/dev/ttyUSB9\n") << 5 << "/dev/ttyUSB9";
    }
    void startPortFromSettings() {
        QFETCH(QByteArray, start);
        QFETCH(int, index);
        QFETCH(QString, shown);
        // The enumerator is given no devices, so the index checked depends on the start setting
        // alone.
        Shell s("VESTOMARK", std::make_shared<FakeEnumerator>(), start);
        QVERIFY(!s.init());
        auto* ports = s.control<QComboBox>(ctl::kPortList);
        QCOMPARE(ports->currentIndex(), index);
        QCOMPARE(ports->currentText(), shown);
        // The list and the link have to agree: showing the port without handing it to the link
        // would leave the program on another one.
        QCOMPARE(s.window->main_link().link().port_name(), shown.toStdString());
    }

    // UPLOAD says what the controller does, and says it again as that changes, untouched.
    void uploadTooltipTellsTheControllerState() {
        Shell s("VESTOMARK", std::make_shared<FakeEnumerator>());
        QVERIFY(!s.init());
        auto* upload = s.control<QPushButton>(ctl::kUpload);
        // COM1 leads here to a file in the program directory that cannot be opened, so the outcome
        // does not depend on the serial ports of the machine.
        const QString expected =
            QString("COM1 (%1/no-port-1) cannot be opened: no controller can answer there.").arg(s.db.dir().c_str());
        // The state arrives while events are handled, so this keeps the event loop running and
        // compares again until the text matches or the time is up.
        QTRY_COMPARE(upload->toolTip(), expected);
        // Screen readers get the same text as the tooltip, so both have to be updated together.
        QCOMPARE(upload->accessibleDescription(), expected);
    }
};

QTEST_MAIN(TestMainWindowStartup)
#include "test_main_window_startup.moc"
