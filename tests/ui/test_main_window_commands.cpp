// The main window's commands: OPEN and SAVE of schedule files, UPLOAD and COPY, and the ways out.

#include "MainWindowShell.h"

// Drives a real main window through its commands, one fresh Shell per test, with the file choices
// and the answers to questions set beforehand. The outcome is checked from several sides: the
// steps logged, the messages recorded, the tasks in the database and the bytes or permissions of
// files on disk. Most tests start the window with init(), where an empty result means start-up may
// go on, and then call take_steps() so that the log holds just what the command adds. The current
// directory is saved before each test and put back after it.
class TestMainWindowCommands : public QObject {
    Q_OBJECT

    QString m_saved_cwd;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, and cleanup() afterwards
    // even when a check failed, so a changed current directory does not reach the next test.
    void init() { m_saved_cwd = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    // ---- OPEN ----

    void openReloadsFromTheChosenFile() {
        // Two databases, each with one differently marked task, show which file a later read comes
        // from: "before" has to vanish and "chosen" has to appear.
        Shell s;
        QVERIFY(!s.init());
        add_marked_task(s.window->database(), "before");
        TestDb chosen;
        add_marked_task(chosen.path(), "chosen");
        s.files.answers = {chosen.path()};
        s.take_steps();
        s.control<QPushButton>(ctl::kOpen)->click();

        QCOMPARE(s.files.modes, std::vector<FileChooser::Mode>{FileChooser::Mode::Open});
        QVERIFY(window_entries(s.messages).empty());
        // A successful OPEN logs its own name and then the whole reload sequence; a refused or
        // cancelled one stops after "on_open".
        Steps expected = {"on_open"};
        expected.insert(expected.end(), kReloadSteps.begin(), kReloadSteps.end());
        QCOMPARE(s.take_steps(), expected);
        QCOMPARE(task_remarks(s.window->database()), std::vector<std::string>{"chosen"});
        // Reading by path as well as through the live connection shows that OPEN brings the chosen
        // content into the window's own file. It does not move over to the chosen path, which is
        // why database_path.ini still names the old one below.
        QCOMPARE(task_remarks(s.db.path()), std::vector<std::string>{"chosen"});
        // The reload fills the list a second time, and the columns must not be added again.
        QCOMPARE(s.control<QTableWidget>(ctl::kTaskList)->columnCount(), 7);
        QCOMPARE(file_bytes(s.db.dir() + "/database_path.ini"), QByteArray::fromStdString(s.db.path()));
    }

    void openRefusesABadFile_data() {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("another password") << "password";
        QTest::newRow("a zone that sends while closed") << "zones";
    }
    void openRefusesABadFile() {
        QFETCH(QString, chosen);
        Shell s;
        QVERIFY(!s.init());
        add_marked_task(s.window->database(), "current");
        QTemporaryDir elsewhere;
        const std::string path = elsewhere.path().toStdString() + "/chosen.mdb";
        if (chosen == "garbage")
            QVERIFY(write_file(path, QByteArray(8192, '\x5a')));
        else if (chosen == "password")
            create_schedule_database(path, "1234");
        else {
            // The password is right here, so the damaged zones are the sole reason for the
            // refusal.
            create_schedule_database(path, kTestPassword);
            damage(path, kZoneClosedOnABit);
        }
        // Taken after the task was added, so equal bytes later mean that the refusal came before
        // anything was written to the current file.
        const QByteArray before = file_bytes(s.db.path());
        s.files.answers = {path};
        s.take_steps();
        s.control<QPushButton>(ctl::kOpen)->click();

        verify_single_message(s.messages, "can not open the file");
        QCOMPARE(file_bytes(s.db.path()), before);
        // No reload step follows: the window keeps its connection and its task.
        QCOMPARE(s.take_steps(), Steps{"on_open"});
        QCOMPARE(task_remarks(s.window->database()), std::vector<std::string>{"current"});
    }

    void openOfItsOwnFileEndsProgram_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("its path") << "text";
        QTest::newRow("a symbolic link to it") << "symlink";
    }
    void openOfItsOwnFileEndsProgram() {
        QFETCH(QString, spelling);
        Shell s;
        QVERIFY(!s.init());
        QTemporaryDir elsewhere;
        std::string chosen = s.db.path();
        if (spelling == "symlink") {
            // The link has another directory and another name, so comparing the two paths as text
            // would not find that both lead to the same file.
            chosen = elsewhere.path().toStdString() + "/mine.mdb";
            fs::create_symlink(s.db.path(), chosen);
        }
        const QByteArray before = file_bytes(s.db.path());
        s.files.answers = {chosen};
        s.window->on_open();
        // Unlike a bad file, which is refused while the window goes on, this choice ends the
        // program with code -1.
        QCOMPARE(s.window->exit_code(), -1);
        QCOMPARE(s.window->result(), -1);
        verify_single_message(s.messages, "Open operation failed! Reasons for your choice of database file path is "
                                          "invalid, please choose other paths of the database file!");
        QCOMPARE(file_bytes(s.db.path()), before);
    }

