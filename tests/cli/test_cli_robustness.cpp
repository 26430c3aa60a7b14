// vestomark-cli on damaged schedule files and on outsized or malformed input: every refusal is a
// message and an exit code, and leaves the file's bytes as they were.

#include "CliRun.h"
#include "ScheduleDatabase.h"
#include "SqlProbe.h"

#include <QtTest>

namespace {

// Runs statements on the schedule's file after making the named tables accept NULL.
void damage(const Schedule& s, const QStringList& loose_tables, const QString& statements) {
    ScheduleDatabase db(kTestPassword);
    db.connect(s.path());
    for (const QString& table : loose_tables)
        loosen_table(db, table.toStdString());
    if (!statements.isEmpty())
        exec_sql(db, statements.toStdString());
}

// What a refused command must leave: the same rows and the same bytes.
struct Unchanged {
    const Schedule& s;
    std::string rows = s.snapshot();
    QByteArray hash = s.file_hash();
    bool holds() const { return s.snapshot() == rows && s.file_hash() == hash; }
};

} // namespace

class TestCliRobustness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A chosen entry whose code cannot be read would be stored with the code of another entry:
    // ADD, MODIFY and import refuse, name the lookup row and store nothing.
    void unreadableLookupCodes_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("named");
        const QStringList tables{"MediaTable", "modeTable", "MusicTable"};
        const QStringList faults{"UPDATE MediaTable SET MediaHex = NULL WHERE Media = 'MP3'",
                                 "UPDATE modeTable SET modeHex = NULL WHERE mode = 'ALL'",
                                 "UPDATE MusicTable SET MusicHex = NULL WHERE MusicID = '9'"};
        const QStringList named{"the code of 'MP3' in MediaTable (column MediaHex) cannot be read",
                                "the code of 'ALL' in modeTable (column modeHex) cannot be read",
                                "the code of '9' in MusicTable (column MusicHex) cannot be read"};
        for (int i = 0; i < tables.size(); ++i)
            QTest::newRow(qPrintable(tables[i])) << tables[i] << faults[i] << named[i];
    }
    void unreadableLookupCodes() {
        QFETCH(QString, table);
        QFETCH(QString, fault);
        QFETCH(QString, named);
        const Schedule s;
        s.ok({"add", "MON", "--time", "08:00:00", "--media", "CD"});
        const QString exported = s.ok({"export", "-"});
        damage(s, {table}, fault);
        const Unchanged unchanged{s};
        const QStringList choice{"--media", "MP3", "--mode", "ALL", "--track", "9"};

        Run r = s.cli(QStringList{"add", "MON", "--time", "10:00:00"} + choice);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("The task could not be saved, please try again!\n"), qPrintable(r.err));
        QVERIFY2(r.err.endsWith("vestomark-cli: " + named + "; nothing was stored\n"), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(unchanged.holds());

        r = s.cli(QStringList{"modify", "MON", "1"} + choice);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.endsWith("vestomark-cli: " + named + "; nothing was stored\n"), qPrintable(r.err));
        QVERIFY(unchanged.holds());

        QString json = exported;
        json.replace("\"media\": \"CD\", \"mode\": \"ONE\", \"track\": 1",
                     "\"media\": \"MP3\", \"mode\": \"ALL\", \"track\": 9");
        QVERIFY(json != exported);
        r = s.cli({"import", "-"}, json.toUtf8());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.endsWith("vestomark-cli: -: MONDAY: " + named + "; nothing was imported\n"), qPrintable(r.err));
        QVERIFY(unchanged.holds());

        // What is stored can still be sent.
        QCOMPARE(s.cli({"frames", "MON"}).code, 0);
    }

    // A stored value that does not read as the program writes it, beside good rows: every command
    // that reads the day's tasks ends with the day, the step and the column, exit 1, and changes
    // nothing; never an exception that aborts the program. An upload of the day would fail too.
    void unreadableStoredValues_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unsendable");
        const QString step3 = " WHERE week = '0x01,' AND steptitle = 3";
        QTest::newRow("step number in letters") << "UPDATE SendMessageTable SET steptitle = 'x'" + step3
                                                << "MONDAY step 3: column steptitle 'x' is not a step number" << true;
        QTest::newRow("empty step number") << "UPDATE SendMessageTable SET steptitle = ''" + step3
                                           << "MONDAY step 3: column steptitle '' is not a step number" << true;
        QTest::newRow("step number beyond int")
            << "UPDATE SendMessageTable SET steptitle = 9999999999" + step3
            << "MONDAY step 3: column steptitle '9999999999' is not a step number" << true;
        QTest::newRow("NULL remark") << "UPDATE SendMessageTable SET remark = NULL" + step3
                                     << "MONDAY step 3: column remark is empty (NULL)" << false;
    }
    void unreadableStoredValues() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, unsendable);
        const Schedule s;
        for (const char* t : {"08:00:00", "09:00:00", "10:00:00"})
            s.ok({"add", "MON", "--time", t, "--media", "MP3"});
        damage(s, {"SendMessageTable"}, fault);
        const Unchanged unchanged{s};
        const QList<QStringList> commands{{"tasks", "MON"},
                                          {"tasks", "MON", "--json"},
                                          {"modify", "MON", "1", "--remark", "z"},
                                          {"delete", "MON", "1"},
                                          {"copy", "MON", "TUE"},
                                          {"export", "-"},
                                          {"add", "MON", "--time", "11:00:00", "--media", "MP3"}};
        for (const QStringList& args : commands) {
            const Run r = s.cli(args);
            QVERIFY2(r.code == 1 && r.err == "vestomark-cli: " + message + "\n" && r.out.isEmpty(),
                     qPrintable(args.join(' ') + ": exit " + QString::number(r.code) + ": " + r.err));
            QVERIFY(unchanged.holds());
        }
        const Run frames = s.cli({"frames", "MON"});
        QCOMPARE(frames.code, unsendable ? 1 : 0);
        QCOMPARE(frames.err.contains("Download failed, please re-download!"), unsendable);
    }
};

QTEST_GUILESS_MAIN(TestCliRobustness)
#include "test_cli_robustness.moc"
