// due and upload --due against the controller simulator: a holiday Wednesday in the calendar
// makes exactly that slot due; the due upload sends only it, with the holiday programme's own
// frames, and records it with the programme and the date; a second run opens no line; a line
// that the window holds is waited for and then left with its own exit code.

#include "CliRun.h"
#include "LinkTestSupport.h"
#include "link/SerialPort.h"
#include "programmes/ProgrammeLibrary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// vestomark-cli on the schedule file at path.
Run on_file(const QString& path, const QStringList& args) {
    return run_program(VESTOMARK_CLI, QStringList{"--db", path} + args);
}

void add_task(const QString& path, const QString& day, const QString& time) {
    const Run r = on_file(path, {"add", day, "--time", time, "--media", "MP3", "--zones", "1", "--power-on", "06:00",
                                 "--power-off", "22:00"});
    if (r.code != 0)
        qFatal("add failed: %s", qPrintable(r.err));
}

void append(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::Append) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A normal week with a task every day, a "Holiday" programme whose Wednesday differs, a
// controller on COM1 that acknowledges every frame, and the program directory for it.
class Site {
public:
    Site() : m_dir(link()), m_sim(link().toStdString(), {"--answer-all"}) {
        for (const char* day : {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"})
            add_task(normal(), day, "07:00:00");
        const Programme holiday = ProgrammeLibrary(m_schedule.path(), kTestPassword).create("Holiday");
        m_holiday = QString::fromStdString(holiday.path);
        add_task(m_holiday, "WED", "10:30:00");
        append(m_dir.path("vestomark.ini"), "[due]\nports=COM1\nline_wait=60\n");
    }
    QString link() const { return m_links.path() + "/controller"; }
    bool started() const { return m_sim.started(); }
    Run cli(const QStringList& args) const { return m_dir.cli(m_schedule, args); }
    void calendar(const QByteArray& text) const {
        append(QFileInfo(QString::fromStdString(m_schedule.path())).dir().filePath("calendar"), text);
    }
    // The frames of `frames` for the programme's day.
    QStringList frames_of(const QString& day, const QString& programme_path) const {
        return lines(on_file(programme_path, {"frames", day}).out);
    }
    const QString& holiday() const { return m_holiday; }
    QString normal() const { return QString::fromStdString(m_schedule.path()); }
    Controller& sim() { return m_sim; }
    const ProgramDir& dir() const { return m_dir; }
    const Schedule& schedule() const { return m_schedule; }
    // The frames the controller received after the first `skip`, from the first busy query on.
    QStringList received_after(std::size_t skip) {
        QStringList out;
        bool started = false;
        const auto all = m_sim.frames();
        for (std::size_t i = skip; i < all.size(); ++i) {
            started = started || all[i].name == "busy query";
            if (started)
                out << qs(all[i].hex) + "\t" + qs(all[i].name);
        }
        return out;
    }
    // The upload record's entries.
    QJsonArray history() const { return QJsonDocument::fromJson(cli({"history", "--json"}).out.toUtf8()).array(); }

private:
    QTemporaryDir m_links;
    Schedule m_schedule;
    ProgramDir m_dir;
    Controller m_sim;
    QString m_holiday;
};

// The line of `due` for the day, without its port and device.
QString due_line(const Run& r, const QString& day) {
    for (const QString& line : lines(r.out))
        if (line.section('\t', 2, 2) == day)
            return line.section('\t', 2);
    return {};
}

} // namespace

class TestCliDue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void holiday_week_goes_out_and_comes_back() {
        Site site;
        QVERIFY(site.started());
        QCOMPARE(site.cli({"upload", "--port", "COM1", "--all"}).code, 0);
        site.calendar("2027-02-17\tHoliday\tHalf term\n");

        // Seen on the Monday before: only Wednesday is due, and nothing is sent to see it.
        const std::size_t before = site.sim().frames().size();
        Run r = site.cli({"due", "--at", "2027-02-15 08:00"});
        QCOMPARE(r.code, 4);
        QCOMPARE(due_line(r, "WEDNESDAY"), QString("WEDNESDAY\t2027-02-17\tHoliday\tHalf term\tdiffers\tNormal week"));
        QCOMPARE(due_line(r, "THURSDAY"), QString("THURSDAY\t2027-02-18\tNormal week\t-\tin place\tNormal week"));
        QCOMPARE(lines(r.out).filter("\tin place\t").size(), 6);
        const QJsonObject wednesday =
            QJsonDocument::fromJson(
                site.cli({"due", "--at", "2027-02-15 08:00", "--json"}).out.toUtf8())["ports"][0]["slots"][2]
                .toObject();
        QCOMPARE(wednesday["state"].toString(), QString("differs"));
        QCOMPARE(wednesday["programme"].toString(), QString("Holiday"));

        // The dry run shows the holiday's Wednesday and opens no line.
        r = site.cli({"upload", "--due", "--at", "2027-02-15 08:00", "--dry-run"});
        QCOMPARE(r.code, 4);
        QVERIFY2(r.out.startsWith("COM1: would send WEDNESDAY for 2027-02-17 from Holiday (differs)\n"),
                 qPrintable(r.out));
        QCOMPARE(r.out.count("would send"), 1);

