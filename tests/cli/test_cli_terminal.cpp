// What vestomark-cli upload and probe write to standard error: on a terminal one line a port,
// rewritten in place; in a log one line for each day a port begins; with --verbose every step.
// The session's window texts come in the terminal's words, and a port another program holds
// names that program. Standard output and exit codes are the same whatever standard error is.

#include "CliRun.h"
#include "LinkTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// What a terminal shows after the bytes written to it: the lines, the cursor's moves up
// (ESC [ n A), carriage returns and erasing to the end of the screen (ESC [ J) or line (ESC [ K)
// carried out. `tallest` is the most lines that were ever on the screen.
struct Screen {
    QStringList lines;
    int tallest = 0;
};

Screen render(const QByteArray& bytes) {
    Screen s;
    QStringList& rows = s.lines;
    int row = 0;
    int column = 0;
    const auto at_row = [&]() -> QString& {
        while (rows.size() <= row)
            rows << QString();
        return rows[row];
    };
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            qsizetype j = i + 2;
            while (j < text.size() && text[j].isDigit())
                ++j;
            const int n = j > i + 2 ? text.mid(i + 2, j - i - 2).toInt() : 1;
            const QChar op = j < text.size() ? text[j] : QChar();
            if (op == 'A')
                row = std::max(0, row - n);
            else if (op == 'J')
                rows = rows.mid(0, row + 1), at_row().truncate(column);
            else if (op == 'K')
                at_row().truncate(column);
            i = j;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            ++row;
            column = 0;
        } else {
            QString& line = at_row();
            line = line.leftJustified(column, ' ', true);
            line.replace(column, 1, c);
            ++column;
        }
        s.tallest = std::max(s.tallest, static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                                                       [](const QString& l) { return !l.isEmpty(); })));
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return s;
}

// The program run with its standard error on a terminal (a pseudo-terminal the test reads), or
// on a pipe.
struct TerminalRun {
    int code = -1;
    QString out;
    QByteArray err;
};

TerminalRun run_on(bool terminal, const QString& program, const QStringList& args) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    if (terminal && ::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        qFatal("no pseudo-terminal");
    QProcess p;
    if (terminal) {
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        p.setStandardErrorFile(QString::fromLatin1(name));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TERM", "xterm");
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    if (!p.waitForStarted(10000))
        qFatal("cannot start the program");
    TerminalRun r;
    const auto drain = [&] {
        char buf[4096];
        for (ssize_t n; terminal && (n = ::read(master, buf, sizeof buf)) > 0;)
            r.err.append(buf, n);
    };
    // The terminal is read as the program writes, so that it never waits for room.
    while (!p.waitForFinished(50))
        drain();
    drain();
    if (terminal) {
        ::close(slave);
        ::close(master);
    } else {
        r.err = p.readAllStandardError();
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

void add_tasks(const Schedule& s, const QString& day, int count) {
    for (int i = 0; i < count; ++i)
        s.ok({"add", day, "--time", QString("08:%1:00").arg(i, 2, 10, QChar('0')), "--media", "MP3", "--zones", "1",
              "--power-on", "06:00", "--power-off", "22:00"});
}

} // namespace

class TestCliTerminal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two controllers take Monday and Tuesday; standard error on a terminal or a pipe, with and
    // without --verbose.
    void upload_status_data() {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("verbose");
        QTest::newRow("terminal") << true << false;
        QTest::newRow("terminal, verbose") << true << true;
        QTest::newRow("log") << false << false;
        QTest::newRow("log, verbose") << false << true;
    }
    void upload_status() {
        QFETCH(bool, terminal);
        QFETCH(bool, verbose);
        QTemporaryDir links;
        const QStringList devices{links.path() + "/one", links.path() + "/two"};
        Controller one(devices[0].toStdString());
        Controller two(devices[1].toStdString());
        QVERIFY(one.started() && two.started());
        const ProgramDir program(devices);
        const Schedule s;
        add_tasks(s, "MON", 2);
        add_tasks(s, "TUE", 2);
        QStringList args{"upload", "--port", "COM1", "--port", "COM2", "MON", "TUE"};
        if (verbose)
            args << "--verbose";

        const TerminalRun r = run_on(terminal, program.program(), program.arguments(s, args));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("COM1: Upload Completed!\nCOM2: Upload Completed!\n"));
        const Screen screen = render(r.err);
        const QString shown = screen.lines.join('\n');
        QVERIFY2(!shown.contains("PLEASE SELECT"), qPrintable(shown));
        const QStringList day_lines{"COM1: Monday's task is to download...", "COM1: Tuesday's task is to download...",
                                    "COM2: Monday's task is to download...", "COM2: Tuesday's task is to download..."};
        if (terminal && !verbose) {
            // One line a port, never more on the screen, ending with what was sent.
            QCOMPARE(screen.lines, (QStringList{"COM1: 2 days sent", "COM2: 2 days sent"}));
            QCOMPARE(screen.tallest, 2);
            QVERIFY2(r.err.contains("COM2: sending TUESDAY (day 2 of 2) "), r.err.constData());
        } else if (!verbose) {
            QStringList sorted = screen.lines;
            sorted.sort();
            QCOMPARE(sorted, day_lines);
        } else {
            // The whole trace, one step a line, on a terminal as in a log.
            QVERIFY2(!r.err.contains('\x1b'), r.err.constData());
            for (const QString& line : day_lines)
                QVERIFY2(screen.lines.contains(line), qPrintable(shown));
            for (const char* port : {"COM1", "COM2"})
                QCOMPARE(screen.lines.filter(QString(port) + ": Current progress of your upload: 100%").size(), 2);
        }
    }

    // A controller that never answers: the end of the wait says so, in the command line's words
    // and once; the window's time-out ("click the OK button") is not shown.
    void silent_controller() {
        QTemporaryDir links;
        Controller silent((links.path() + "/c").toStdString(), {"--mode", "silent"});
        QVERIFY(silent.started());
        const ProgramDir program(links.path() + "/c");
        const Run r = run_program(program.program(), {"probe", "--port", "COM1", "--wait", "6"});
        QCOMPARE(r.code, 3);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QString("vestomark-cli: the controller on COM1 did not become ready within 6 seconds\n"));
    }

    // A port another program holds names that program (the one that locks it, not the simulator
    // that has it open too), and the remedy is a command again.
    void port_held_by_another_program() {
        QTemporaryDir links;
        const QString link = links.path() + "/c";
        Controller controller(link.toStdString());
        QVERIFY(controller.started());
        const int held = ::open(link.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        const ProgramDir program(link);
        const Run r = run_program(program.program(), {"probe", "--port", "COM1", "--wait", "2"});
        ::close(held);
        QCOMPARE(r.code, 1);
        const QString named = QString("Another program holds %1: %2 (process %3). Close it (or end its use of the "
                                      "port), then run the command again.")
                                  .arg(link, QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                                  .arg(QCoreApplication::applicationPid());
        QVERIFY2(r.err.contains("Device: " + link + "\n" + named), qPrintable(r.err));
        QVERIFY2(!r.err.contains("choose the port again"), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliTerminal)
#include "test_cli_terminal.moc"