    void openCancelledChangesNothing() {
        // No answer is given to the file chooser, which counts as a cancelled choice.
        Shell s;
        QVERIFY(!s.init());
        s.take_steps();
        s.window->on_open();
        QCOMPARE(s.take_steps(), Steps{"on_open"});
        QVERIFY(window_entries(s.messages).empty());
        QVERIFY(s.window->database().connected());
    }

    void openThatCannotReplaceTheFileReportsAndStays() {
        Shell s;
        // The database's name is taken by a folder: the copy cannot land and nothing reconnects.
        QVERIFY(QFile::remove(QString::fromStdString(s.db.path())));
        QVERIFY(QDir(QString::fromStdString(s.db.dir())).mkdir("VureVevuDAR.mdb"));
        // A folder in the database's place does not end start-up: init() still returns empty, and
        // the window runs without a database.
        QVERIFY(!s.init());
        // Drops what start-up said about the missing database, so that the texts below come from
        // OPEN alone.
        s.messages.clear();
        // The chosen file is a good one; what fails is the place it has to go to.
        TestDb chosen;
        s.files.answers = {chosen.path()};
        s.window->on_open();
        const auto texts = window_texts(s.messages);
        // The order counts: the failed open is told first, then the database that still cannot be
        // initialized.
        QCOMPARE(texts,
                 (std::vector<std::string>{"Can not open the file!\n\nnot a schedule file (or another password).",
                                           "Database Initialization Error!"}));
        QVERIFY(s.window->isVisible());
    }

    // ---- SAVE ----

    void saveWritesACopyElsewhere() {
        Shell s;
        QVERIFY(!s.init());
        add_marked_task(s.window->database(), "saved");
        QTemporaryDir elsewhere;
        // The answer has no extension, and SAVE adds it: "week" becomes "week.mdb", the name read
        // back below.
        s.files.answers = {elsewhere.path().toStdString() + "/week"};
        s.control<QPushButton>(ctl::kSave)->click();
        QCOMPARE(s.files.modes, std::vector<FileChooser::Mode>{FileChooser::Mode::Save});
        QVERIFY(window_entries(s.messages).empty());
        // The copy is opened as a database of its own, so it must be complete and hold the task
        // added just before.
        QCOMPARE(task_remarks(elsewhere.path().toStdString() + "/week.mdb"), std::vector<std::string>{"saved"});
    }

    // On a shared PC the files the window makes are the user's alone, whatever the umask it was
    // started with; a file that was there keeps its permissions.
    void startUpAndSaveMakePrivateFiles() {
        // With umask 022 a plainly created file would get 0644, so finding 0600 proves that the
        // program narrows the permissions itself. The umask belongs to the whole process and is
        // therefore put back at the end.
        const mode_t started_with = ::umask(022);
        // The mask keeps the nine read, write and execute bits and drops set-user-ID, set-group-ID
        // and sticky.
        const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
        const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
        {
            // The inner block destroys the window before the umask is put back, so closing it also
            // happens under 022.
            Shell s;
            QCOMPARE(mode(s.db.path()), owner);
            const std::string title = s.db.dir() + "/config.ini";
            // Widened to 0644 before start-up reads the title; the check further down expects
            // these same bits, as this file was already there.
            fs::permissions(title, owner | fs::perms::group_read | fs::perms::others_read);
            QVERIFY(!s.init());
            QCOMPARE(mode(s.db.dir() + "/database_path.ini"), owner);
            // SQLite keeps these two files beside the database only in write-ahead mode and while
            // it is in use, so each is checked only if it exists.
            for (const char* log : {"-wal", "-shm"})
                if (fs::exists(s.db.path() + log))
                    QCOMPARE(mode(s.db.path() + log), owner);
            QCOMPARE(mode(title), owner | fs::perms::group_read | fs::perms::others_read);
            QTemporaryDir elsewhere;
            s.files.answers = {elsewhere.path().toStdString() + "/week"};
            s.control<QPushButton>(ctl::kSave)->click();
            QCOMPARE(mode(elsewhere.path().toStdString() + "/week.mdb"), owner);
        }
        ::umask(started_with);
    }

