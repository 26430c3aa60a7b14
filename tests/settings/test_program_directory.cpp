// Where the programs look for their program directory: the executable's own directory, unless the
// executable is installed (shipped files under <prefix>/share/vestomark), then the per-user one.

#include "settings/InstallLayout.h"
#include "settings/ProgramDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file tree under a temporary root: directories and files given relative to it.
struct Tree {
    QTemporaryDir root;
    std::string path(const QString& relative) const { return (root.path() + "/" + relative).toStdString(); }
    void dir(const QString& relative) const { QVERIFY(QDir(root.path()).mkpath(relative)); }
    // Makes the parent directories first, since opening a file for writing creates the file but
    // not its folders. The file stays empty: its place and name are what the layout rows depend
    // on. A failed check in these helpers returns from the helper, not from the test that called
    // it.
    void file(const QString& relative) const {
        dir(QFileInfo(relative).path());
        QFile f(root.path() + "/" + relative);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
};

// The layout constants are used relative to an install prefix, so a row puts one in front, as in
// "usr/" + kBin, and the tree puts its temporary root before that.
const QString kBin = QString(kInstallBinDir);
const QString kPrograms = QString(kInstallLibexecDir) + "/vestomark";
const QString kShipped = QString(kInstallDataDir) + "/vestomark";

} // namespace

class TestProgramDirectory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which executable directories count as installed.
    void installedLayout_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("exe_dir");
        QTest::addColumn<bool>("installed");
        // The config.ini in the shipped directory is what marks an install; the rows below vary
        // where the executable lies and whether that file is there.
        const QString shipped_title = "usr/" + kShipped + "/config.ini";
        QTest::newRow("build tree") << QStringList{"build/bin/config.ini"} << "build/bin" << false;
        QTest::newRow("bin of an install") << QStringList{shipped_title} << "usr/" + kBin << true;
        QTest::newRow("bin with a trailing slash") << QStringList{shipped_title} << "usr/" + kBin + "/" << true;
        QTest::newRow("programs of an install") << QStringList{shipped_title} << "usr/" + kPrograms << true;
        // The shipped directory exists here but holds a different file, so the directory alone
        // does not make an install.
        QTest::newRow("shipped directory without its files")
            << QStringList{"usr/" + kShipped + "/corona.smf"} << "usr/" + kBin << false;
        // The shipped files are present under the same prefix, but this is a sibling of the
        // program's own libexec directory, so it counts as not installed.
        QTest::newRow("another program's libexec directory")
            << QStringList{shipped_title} << "usr/" + QString(kInstallLibexecDir) + "/other" << false;
        // The config.ini lies beside bin and not in the shipped directory of x, so the name bin by
        // itself decides nothing.
        QTest::newRow("a program directory named like bin") << QStringList{"x/config.ini"} << "x/" + kBin << false;
    }
    void installedLayout() {
        QFETCH(QStringList, files);
        QFETCH(QString, exe_dir);
        QFETCH(bool, installed);
        Tree t;
        for (const auto& f : files)
            t.file(f);
        // Needed apart from the files, since in the installed rows the listed file lies elsewhere.
        // No executable is put there: the lookup works from the path.
        t.dir(exe_dir);
        const ProgramDirectoryEnvironment env{"", "", "/home/op"};
        const auto shipped = shipped_data_directory(t.path(exe_dir));
        QCOMPARE(shipped.has_value(), installed);
        // The comparison above has already returned on a mismatch, so the optional holds a value
        // here.
        if (installed)
            QCOMPARE(*shipped, t.path("usr/" + kShipped));
        const std::string expected = installed ? "/home/op/.local/share/vestomark" : t.path(exe_dir);
        QCOMPARE(program_directory_for(t.path(exe_dir), env), expected);
    }

    // The per-user directory for each environment.
    void userDirectory_data() {
        QTest::addColumn<QString>("vestomark_home");
        QTest::addColumn<QString>("xdg_data_home");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home only") << ""
                                   << ""
                                   << "/home/op"
                                   << "/home/op/.local/share/vestomark";
        QTest::newRow("home with a trailing slash") << ""
                                                    << ""
                                                    << "/home/op/"
                                                    << "/home/op/.local/share/vestomark";
        QTest::newRow("XDG_DATA_HOME") << ""
                                       << "/data"
                                       << "/home/op"
                                       << "/data/vestomark";
        QTest::newRow("XDG_DATA_HOME with a trailing slash") << ""
                                                             << "/data/"
                                                             << "/home/op"
                                                             << "/data/vestomark";
        QTest::newRow("relative XDG_DATA_HOME is ignored") << ""
                                                           << "data"
                                                           << "/home/op"
                                                           << "/home/op/.local/share/vestomark";
        // All three values are set, so this row fixes the order: VESTOMARK_HOME, then
        // XDG_DATA_HOME, then home. The first is used as it stands, with no vestomark folder
        // added, unlike the other two.
        QTest::newRow("VESTOMARK_HOME first") << "/srv/pa"
                                              << "/data"
                                              << "/home/op"
                                              << "/srv/pa";
        QTest::newRow("VESTOMARK_HOME with a trailing slash") << "/srv/pa/"
                                                              << ""
                                                              << "/home/op"
                                                              << "/srv/pa";
        // A relative value is made absolute here, where a relative XDG_DATA_HOME is skipped. The
        // expected path is built along with the rows, so the working directory must not change
        // before the test runs.
        QTest::newRow("relative VESTOMARK_HOME is taken from the working directory")
            << "pa"
            << "/data"
            << "/home/op" << QDir::currentPath() + "/pa";
    }
    void userDirectory() {
        QFETCH(QString, vestomark_home);
        QFETCH(QString, xdg_data_home);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        // The fields are filled by position, and three strings in a swapped order would still
        // compile.
        const ProgramDirectoryEnvironment env{vestomark_home.toStdString(), xdg_data_home.toStdString(),
                                              home.toStdString()};
        QCOMPARE(user_program_directory(env), expected.toStdString());
    }

    // Paths are bytes: a directory name that is not UTF-8 comes back unchanged.
    void rawBytePaths() {
        // A lone 0xE9 byte is not valid UTF-8 and would not survive decoding to a QString as
        // UTF-8, so this test uses std::string directly and not QString columns.
        const std::string latin1_home = "/home/op\xe9";
        QCOMPARE(user_program_directory({"", "", latin1_home}), latin1_home + "/.local/share/vestomark");
        // The slash also ends the hex escape: a b straight after \xe9 would be read as one more
        // hex digit.
        QCOMPARE(program_directory_for("/opt/pa\xe9/bin", {"", "", "/home/op"}), std::string("/opt/pa\xe9/bin"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProgramDirectory)
#include "test_program_directory.moc"
