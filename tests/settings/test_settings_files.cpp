#include "Fakes.h"
#include "ScheduleFiles.h"
#include "store/Schema.h"
#include "settings/SettingsFiles.h"
#include "SqlProbe.h"
#include "TestDb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs f; the exit code when it raised a configuration problem, nothing when it returned. The
// problem's message is shown on `shown` as the window shows it, beside whatever f showed itself.
template <class F> std::optional<int> exit_code_of(FakeMessages& shown, F&& f) {
    try {
        f();
    } catch (const ConfigurationError& e) {
        static_cast<MessageService&>(shown).show_message(e.text());
        return e.exit_code();
    }
    return std::nullopt;
}

std::string str(const QTemporaryDir& d) {
    return d.path().toStdString();
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The one message a fatal path shows: its text, the application's name as caption, no icon.
void verify_single_message(const FakeMessages& messages, const std::string& text) {
    const auto entries = messages.entries();
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].text, text);
    QCOMPARE(entries[0].caption, std::string());
    QVERIFY(!entries[0].question);
}

} // namespace

class TestSettingsFiles : public QObject {
    Q_OBJECT

    QString m_saved_cwd;
    FakeMessages m_messages;

private Q_SLOTS:
    void init() {
        m_saved_cwd = QDir::currentPath();
        m_messages.clear();
    }
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    void windowTitleIsTheWholeFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("plain") << QByteArray("VESTOMARK");
        QTest::newRow("line end kept") << QByteArray("Broadcast Room 2\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("raw bytes") << QByteArray("\xb9\xe3\xb2\xa5\n\0x", 8);
    }
    void windowTitleIsTheWholeFile() {
        QFETCH(QByteArray, content);
        QTemporaryDir cwd;
        QVERIFY(write_file(str(cwd) + "/config.ini", content));
        QDir::setCurrent(cwd.path());
        QCOMPARE(QByteArray::fromStdString(read_window_title()), content);
        QVERIFY(m_messages.entries().empty());
    }

    void windowTitleFileMissingEndsProgram_data() {
        QTest::addColumn<bool>("as_directory");
        QTest::newRow("missing") << false;
        QTest::newRow("not openable for update") << true;
    }
    void windowTitleFileMissingEndsProgram() {
        QFETCH(bool, as_directory);
        QTemporaryDir cwd;
        if (as_directory)
            QVERIFY(QDir(cwd.path()).mkdir("config.ini"));
        // Only the working directory counts, not the program directory.
        QTemporaryDir program;
        QVERIFY(write_file(str(program) + "/config.ini", "VESTOMARK"));
        QDir::setCurrent(cwd.path());
        QCOMPARE(exit_code_of(m_messages, [&] { read_window_title(); }), -1);
        verify_single_message(m_messages, "Can not Open the Configuration File!");
    }

    void databaseSettingsHoldThePathOnly() {
        QTemporaryDir program;
        const std::string dir = str(program);
        write_database_settings(dir, "/a/much/longer/first/path/VureVevuDAR.mdb");
        const std::string path = database_path_for(dir);
        write_database_settings(dir, path);
        // Truncated, raw, no line end.
        QCOMPARE(file_bytes(dir + "/database_path.ini"), QByteArray::fromStdString(dir + "/VureVevuDAR.mdb"));
        QVERIFY(m_messages.entries().empty());
    }