    void saveOntoItsOwnFileThroughALinkIsRefused() {
        Shell s;
        QVERIFY(!s.init());
        QTemporaryDir elsewhere;
        const std::string link = elsewhere.path().toStdString() + "/mine.mdb";
        fs::create_symlink(s.db.path(), link);
        const QByteArray before = file_bytes(s.db.path());
        s.files.answers = {link};
        s.window->on_save();
        verify_single_message(s.messages, "The path selected is invalid, please try again, or save to another path!");
        QCOMPARE(file_bytes(s.db.path()), before);
        // Writing the copy under a temporary name and renaming it would replace the link with a
        // plain file while leaving the database bytes equal, so the link itself is checked too.
        QVERIFY(fs::is_symlink(link));
    }

    // ---- commands and ends ----

    void uploadAndCopyRunTheirSteps() {
        Shell s;
        QVERIFY(!s.init());
        s.take_steps();
        // The upload dialog runs modally; close it as the operator would (its question answered OK).
        QTimer::singleShot(0, [] {
            // The timer fires inside the dialog's own event loop, because the command does not
            // return until the dialog closes. If no dialog came up, nothing is clicked and the
            // comparison of steps fails instead.
            if (QWidget* dialog = QApplication::activeModalWidget())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // The handler is called directly because the button stays disabled until the controller
        // answers, and clicking a disabled button does nothing.
        s.window->on_upload();
        // The order matters: the main link is stopped and its port closed before the dialog runs,
        // and the link starts again only after the dialog has ended.
        QCOMPARE(s.take_steps(), (Steps{"on_upload", "stop_main_link", "disable_upload", "prime_miss_counter",
                                        "close_main_link_port", "run_upload_dialog", "restart_main_link"}));
        // The copy dialog runs modally; close it as the operator would (its question answered OK).
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        s.control<QPushButton>(ctl::kCopy)->click();
        // COPY leaves the main link alone, but loads the task list again once the dialog has
        // closed.
        QCOMPARE(s.take_steps(), (Steps{"on_copy", "run_copy_dialog", "load_task_list"}));
    }

    void quitQuestionCancelled() {
        Shell s;
        QVERIFY(!s.init());
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        s.take_steps();
        s.messages.queue_answers({false});
        QTest::keyClick(s.window.get(), Qt::Key_Escape);

        const auto entries = window_entries(s.messages);
        QCOMPARE(entries.size(), std::size_t{1});
        QCOMPARE(entries[0].text, std::string("Are you sure you want to quit the software?"));
        QCOMPARE(entries[0].caption, std::string("Confirm Operation"));
        QCOMPARE(entries[0].icon, MessageService::Icon::Question);
        QVERIFY(entries[0].question);
        // Even a cancelled quit stops the link and closes its port, so it has to be restarted.
        // UPLOAD stays disabled after that, as checked below.
        QCOMPARE(s.take_steps(),
                 (Steps{"quit", "stop_main_link", "close_main_link_port", "disable_upload", "restart_main_link"}));
        QVERIFY(s.window->isVisible());
        QVERIFY(!s.control(ctl::kUpload)->isEnabled());
    }

    void quitQuestionAnsweredOk() {
        Shell s;
        QVERIFY(!s.init());
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        s.take_steps();
        s.messages.queue_answers({true});
        s.window->close(); // the close box
        // "stop_main_link" comes twice, once from quitting and once from "done", so stopping a
        // link that is already stopped must do no harm. The disconnect is sent before the port
        // closes.
        QCOMPARE(s.take_steps(), (Steps{"quit", "stop_main_link", "send_disconnect_on_main_link", "done",
                                        "stop_main_link", "close_main_link_port"}));
        QVERIFY(!s.window->isVisible());
        QCOMPARE(s.window->result(), int(QDialog::Rejected));
    }

    void enterEndsAtOnceOutsideTheRemark() {
        Shell s;
        QVERIFY(!s.init());
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));

        auto* remark = s.control<QPlainTextEdit>(ctl::kRemark);
        remark->setFocus();
        QTest::keyClicks(remark, "a");
        // In the remark Return has to insert a line break and must not reach the dialog, where it
        // would end the program.
        QTest::keyClick(remark, Qt::Key_Return);
        QTest::keyClicks(remark, "b");
        QCOMPARE(remark->toPlainText(), QStringLiteral("a\nb"));
        QVERIFY(s.window->isVisible());

        s.take_steps();
        QTest::keyClick(s.control(ctl::kTaskList), Qt::Key_Return);
        QVERIFY(window_entries(s.messages).empty());
        // This way out asks no question and sends no disconnect, and its result is Accepted where
        // the close box gives Rejected.
        QCOMPARE(s.take_steps(), (Steps{"done", "stop_main_link", "close_main_link_port"}));
        QVERIFY(!s.window->isVisible());
        QCOMPARE(s.window->result(), int(QDialog::Accepted));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, below the
// class, for the program to link.
QTEST_MAIN(TestMainWindowCommands)
#include "test_main_window_commands.moc"
