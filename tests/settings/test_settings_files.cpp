/*
 * Checks how the programs read and write their small settings files: the window title in
 * config.ini and the database path in database_path.ini. Tests put the files in temporary
 * directories, run calls that may end the program through exit_code_of, then compare the exit code
 * and the recorded messages. The title reader and the settings check look in the working
 * directory, while the writer and the dialog readers are given a directory. Tests that change the
 * working directory rely on cleanup to put it back.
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
    // Runs before each data row, so the directory is saved before a test changes it and messages
    // of one row are not counted in the next.
    void init() {
        m_saved_cwd = QDir::currentPath();
        m_messages.clear();
    }
    // Qt Test calls this even when a failed check has left the test early, which a restore at the
    // end of the test body would miss.
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    void windowTitleIsTheWholeFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("plain") << QByteArray("VESTOMARK");
        QTest::newRow("line end kept") << QByteArray("Broadcast Room 2\r\n");
        QTest::newRow("empty") << QByteArray();
        // The explicit length is needed because of the zero byte inside. Four high bytes, a line
        // feed, the zero and the x make 7; the eighth is the literal's own terminating zero.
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
        // A directory named config.ini exists but cannot be opened for writing, and must give the
        // same exit and message as a missing file.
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
        write_database_settings(dir, "/a/much/longer/first/path/VureVevuDAR.mdb");
        const std::string path = database_path_for(dir);
        // Writing over an existing file must replace the first path, not add to it.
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
        // The path text is ordinary in both rows. What fails is opening the file: its folder is
        // absent, or a directory holds its name.
        QCOMPARE(exit_code_of(m_messages, [&] { write_database_settings(dir, database_path_for(dir)); }), -1);
        verify_one_message(m_messages, "Failed to initialize the database information file!");
    }

    void databaseSettingsCheckLooksInWorkingDirectory() {
        QTemporaryDir program, elsewhere;
        write_database_settings(str(program), database_path_for(str(program)));

        // The check takes no directory, so the file just written is found because its folder
        // becomes the working directory.
        QDir::setCurrent(program.path());
        QCOMPARE(exit_code_of(m_messages, [&] { check_database_settings(); }), std::nullopt);
        QVERIFY(m_messages.entries().empty());

        QDir::setCurrent(elsewhere.path());
        QCOMPARE(exit_code_of(m_messages, [&] { check_database_settings(); }), -1);
        verify_one_message(m_messages, "Open the database settings file failed!");
    }

    void dialogSettingsReaders_data() {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("settings"); // "missing", "line end"
        QTest::addColumn<QString>("message");  // empty: read
        // The text ends with a space, and the upload dialog words the same failure differently.
        QTest::newRow("copy: no settings file") << false << "missing"
                                                << "Exceptions of opening the database settings file ";
        QTest::newRow("upload: no settings file") << true << "missing"
                                                  << "Can not Open the database settings file successfully";
        QTest::newRow("copy: line end added by hand") << false << "line end"
                                                      << "";
        QTest::newRow("upload: empty") << true << "empty"
                                       << "";
    }
    void dialogSettingsReaders() {
        QFETCH(bool, upload);
        QFETCH(QString, settings);
        QFETCH(QString, message);
        QTemporaryDir program;
        const std::string dir = str(program);
        // Both "empty" and "missing" give no content here; the next step tells them apart by
        // writing a file for the first.
        const QByteArray content = settings == "line end" ? QByteArray("/d/VureVevuDAR.mdb\r\n") : QByteArray();
        if (settings != "missing")
            QVERIFY(write_file(settings_file_path(dir), content));
        std::string read;
        // When the reader ends the program, read keeps its initial empty value, so the content is
        // compared just in the rows without a message.
        const auto code = exit_code_of(m_messages, [&] {
            read = read_database_settings(upload ? SettingsReader::UploadDialog : SettingsReader::CopyDialog, dir);
        });
        if (message.isEmpty()) {
            QCOMPARE(code, std::nullopt);
            // The whole content, as it is: the connection decides what an empty or odd path means.
            QCOMPARE(QByteArray::fromStdString(read), content);
            QVERIFY(m_messages.entries().empty());
        } else {
            QCOMPARE(code, -1);
            verify_one_message(m_messages, message.toStdString());
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