        // The due upload sends that day alone, exactly as the holiday programme's frames.
        r = site.cli({"upload", "--due", "--at", "2027-02-15 08:00"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("COM1: Upload Completed!\n"));
        QVERIFY2(r.err.contains("COM1: Wednesday 2027-02-17: Holiday due, the controller holds Normal week"),
                 qPrintable(r.err));
        const QStringList expected = site.frames_of("WED", site.holiday());
        QTRY_VERIFY(site.received_after(before).size() >= expected.size());
        QCOMPARE(site.received_after(before).mid(0, expected.size()), expected);
        QCOMPARE(site.received_after(before).filter("day header").size(), 1);
        const QJsonObject entry = site.history().last().toObject();
        QCOMPARE(entry["outcome"].toString(), QString("Upload Completed!"));
        QCOMPARE(entry["days"].toArray().size(), 1);
        QCOMPARE(entry["days"][0]["programme"].toString(), QString("Holiday"));
        QCOMPARE(entry["days"][0]["date"].toString(), QString("2027-02-17"));

        // Right after, nothing is due: no line is opened and nothing recorded.
        const qsizetype entries = site.history().size();
        r = site.cli({"upload", "--due", "--at", "2027-02-15 08:05"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("COM1: nothing due\n"));
        QCOMPARE(site.history().size(), entries);
        QCOMPARE(site.cli({"due", "--at", "2027-02-16 23:00"}).code, 0);

        // After the holiday, the normal Wednesday goes back.
        r = site.cli({"due", "--at", "2027-02-18 09:00"});
        QCOMPARE(r.code, 4);
        QCOMPARE(due_line(r, "WEDNESDAY"), QString("WEDNESDAY\t2027-02-24\tNormal week\t-\tdiffers\tHoliday"));
        const std::size_t second = site.sim().frames().size();
        QCOMPARE(site.cli({"upload", "--due", "--at", "2027-02-18 09:00"}).code, 0);
        const QStringList normal = site.frames_of("WED", site.normal());
        QTRY_VERIFY(site.received_after(second).size() >= normal.size());
        QCOMPARE(site.received_after(second).mid(0, normal.size()), normal);
        QCOMPARE(site.cli({"due", "--at", "2027-02-18 09:00"}).code, 0);
    }

    // A programme the calendar names that cannot be read: its slot is named and not sent, the
    // others go out, and the run fails so that it is looked at.
    void unreadable_programme_sends_the_rest() {
        Site site;
        QVERIFY(site.started());
        site.calendar("2027-02-17\tHoliday\n");
        QFile holiday(site.holiday());
        QVERIFY(holiday.open(QIODevice::WriteOnly | QIODevice::Truncate));
        holiday.write(QByteArray(4096, 'x'));
        holiday.close();
        const Run r = site.cli({"upload", "--due", "--at", "2027-02-15 08:00"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString("COM1: Upload Completed!\n"));
        QVERIFY2(r.err.contains("vestomark-cli: COM1: Wednesday 2027-02-17: cannot be resolved: the programme "
                                "\"Holiday\""),
                 qPrintable(r.err));
        const QJsonArray days = site.history().last()["days"].toArray();
        QCOMPARE(days.size(), 6);
        for (const QJsonValue& d : days)
            QVERIFY(d["day"].toString() != "WEDNESDAY");
        QCOMPARE(site.cli({"due", "--at", "2027-02-15 08:00"}).code, 1);
    }

    // A due day with findings of check is held back as upload holds such days back, and goes
    // with --force.
    void days_with_findings_wait_for_force() {
        Site site;
        QVERIFY(site.started());
        QCOMPARE(site.cli({"upload", "--port", "COM1", "--all"}).code, 0);
        site.calendar("2027-02-17\tHoliday\n");
        QCOMPARE(on_file(site.holiday(), {"add", "WED", "--time", "11:00:00", "--media", "MP3", "--zones", ""}).code,
                 0);
        const qsizetype entries = site.history().size();
        Run r = site.cli({"upload", "--due", "--at", "2027-02-15 08:00"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains("the programme \"Holiday\" has findings in days that are due:\nDAY\tSTEP\tTIME\tWHAT\n"
                                "WEDNESDAY\t2\t11:00:00\tno zone is open\n"),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("COM1: Wednesday 2027-02-17: cannot be resolved: the day has the findings above "
                                "(--force sends it anyway)"),
                 qPrintable(r.err));
        QCOMPARE(site.history().size(), entries);
        r = site.cli({"upload", "--due", "--force", "--at", "2027-02-15 08:00"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("COM1: Upload Completed!\n"));
        QCOMPARE(site.history().last()["days"][0]["programme"].toString(), QString("Holiday"));
    }

    // The window holds the line (its port class takes the device's lock): the due upload waits
    // for it, and goes ahead once the window lets go; held throughout, it gives up with exit 5.
    void line_held_by_the_window() {
        Site site;
        QVERIFY(site.started());
        SerialPort window;
        QCOMPARE(window.open(site.link().toStdString()), SerialPort::OpenResult::Opened);

        QProcess run;
        run.start(site.dir().program(), site.dir().arguments(site.schedule(), {"upload", "--due"}));
        QVERIFY(run.waitForStarted());
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromUtf8(run.readAllStandardError()))
                .contains("COM1: the line is held by " + QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
            30000);
        QVERIFY2(err.contains("waiting up to 60 seconds for it"), qPrintable(err));
        QVERIFY(window.close());
        QVERIFY(run.waitForFinished(90000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()), QString("COM1: Upload Completed!\n"));

        // Held for the whole wait: nothing is sent, and the next run has it all to do.
        append(site.dir().path("vestomark.ini"), "[due]\nline_wait=0\n");
        site.schedule().ok({"modify", "MON", "1", "--time", "07:30:00"});
        QCOMPARE(window.open(site.link().toStdString()), SerialPort::OpenResult::Opened);
        const qsizetype entries = site.history().size();
        const Run held = site.cli({"upload", "--due"});
        QCOMPARE(held.code, 5);
        QCOMPARE(held.out, QString("COM1: line held by another program\n"));
        QVERIFY2(held.err.contains("vestomark-cli: COM1: line held by another program ("), qPrintable(held.err));
        QCOMPARE(site.history().size(), entries);
        window.close();
        QCOMPARE(site.cli({"upload", "--due"}).code, 0);
    }

    // A run killed in the middle of a day: nothing of the schedule or the programmes changes, and
    // the next run sends every day that is not known to be on the controller.
    void killed_run_is_finished_by_the_next() {
        Site site;
        QVERIFY(site.started());
        site.calendar("2027-02-17\tHoliday\n");
        const QByteArray schedule = site.schedule().file_hash();
        const std::string rows = site.schedule().snapshot();
        const auto holiday_hash = [&] {
            QFile f(site.holiday());
            return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                               : QByteArray();
        };
        const QByteArray holiday = holiday_hash();
        QProcess run;
        run.start(site.dir().program(),
                  site.dir().arguments(site.schedule(), {"upload", "--due", "--at", "2027-02-15 08:00"}));
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(site.sim().count("day header") >= 2, 60000);
        run.kill();
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);

        const Run next = site.cli({"upload", "--due", "--at", "2027-02-15 08:00"});
        QCOMPARE(next.code, 0);
        QCOMPARE(next.out, QString("COM1: Upload Completed!\n"));
        QCOMPARE(site.history().last()["days"].toArray().size(), 7);
        QCOMPARE(site.cli({"due", "--at", "2027-02-15 08:00"}).code, 0);
        QCOMPARE(site.schedule().file_hash(), schedule);
        QCOMPARE(site.schedule().snapshot(), rows);
        QCOMPARE(holiday_hash(), holiday);

        // An ordinary upload records the programme it sent, the working schedule's or --programme's.
        QCOMPARE(site.cli({"upload", "--port", "COM1", "WED"}).code, 0);
        Run r = site.cli({"due", "--at", "2027-02-15 08:00"});
        QCOMPARE(due_line(r, "WEDNESDAY"), QString("WEDNESDAY\t2027-02-17\tHoliday\t-\tdiffers\tNormal week"));
        QCOMPARE(site.cli({"--programme", "Holiday", "upload", "--port", "COM1", "WED"}).code, 0);
        r = site.cli({"due", "--at", "2027-02-15 08:00"});
        QCOMPARE(r.code, 0);
        QCOMPARE(due_line(r, "WEDNESDAY"), QString("WEDNESDAY\t2027-02-17\tHoliday\t-\tin place\tHoliday"));
    }

    void wrong_usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("days with --due") << QStringList{"upload", "--due", "MON"} << "give no days or --all";
        QTest::newRow("--all with --due") << QStringList{"upload", "--due", "--all"} << "give no days or --all";
        QTest::newRow("--at without --due")
            << QStringList{"upload", "--port", "COM1", "MON", "--at", "2027-02-15 08:00"} << "--at goes with --due";
        QTest::newRow("--dry-run without --due")
            << QStringList{"upload", "--port", "COM1", "MON", "--dry-run"} << "--dry-run goes with --due";
        QTest::newRow("a date that does not exist")
            << QStringList{"due", "--port", "COM1", "--at", "2027-02-30 08:00"} << "is not a local date and time";
        QTest::newRow("no time") << QStringList{"due", "--port", "COM1", "--at", "2027-02-15"}
                                 << "is not a local date and time";
        QTest::newRow("a programme with --due")
            << QStringList{"--programme", "Normal week", "upload", "--due", "--port", "COM1"} << "give no --programme";
        QTest::newRow("no port anywhere") << QStringList{"due"} << "due needs --port COMn, or ports in [due]";
    }
    void wrong_usage() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Schedule s;
        const ProgramDir dir(QStringLiteral("/nonexistent/tty"));
        const Run r = dir.cli(s, args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestCliDue)
#include "test_cli_due.moc"
