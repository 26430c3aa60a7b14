// The upload record through the command line against the controller simulator: what an upload
// writes into it, what status and history make of it, and that a record which cannot be written
// changes nothing of the upload.

#include "CliRun.h"
#include "LinkTestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Two controllers, COM1 and COM2, behind a program directory of the test's own.
class Rig {
public:
    Rig() : m_dir(link("one")) {
        QFile ini(m_dir.path("vestomark.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write vestomark.ini");
        ini.write(QString("[database]\npassword=%1\n[ports]\nCOM1=%2\nCOM2=%3\n")
                      .arg(kTestPassword, link("one"), link("two"))
                      .toUtf8());
    }
    QString link(const QString& name) const { return m_links.path() + "/" + name; }
    Run cli(const QStringList& args) const { return m_dir.cli(m_schedule, args); }
    QString ok(const QStringList& args) const {
        const Run r = cli(args);
        if (r.code != 0)
            qFatal("%s failed: %s", qPrintable(args.join(' ')), qPrintable(r.err));
        return r.out;
    }
    QString record_path() const { return m_dir.path("upload-record.jsonl"); }
    QJsonArray history() const { return QJsonDocument::fromJson(ok({"history", "--json"}).toUtf8()).array(); }
    // status's NOW column by device and day ("/dev/x MONDAY").
    QMap<QString, QString> now() const {
        QMap<QString, QString> out;
        for (const QString& line : lines(ok({"status"})).mid(1)) {
            const QStringList cells = line.split('\t');
            out[cells[1] + " " + cells[0]] = cells[5];
        }
        return out;
    }

private:
    QTemporaryDir m_links;
    ProgramDir m_dir;
    Schedule m_schedule;
};

// Monday with two tasks, Tuesday with one; both clean for the check.
void fill(const Rig& rig) {
    rig.ok({"add", "MON", "--time", "08:00:00", "--media", "MP3", "--zones", "1", "--power-on", "06:00", "--power-off",
            "22:00"});
    rig.ok({"add", "MON", "--time", "09:00:00", "--media", "CD", "--zones", "2,3"});
    rig.ok({"add", "TUE", "--time", "10:00:00", "--media", "AUX", "--zones", "4"});
}

// SHA-256 of the day's frames as `frames DAY` prints them in hex, from the day header to the end
// of day: the bytes the hex stands for, one frame after the other. The busy query before them is
// the same for every day and not part of the day's digest.
QString frames_digest(const Rig& rig, const QString& day) {
    QByteArray bytes;
    bool in_day = false;
    for (const QString& line : lines(rig.ok({"frames", day}))) {
        const QStringList cells = line.split('\t');
        in_day = in_day || cells[1] == "day header";
        if (in_day)
            bytes += QByteArray::fromHex(cells[0].toLatin1());
        if (cells[1] == "end of day")
            break;
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A recorded time as status and the tooltips show it.
QString shown(const QString& recorded) {
    return QDateTime::fromString(recorded, Qt::ISODate).toLocalTime().toString("yyyy-MM-dd HH:mm");
}

QStringList day_names(const QJsonObject& entry) {
    QStringList names;
    for (const QJsonValue& d : entry["days"].toArray())
        names << d["day"].toString();
    return names;
}

} // namespace

class TestCliRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void completed_upload_records_the_frames_sent() {
        Rig rig;
        fill(rig);
        Controller controller(rig.link("one").toStdString());
        QVERIFY(controller.started());
        QCOMPARE(rig.ok({"upload", "--port", "COM1", "MON", "TUE", "WED"}), QString("Upload Completed!\n"));

        const QJsonArray history = rig.history();
        QCOMPARE(history.size(), 1);
        const QJsonObject entry = history[0].toObject();
        QCOMPARE(entry["port"].toString(), QString("COM1"));
        QCOMPARE(entry["device"].toString(), rig.link("one"));
        QCOMPARE(entry["outcome"].toString(), QString("Upload Completed!"));
        QVERIFY(entry["started"].toString() <= entry["ended"].toString());
        QCOMPARE(day_names(entry), (QStringList{"MONDAY", "TUESDAY", "WEDNESDAY"}));
        for (const QJsonValue& d : entry["days"].toArray())
            QCOMPARE(d["sha256"].toString(), frames_digest(rig, d["day"].toString()));

        const QStringList table = lines(rig.ok({"history"}));
        QCOMPARE(table[0], QString("STARTED\tENDED\tPORT\tDEVICE\tDAYS\tOUTCOME"));
        QVERIFY2(table[1].endsWith("\tCOM1\t" + rig.link("one") + "\tMONDAY,TUESDAY,WEDNESDAY\tUpload Completed!"),
                 qPrintable(table[1]));
    }

    void changed_days_per_device() {
        Rig rig;
        fill(rig);
        Controller one(rig.link("one").toStdString());
        Controller two(rig.link("two").toStdString());
        QVERIFY(one.started() && two.started());
        rig.ok({"upload", "--port", "COM1", "--all"});
        QMap<QString, QString> now = rig.now();
        QCOMPARE(now.size(), 7);
        for (const QString& day : now.keys())
            QCOMPARE(now[day], QString("unchanged"));

        rig.ok({"modify", "MON", "2", "--zones", "5"});
        now = rig.now();
        const QString when = shown(rig.history().at(0)["started"].toString());
        QCOMPARE(now[rig.link("one") + " MONDAY"],
                 QString("changed since the upload of %1 to %2").arg(when, rig.link("one")));
        for (const char* day : {"TUESDAY", "WEDNESDAY", "SUNDAY"})
            QCOMPARE(now[rig.link("one") + " " + day], QString("unchanged"));

        // The other device knows nothing of that upload; its own upload of Tuesday is all it has.
        rig.ok({"upload", "--port", "COM2", "TUE"});
        now = rig.now();
        QCOMPARE(now.size(), 14);
        QCOMPARE(now[rig.link("two") + " TUESDAY"], QString("unchanged"));
        for (const char* day : {"MONDAY", "WEDNESDAY", "SUNDAY"})
            QCOMPARE(now[rig.link("two") + " " + day], QString("never uploaded to this device"));
        QCOMPARE(now[rig.link("one") + " MONDAY"].left(13), QString("changed since"));
    }

    void failed_upload_records_the_days_it_got_through() {
        Rig rig;
        fill(rig);
        {
            Controller controller(rig.link("one").toStdString());
            QVERIFY(controller.started());
            rig.ok({"upload", "--port", "COM1", "MON"});
        }
        rig.ok({"modify", "MON", "1", "--zones", "1,2"});
        {
            // Answers Monday's busy query only: Monday goes out whole, Tuesday fails the session.
            Controller controller(rig.link("one").toStdString(), {"--busy-answers", "1"});
            QVERIFY(controller.started());
            const Run r = rig.cli({"upload", "--port", "COM1", "MON", "TUE"});
            QCOMPARE(r.out, QString("Download failed, please re-download!\n"));
        }
        const QJsonArray history = rig.history();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[1]["outcome"].toString(), QString("Download failed, please re-download!"));
        QCOMPARE(day_names(history[1].toObject()), (QStringList{"MONDAY", "TUESDAY"}));
        QCOMPARE(history[1]["days"][0]["sha256"].toString(), frames_digest(rig, "MON"));
        QVERIFY(history[1]["days"][1]["sha256"].toString() != frames_digest(rig, "TUE"));
        // Monday went out whole and was answered: the controller holds the new Monday, and the
        // record says so of that day alone. Tuesday, cut off, proves nothing.
        QCOMPARE(history[1]["days"][0]["received"].toBool(), true);
        QVERIFY(!history[1]["days"][1].toObject().contains("received"));
        QVERIFY(!history[0]["days"][0].toObject().contains("received")); // a completed session keeps its form
        QCOMPARE(rig.now()[rig.link("one") + " MONDAY"], QString("unchanged"));
        QCOMPARE(rig.now()[rig.link("one") + " TUESDAY"], QString("never uploaded to this device"));
    }