    void databaseSettingsNotWritableEndsProgram_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no such directory") << "missing dir";
        QTest::newRow("file name taken by a directory") << "directory";
    }
    void databaseSettingsNotWritableEndsProgram() {
        QFETCH(QString, kind);
        QTemporaryDir program;
        std::string dir = str(program);
        if (kind == "missing dir")
            dir += "/gone";
        else
            QVERIFY(QDir(program.path()).mkdir("database_path.ini"));
        QCOMPARE(exit_code_of(m_messages, [&] { write_database_settings(dir, database_path_for(dir)); }), -1);
        verify_single_message(m_messages, "Failed to initialize the database information file!");
    }

    void databaseSettingsCheckLooksInWorkingDirectory() {
        QTemporaryDir program, elsewhere;
        write_database_settings(str(program), database_path_for(str(program)));

        QDir::setCurrent(program.path());
        QCOMPARE(exit_code_of(m_messages, [&] { check_database_settings(); }), std::nullopt);
        QVERIFY(m_messages.entries().empty());

        QDir::setCurrent(elsewhere.path());
        QCOMPARE(exit_code_of(m_messages, [&] { check_database_settings(); }), -1);
        verify_single_message(m_messages, "Open the database settings file failed!");
    }

    void dialogDatabaseConnection_data() {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("settings"); // "missing", "empty", "bad path", "line end", "good"
        QTest::addColumn<QString>("message");  // empty: connected
        const char* copy_missing = "Exceptions of opening the database settings file ";
        const char* upload_missing = "Can not Open the database settings file successfully";
        QTest::newRow("copy: no settings file") << false << "missing" << copy_missing;
        QTest::newRow("copy: empty settings file") << false << "empty"
                                                   << "Unusual configuration database information!";
        QTest::newRow("copy: no database there") << false << "bad path"
                                                 << "Database Initialization Error!";
        QTest::newRow("copy: line end added by hand") << false << "line end"
                                                      << "Database Initialization Error!";
        QTest::newRow("copy: good") << false << "good"
                                    << "";
        QTest::newRow("upload: no settings file") << true << "missing" << upload_missing;
        QTest::newRow("upload: empty settings file") << true << "empty"
                                                     << "Database configuration information exception!";
        QTest::newRow("upload: no database there") << true << "bad path"
                                                   << "Database Initialization Error!";
        QTest::newRow("upload: good") << true << "good"
                                      << "";
    }
    void dialogDatabaseConnection() {
        QFETCH(bool, upload);
        QFETCH(QString, settings);
        QFETCH(QString, message);
        TestDb db;
        add_marked_task(db.path(), "from the settings file");
        const std::string dir = db.dir();
        if (settings == "empty")
            QVERIFY(write_file(settings_file_path(dir), ""));
        else if (settings == "bad path")
            QVERIFY(write_file(settings_file_path(dir), QByteArray::fromStdString(dir + "/nothing.mdb")));
        else if (settings == "line end")
            QVERIFY(write_file(settings_file_path(dir), QByteArray::fromStdString(db.path() + "\r\n")));
        else if (settings == "good")
            write_database_settings(dir, db.path());

        std::unique_ptr<ScheduleDatabase> connected;
        const auto code = exit_code_of(m_messages, [&] {
            connected = upload ? connect_upload_dialog_database(dir, kTestPassword)
                               : connect_copy_dialog_database(dir, kTestPassword);
        });
        if (message.isEmpty()) {
            QCOMPARE(code, std::nullopt);
            QVERIFY(m_messages.entries().empty());
            QVERIFY(connected && connected->connected());
            QCOMPARE(task_remarks(*connected), std::vector<std::string>{"from the settings file"});
        } else {
            QCOMPARE(code, -1);
            verify_single_message(m_messages, message.toStdString());
        }
    }

    void sameFile_data() {
        QTest::addColumn<QString>("other"); // how the second path names (or not) the first file
        QTest::addColumn<bool>("same");
        QTest::newRow("same text") << "text" << true;
        QTest::newRow("symbolic link") << "symlink" << true;
        QTest::newRow("link to the folder") << "folder link" << true;
        QTest::newRow("dot segment") << "dot" << true;
        QTest::newRow("dot-dot segment") << "dotdot" << true;
        QTest::newRow("hard link") << "hardlink" << true;
        QTest::newRow("another file") << "other" << false;
        QTest::newRow("a copy of it") << "copy" << false;
        QTest::newRow("not there yet") << "missing" << false;
        QTest::newRow("neither there, same place") << "both missing" << true;
        QTest::newRow("neither there, other places") << "both missing other" << false;
    }
    void sameFile() {
        QFETCH(QString, other);
        QFETCH(bool, same);
        QTemporaryDir t;
        const std::string dir = str(t);
        std::string a = dir + "/VureVevuDAR.mdb";
        QVERIFY(write_file(a, "data"));
        QVERIFY(QDir(t.path()).mkdir("sub"));
        std::string b;
        if (other == "text")
            b = a;
        else if (other == "symlink") {
            b = dir + "/sub/link.mdb";
            fs::create_symlink(a, b);
        } else if (other == "folder link") {
            fs::create_directory_symlink(dir, dir + "/sub/alias");
            b = dir + "/sub/alias/VureVevuDAR.mdb";
        } else if (other == "dot")
            b = dir + "/./VureVevuDAR.mdb";
        else if (other == "dotdot")
            b = dir + "/sub/../VureVevuDAR.mdb";
        else if (other == "hardlink") {
            b = dir + "/sub/hard.mdb";
            fs::create_hard_link(a, b);
        } else if (other == "other") {
            b = dir + "/other.mdb";
            QVERIFY(write_file(b, "else"));
        } else if (other == "copy") {
            b = dir + "/sub/VureVevuDAR.mdb";
            QVERIFY(write_file(b, "data"));
        } else if (other == "missing")
            b = dir + "/sub/new.mdb";
        else if (other == "both missing") {
            a = dir + "/sub/new.mdb";
            b = dir + "/./sub/../sub/new.mdb";
        } else if (other == "both missing other") {
            a = dir + "/sub/new.mdb";
            b = dir + "/new.mdb";
        }
        QCOMPARE(is_same_file(a, b), same);
        QCOMPARE(is_same_file(b, a), same);
    }

    void databaseExtension_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        QTest::newRow("no extension") << "/d/week"
                                      << "/d/week.mdb";
        QTest::newRow("has it") << "/d/week.mdb"
                                << "/d/week.mdb";
        QTest::newRow("capitals") << "/d/week.MDB"
                                  << "/d/week.MDB.mdb";
        QTest::newRow("longer extension") << "/d/week.mdbx"
                                          << "/d/week.mdbx.mdb";
        QTest::newRow("only the extension") << ".mdb"
                                            << ".mdb";
        QTest::newRow("shorter than it") << "mdb"
                                         << "mdb.mdb";
    }
    void databaseExtension() {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(QString::fromStdString(with_database_extension(chosen.toStdString())), used);
    }

    void doubledDriveSeparator_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        QTest::newRow("drive root doubled") << "C:\\\\week.mdb"
                                            << "C:\\week.mdb";
        QTest::newRow("drive root single") << "C:\\week.mdb"
                                           << "C:\\week.mdb";
        QTest::newRow("only the root") << "C:\\\\"
                                       << "C:\\\\";
        QTest::newRow("POSIX path") << "/home/op/week.mdb"
                                    << "/home/op/week.mdb";
        QTest::newRow("POSIX name with a colon") << "/:\\\\x.mdb"
                                                 << "/:\\\\x.mdb";
    }
    void doubledDriveSeparator() {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(QString::fromStdString(single_root_separator(chosen.toStdString())), used);
    }

    // ---- OPEN's copy ----

    void openRefusesWhatIsNotAScheduleDatabase_data() {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("another password") << "password";
        QTest::newRow("no such file") << "missing";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("right password, tables missing") << "incomplete";
        // The reload gives every zone its closed value from these rows.
        QTest::newRow("a zone row missing") << "DELETE FROM ZoneStateTable WHERE ZoneName = '24'";
        QTest::newRow("no zone rows") << "DELETE FROM ZoneStateTable";
        QTest::newRow("a closed value not an item") << "UPDATE ZoneStateTable SET Close = 'shut' WHERE ZoneName = '9'";
        QTest::newRow("an open value empty") << "UPDATE ZoneStateTable SET Open = '' WHERE ZoneName = '2'";
        QTest::newRow("an open value NULL")
            << "ALTER TABLE ZoneStateTable RENAME TO old_zones; "
               "CREATE TABLE ZoneStateTable (ZoneName TEXT, Close TEXT, Open TEXT); "
               "INSERT INTO ZoneStateTable SELECT ZoneName, Close, Open FROM old_zones; DROP TABLE old_zones; "
               "UPDATE ZoneStateTable SET Open = NULL WHERE ZoneName = '9'";
    }
    void openRefusesWhatIsNotAScheduleDatabase() {
        QFETCH(QString, chosen);
        TestDb current;
        add_marked_task(current.path(), "current");
        QTemporaryDir elsewhere;
        std::string path = str(elsewhere) + "/chosen.mdb";
        if (chosen == "garbage")
            QVERIFY(write_file(path, QByteArray(4096, 'x')));
        else if (chosen == "password")
            create_schedule_database(path, "4242");
        else if (chosen == "folder")
            QVERIFY(QDir(elsewhere.path()).mkdir("chosen.mdb"));
        else if (chosen == "incomplete") {
            create_schedule_database(path, kTestPassword);
            ScheduleDatabase other(kTestPassword);
            other.connect(path);
            other.execute("DROP TABLE MusicTable");
        } else if (chosen != "missing") {
            // SQL that damages an otherwise good schedule database.
            create_schedule_database(path, kTestPassword);
            ScheduleDatabase other(kTestPassword);
            other.connect(path);
            exec_sql(other, chosen.toStdString());
        }
        const QByteArray before = file_bytes(current.path());

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        std::optional<OpenOutcome> outcome;
        QCOMPARE(exit_code_of(m_messages,
                     [&] { outcome = replace_database(db, path, current.path(), kTestPassword, m_messages); }),
                 std::nullopt);
        QCOMPARE(outcome, OpenOutcome::NotADatabase);
        verify_single_message(m_messages, "can not open the file");
        QCOMPARE(file_bytes(current.path()), before);
        // The window's connection was never dropped.
        QVERIFY(db.connected());
        QCOMPARE(task_remarks(db), std::vector<std::string>{"current"});
    }

    void openCopiesTheChosenDatabase() {
        TestDb current, chosen;
        add_marked_task(current.path(), "current");
        add_marked_task(chosen.path(), "chosen");
        const QByteArray chosen_before = file_bytes(chosen.path());

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        QCOMPARE(replace_database(db, chosen.path(), current.path(), kTestPassword, m_messages),
                 OpenOutcome::Copied);
        QVERIFY(m_messages.entries().empty());
        QVERIFY(!db.connected());
        QCOMPARE(task_remarks(current.path()), std::vector<std::string>{"chosen"});
        // Still keyed with the password, never a plain copy.
        QVERIFY(!file_bytes(current.path()).startsWith("SQLite format 3"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, task_remarks(current.path(), "4242"));
        QCOMPARE(file_bytes(chosen.path()), chosen_before);
        QCOMPARE(names_in(current.dir()), std::vector<std::string>{"VureVevuDAR.mdb"});
    }

    void openOfTheProgramsOwnFileEndsProgram_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same text") << "text";
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("other spelling") << "dot";
    }
    void openOfTheProgramsOwnFileEndsProgram() {
        QFETCH(QString, spelling);
        TestDb current;
        add_marked_task(current.path(), "current");
        QTemporaryDir elsewhere;
        std::string chosen = current.path();
        if (spelling == "symlink") {
            chosen = str(elsewhere) + "/link.mdb";
            fs::create_symlink(current.path(), chosen);
        } else if (spelling == "dot")
            chosen = current.dir() + "/./VureVevuDAR.mdb";
        const QByteArray before = file_bytes(current.path());

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        QCOMPARE(exit_code_of(m_messages, [&] { replace_database(db, chosen, current.path(), kTestPassword, m_messages); }),
                 -1);
        verify_single_message(m_messages, "Open operation failed! Reasons for your choice of database file path is "
                                          "invalid, please choose other paths of the database file!");
        QCOMPARE(file_bytes(current.path()), before);
    }

    void openThatCannotWriteLeavesTarget() {
        TestDb chosen;
        QTemporaryDir program;
        // The target's folder is gone: nothing can be written there.
        const std::string target = str(program) + "/gone/VureVevuDAR.mdb";
        ScheduleDatabase db(kTestPassword);
        QCOMPARE(replace_database(db, chosen.path(), target, kTestPassword, m_messages),
                 OpenOutcome::CopyFailed);
        verify_single_message(m_messages, "Can not open the file!");
        QVERIFY(!QFile::exists(QString::fromStdString(target)));
    }

    void openThroughALinkedDatabaseFileKeepsTheLink() {
        TestDb real, chosen;
        add_marked_task(chosen.path(), "chosen");
        QTemporaryDir program;
        const std::string target = str(program) + "/VureVevuDAR.mdb";
        fs::create_symlink(real.path(), target);
        ScheduleDatabase db(kTestPassword);
        QCOMPARE(replace_database(db, chosen.path(), target, kTestPassword, m_messages), OpenOutcome::Copied);
        QVERIFY(fs::is_symlink(target));
        QCOMPARE(task_remarks(real.path()), std::vector<std::string>{"chosen"});
    }

    // ---- SAVE's copy ----

    void saveWritesAKeyedCopy_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "week"
                                      << "week.mdb";
        QTest::newRow("with extension") << "week.mdb"
                                        << "week.mdb";
        QTest::newRow("capital extension") << "week.MDB"
                                           << "week.MDB.mdb";
        QTest::newRow("over an existing database") << "existing.mdb"
                                                   << "existing.mdb";
    }
    void saveWritesAKeyedCopy() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        TestDb current;
        QTemporaryDir elsewhere;
        const std::string dir = str(elsewhere);
        create_schedule_database(dir + "/existing.mdb", kTestPassword);
        add_marked_task(dir + "/existing.mdb", "old content");

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        add_marked_task(db, "saved");
        const std::string result = save_database_copy(db, dir + "/" + chosen.toStdString(), current.path(), m_messages);
        QCOMPARE(QString::fromStdString(result), QString::fromStdString(dir) + "/" + written);
        QVERIFY(m_messages.entries().empty());
        QVERIFY(is_schedule_database(result, kTestPassword));
        QCOMPARE(task_remarks(result), std::vector<std::string>{"saved"});
        QVERIFY(!file_bytes(result).startsWith("SQLite format 3"));
        // The window's connection goes on working on its own file.
        QVERIFY(db.connected());
        add_marked_task(db, "after");
        QCOMPARE(task_remarks(result), std::vector<std::string>{"saved"});
    }

    void saveOntoTheDatabaseItselfIsRefused_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same text") << "text";
        QTest::newRow("same text without extension") << "no extension";
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("other spelling") << "dot";
    }
    void saveOntoTheDatabaseItselfIsRefused() {
        QFETCH(QString, spelling);
        TestDb current;
        QTemporaryDir elsewhere;
        std::string chosen = current.path();
        if (spelling == "no extension")
            chosen = current.dir() + "/VureVevuDAR";
        else if (spelling == "symlink") {
            chosen = str(elsewhere) + "/link.mdb";
            fs::create_symlink(current.path(), chosen);
        } else if (spelling == "dot")
            chosen = current.dir() + "/./VureVevuDAR.mdb";

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        add_marked_task(db, "current");
        const QByteArray before = file_bytes(current.path());
        const auto files_before = names_in(current.dir());
        QCOMPARE(save_database_copy(db, chosen, current.path(), m_messages), std::string());
        verify_single_message(m_messages, "The path selected is invalid, please try again, or save to another path!");
        QCOMPARE(file_bytes(current.path()), before);
        QCOMPARE(names_in(current.dir()), files_before);
        QCOMPARE(task_remarks(db), std::vector<std::string>{"current"});
    }

    void saveThroughALinkWritesTheFileItPointsTo() {
        TestDb current;
        QTemporaryDir target_dir, link_dir;
        const std::string target = str(target_dir) + "/backup.mdb";
        QVERIFY(write_file(target, "an older backup"));
        const std::string link = str(link_dir) + "/backup.mdb";
        fs::create_symlink(target, link);

        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        add_marked_task(db, "saved");
        QCOMPARE(save_database_copy(db, link, current.path(), m_messages), target);
        QVERIFY(fs::is_symlink(link));
        QCOMPARE(task_remarks(target), std::vector<std::string>{"saved"});
    }

    void saveThatCannotWriteSaysSo() {
        TestDb current;
        ScheduleDatabase db(kTestPassword);
        db.connect(current.path());
        const std::string chosen = current.dir() + "/gone/week.mdb";
        QCOMPARE(save_database_copy(db, chosen, current.path(), m_messages), std::string());
        verify_single_message(m_messages, "can not open the file");
        QVERIFY(!fs::exists(current.dir() + "/gone"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
