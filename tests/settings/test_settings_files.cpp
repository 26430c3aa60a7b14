/*
 * Checks the window title, read whole from config.ini in the working directory, and the database
 * path, written to database_path.ini in the program folder and later looked for in the working
 * directory. Calls that may end the program run inside exit_code_of(), which gives the exit code,
 * or nullopt when the call came back. The working directory belongs to the whole process, so
 * init() saves it and cleanup() puts it back around each test.
 */
#include "Fakes.h"
#include "ScheduleFiles.h"
#include "settings/SettingsFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

std::string str(const QTemporaryDir& d) {
    return d.path().toStdString();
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
    // QtTest calls this after a failed test as well. By then the test's temporary folders are
    // deleted, so without it the process would be left in a folder that no longer exists.
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    void windowTitleIsTheWholeFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("plain") << QByteArray("VESTOMARK");
        QTest::newRow("line end kept") << QByteArray("Broadcast Room 2\r\n");
        QTest::newRow("empty") << QByteArray();
        // The length is given because the constructor would otherwise stop at the first zero byte.
        // The literal spells 7 bytes, and the eighth is its closing zero, so a zero at the end
        // must survive too.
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
        // A folder named config.ini exists but cannot be opened as a file for writing.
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
        verify_one_message(m_messages, "Can not Open the Configuration File!");
    }

    void databaseSettingsHoldThePathOnly() {
        QTemporaryDir program;
        const std::string dir = str(program);
        // The second write below must leave nothing of this path behind.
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
        // The folder is not created on demand: a missing one is as fatal as a folder that sits in
        // the file's place.
        if (kind == "missing dir")
            dir += "/gone";
        else
            QVERIFY(QDir(program.path()).mkdir("database_path.ini"));
        QCOMPARE(exit_code_of(m_messages, [&] { write_database_settings(dir, database_path_for(dir)); }), -1);
        verify_one_message(m_messages, "Failed to initialize the database information file!");
    }

    void databaseSettingsCheckLooksInWorkingDirectory() {
        QTemporaryDir program, elsewhere;
        write_database_settings(str(program), database_path_for(str(program)));

        // The check takes no path, so the same file is found from the program folder and missed
        // from any other.
        QDir::setCurrent(program.path());
        QCOMPARE(exit_code_of(m_messages, [&] { check_database_settings(); }), std::nullopt);
        QVERIFY(m_messages.entries().empty());

        QDir::setCurrent(elsewhere.path());
        QCOMPARE(exit_code_of(m_messages, [&] { check_database_settings(); }), -1);
        verify_one_message(m_messages, "Open the database settings file failed!");
    }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