    void unwritable_record_changes_nothing_of_the_upload() {
        Rig rig;
        fill(rig);
        // A directory where the record file belongs: no one can append to it, not even root.
        QVERIFY(QDir().mkpath(rig.record_path()));
        Controller controller(rig.link("one").toStdString());
        QVERIFY(controller.started());
        const Run r = rig.cli({"upload", "--port", "COM1", "MON"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("Upload Completed!\n"));
        QCOMPARE(r.err.count("The upload record could not be written"), 1);

        // From its first busy query on, the controller received exactly what frames lists.
        const QStringList expected = lines(rig.ok({"frames", "MON"}));
        QStringList received;
        for (const auto& f : controller.frames())
            received << qs(f.hex) + "\t" + qs(f.name);
        const qsizetype first = received.indexOf(expected.value(0));
        QVERIFY(first >= 0);
        QCOMPARE(received.mid(first, expected.size()), expected);
        const Run history = rig.cli({"history"});
        QCOMPARE(history.code, 1);
        QVERIFY2(history.err.contains("cannot read the upload record"), qPrintable(history.err));
    }

    // What the command line makes is the user's alone, whatever the umask it was started with; a
    // file that was there keeps its permissions.
    void made_files_are_private() {
        const mode_t started_with = ::umask(022);
        Rig rig;
        fill(rig);
        Controller controller(rig.link("one").toStdString());
        QVERIFY(controller.started());
        rig.ok({"upload", "--port", "COM1", "MON"});
        const QString schedule = rig.record_path() + ".json";
        rig.ok({"export", schedule});
        const QString index = QString(rig.record_path()).replace(".jsonl", ".index");
        const auto mode = [](const QString& path) {
            return std::filesystem::status(path.toStdString()).permissions() & std::filesystem::perms::all;
        };
        const auto owner = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
        for (const QString& made : {rig.record_path(), index, schedule})
            QCOMPARE(mode(made), owner);

        const auto shared = owner | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
        std::filesystem::permissions(rig.record_path().toStdString(), shared);
        rig.ok({"upload", "--port", "COM1", "TUE"});
        QCOMPARE(mode(rig.record_path()), shared);
        QCOMPARE(rig.history().size(), 2);
        ::umask(started_with);
    }

    void check_and_forced_upload() {
        Rig rig;
        fill(rig);
        rig.ok({"add", "WED", "--time", "07:00:00", "--media", "MP3"});
        const Run clean = rig.cli({"check", "MON", "TUE"});
        QCOMPARE(clean.code, 0);
        QCOMPARE(clean.out, QString());
        QCOMPARE(clean.err, QString("2 days checked: no problems\n"));
        QCOMPARE(rig.cli({"check", "TUE"}).err, QString("1 day checked: no problems\n"));
        const Run found = rig.cli({"check"});
        QCOMPARE(found.code, 1);
        QCOMPARE(lines(found.out), (QStringList{"DAY\tSTEP\tTIME\tWHAT", "WEDNESDAY\t1\t07:00:00\tno zone is open"}));
        QCOMPARE(found.err, QString());

        Controller controller(rig.link("one").toStdString());
        QVERIFY(controller.started());
        const Run refused = rig.cli({"upload", "--port", "COM1", "--all"});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains("WEDNESDAY\t1\t07:00:00\tno zone is open") &&
                     refused.err.contains("nothing was sent"),
                 qPrintable(refused.err));
        QCOMPARE(controller.frames().size(), std::size_t(0));
        QVERIFY(!QFile::exists(rig.record_path()));

        const Run forced = rig.cli({"upload", "--port", "COM1", "WED", "--force"});
        QCOMPARE(forced.out, QString("Upload Completed!\n"));
        QVERIFY(forced.err.contains("no zone is open"));
        QCOMPARE(controller.count("task"), 1);
    }
};

QTEST_GUILESS_MAIN(TestCliRecord)
#include "test_cli_record.moc"
