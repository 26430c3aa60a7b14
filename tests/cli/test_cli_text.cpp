// The command line's text forms: what it accepts for days, times and zone lists, and how it
// writes cells, JSON strings and choice lists.

#include "CliArgs.h"
#include "CliText.h"
#include "TerminalTexts.h"
#include "link/DeviceSenders.h"
#include "link/PortErrors.h"
#include "link/UploadSession.h"

#include <cerrno>

#include <QtTest>

namespace {
// Decodes the bytes as UTF-8, so invalid bytes would become replacement characters and two
// different strings could compare equal. Tests whose results can hold such bytes compare
// QByteArray instead, as shortened_values() does.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

// Calls the text functions directly in this process; no vestomark-cli is started. A slot with a
// `_data` partner runs once for each row that partner adds, and no members are shared, so a row or
// slot can be added or moved without touching the others.
class TestCliText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void days_data() {
        QTest::addColumn<QString>("text");
        // Days count from 1 for Monday to 7 for Sunday, which leaves 0 free to stand for a
        // refusal.
        QTest::addColumn<int>("code"); // 0: refused
        QTest::newRow("full name") << "WEDNESDAY" << 3;
        QTest::newRow("any case") << "wEdNeSdAy" << 3;
        QTest::newRow("short name") << "sun" << 7;
        QTest::newRow("number") << "1" << 1;
        QTest::newRow("number 7") << "7" << 7;
        QTest::newRow("number 0") << "0" << 0;
        QTest::newRow("number 8") << "8" << 0;
        // "sun" is accepted while "WE" and "WEDS" are not, so a prefix match in either direction
        // would be too lenient.
        QTest::newRow("two letters") << "WE" << 0;
        QTest::newRow("partial name") << "WEDS" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void days() {
        QFETCH(QString, text);
        QFETCH(int, code);
        const auto day = parse_day(text.toStdString());
        QCOMPARE(day ? int(*day) : 0, code);
    }

    void times_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("power");       // HH:MM instead of HH:MM:SS
        QTest::addColumn<QString>("expected"); // HH:MM:SS, or empty when refused
        QTest::newRow("task time") << "14:30:05" << false << "14:30:05";
        // The hour may have one digit and comes back padded; the minute may not, as the row for
        // 10:5:00 shows.
        QTest::newRow("one-digit hour") << "9:05:07" << false << "09:05:07";
        QTest::newRow("midnight") << "00:00:00" << false << "00:00:00";
        QTest::newRow("last second") << "23:59:59" << false << "23:59:59";
        QTest::newRow("hour 24") << "24:00:00" << false << "";
        QTest::newRow("minute 60") << "10:60:00" << false << "";
        QTest::newRow("one-digit minute") << "10:5:00" << false << "";
        QTest::newRow("no seconds") << "10:05" << false << "";
        // The usual number conversions accept a leading plus sign, and they stop quietly at the
        // first character that is no digit. This row and the next require the whole text to be
        // checked.
        QTest::newRow("sign") << "+1:00:00" << false << "";
        QTest::newRow("trailing text") << "10:00:00x" << false << "";
        // A power time has no seconds; they read as zero, so 06:30 is written back as 06:30:00.
        QTest::newRow("power time") << "06:30" << true << "06:30:00";
        QTest::newRow("power with seconds") << "06:30:00" << true << "";
        QTest::newRow("power 25") << "25:00" << true << "";
    }
    void times() {
        QFETCH(QString, text);
        QFETCH(bool, power);
        QFETCH(QString, expected);
        // The parsed value is written back with play_time_text(), so one comparison covers both
        // the parse and the padding. A refusal becomes a null QString, which equals the empty text
        // in the row.
        const auto t = power ? parse_power_time(text.toStdString()) : parse_task_time(text.toStdString());
        QCOMPARE(t ? qs(play_time_text(*t)) : QString(), expected);
    }

    void zone_lists_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical"); // the set written back; "!" + part of the reason when refused
        QTest::newRow("list and range") << "1,3,9-12"
                                        << "1,3,9-12";
        // The pieces form a set: 10 is given twice, alone and inside 9-11, and counts once. What
        // is left is 1, 3, 9, 10, 11 and 12, and the last four are written as the range 9-12.
        QTest::newRow("unordered, overlapping") << "12,9-11,3,1,10"
                                                << "1,3,9-12";
        // An empty text is a valid list that selects no zone, whereas an empty piece between two
        // commas is refused further down.
        QTest::newRow("empty: no zone") << ""
                                        << "";
        QTest::newRow("all shown zones") << "1-20"
                                         << "1-20";
        QTest::newRow("one-zone range") << "5-5"
                                        << "5";
        QTest::newRow("zone 21") << "1,21"
                                 << "!zone 21 is not offered";
        // The start of the range is valid, so both ends have to be held against the limit; the
        // reason names the zone that breaks it, not the whole range.
        QTest::newRow("range to 21") << "18-21"
                                     << "!zone 21 is not offered";
        QTest::newRow("zone 0") << "0"
                                << "!zone 0 is not offered";
        QTest::newRow("backwards") << "12-9"
                                   << "!runs backwards";
        QTest::newRow("empty piece") << "1,,2"
                                     << "!'' is not a zone number";
        QTest::newRow("word") << "all"
                              << "!'all' is not a zone number";
        // The dash has no number before it, so this is neither a range nor a zone. The row checks
        // the end of the reason and leaves open how the piece is quoted.
        QTest::newRow("negative") << "-3"
                                  << "!is not a zone number";
    }
    void zone_lists() {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        std::string why;
        // 20 is the highest zone offered, which is why the rows use 21 as the first refused
        // number. The reason for a refusal comes back through `why`.
        const auto zones = parse_zone_list(text.toStdString(), 20, &why);
        if (canonical.startsWith('!')) {
            QVERIFY(!zones);
            // mid(1) drops the "!" that marks the row as a refusal. The rest needs only to be a
            // part of the reason, so the wording around it may change.
            QVERIFY2(qs(why).contains(canonical.mid(1)), why.c_str());
        } else {
            // When a valid list is refused by mistake, the reason it gave becomes the failure
            // message.
            QVERIFY2(zones, why.c_str());
            QCOMPARE(qs(format_zone_list(*zones)), canonical);
        }
    }

    // In the mixed list below, 1 and 2 are a run of only two and stay quoted one by one. "07" has
    // a leading zero, so it is not a plain number and does not join the run after it, and 8, 9, 10
    // become 8-10 without quotes.
    void choice_descriptions() {
        std::vector<std::string> tracks;
        for (int i = 1; i <= 255; ++i)
            tracks.push_back(std::to_string(i));
        QCOMPARE(qs(describe_choices(tracks)), QString("1-255"));
        // Only plain numbers in runs of three or more become ranges.
        QCOMPARE(qs(describe_choices({"1", "2", "07", "8", "9", "10", "A"})), QString("'1', '2', '07', 8-10, 'A'"));
        QCOMPARE(qs(describe_choices({"ONE", "REPEAT ALL"})), QString("'ONE', 'REPEAT ALL'"));
        // With nothing to choose from the description is empty, not a pair of quotes.
        QCOMPARE(qs(describe_choices({})), QString());
    }

    void cells_and_json_strings() {
        // One task stays one line and one cell whatever its remark holds.
        QCOMPARE(qs(tsv_cell("a\tb\nc\r\\d")), QString("a\\tb\\nc\\r\\\\d"));
        // The length is passed because a std::string made from the bare literal would end at the
        // NUL and hold just "a".
        QCOMPARE(qs(tsv_cell(std::string("a\0b", 3))), QString("a\\0b"));
        QCOMPARE(qs(json_string("say \"hi\"\\\n\t\x01 é")), QString::fromUtf8("\"say \\\"hi\\\"\\\\\\n\\t\\u0001 é\""));
        // Holds characters of one, two, three and four bytes, so every length UTF-8 allows is
        // accepted.
        QVERIFY(is_valid_utf8("plain, é, 中文, \xF0\x9F\x8E\xB5"));
        // The byte E9 announces a three-byte character, but the "t" after it is no continuation
        // byte.
        QVERIFY(!is_valid_utf8("\xE9t\xE9"));    // Latin-1
        QVERIFY(!is_valid_utf8("\xC3"));         // cut short
        // These two bytes would decode to "/", which fits in one byte; UTF-8 allows just the
        // shortest form.
        QVERIFY(!is_valid_utf8("\xC0\xAF"));     // overlong
        // The bytes follow the three-byte pattern but give U+D800, a surrogate, which is not a
        // character of its own.
        QVERIFY(!is_valid_utf8("\xED\xA0\x80")); // surrogate
    }

    // 40 characters are quoted whole; from 41 on the first 40 and "…". A character is counted
    // whole however many bytes it takes; a byte that starts none counts as one.
    void shortened_values_data() {
        // The columns are QByteArray because some rows hold bytes that are not UTF-8 and would not
        // survive a QString.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("shown");
        const QByteArray e = "\xC3\xA9";
        const QByteArray dots = "\xE2\x80\xA6";
        QTest::newRow("40 characters") << e.repeated(40) << e.repeated(40);
        QTest::newRow("41 characters") << e.repeated(41) << e.repeated(40) + dots;
        QTest::newRow("four-byte characters")
            << QByteArray("\xF0\x9F\x8E\xB5").repeated(50) << QByteArray("\xF0\x9F\x8E\xB5").repeated(40) + dots;
        // Each FF byte counts as one character, so 45 of them are over the limit and 40 are kept.
        QTest::newRow("bytes of no character") << QByteArray(45, '\xFF') << QByteArray(40, '\xFF') + dots;
        // E2 announces three bytes but only 80 follows, so the two count as one character each, 41
        // in all. The first 40 are the 39 x and the E2; the 80 is cut off and the dots follow.
        QTest::newRow("character cut short at the end")
            << QByteArray(39, 'x') + "\xE2\x80" << QByteArray(39, 'x') + "\xE2" + dots;
    }
    void shortened_values() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(shorten(text.toStdString())), shown);
        // quote() puts its marks around the shortened text, so the marks do not count towards the
        // 40 characters.
        QCOMPARE(QByteArray::fromStdString(quote(text.toStdString())), "'" + shown + "'");
    }

    // Where a JSON parse stopped, as an editor would take the operator there.
    void text_positions_data() {
        QTest::addColumn<QString>("text");
        // The offset counts bytes from 0, while lines and columns count from 1 and columns count
        // characters. In the UTF-8 row, offset 7 has four characters before it: a quote, é in two
        // bytes, 中 in three and another quote. That makes column 5, where counting bytes would
        // give 8.
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("position");
        QTest::newRow("start") << "{}" << 0 << "line 1, column 1";
        QTest::newRow("first line") << "{\"a\" x}" << 5 << "line 1, column 6";
        QTest::newRow("third line") << "{\n  \"a\": 1,\n  x\n}" << 14 << "line 3, column 3";
        // A line feed still belongs to the line it ends; the new line begins with the byte after
        // it, as the next row shows.
        QTest::newRow("at a line feed") << "{\n\n" << 1 << "line 1, column 2";
        QTest::newRow("after a line feed") << "{\n\n" << 2 << "line 2, column 1";
        // Characters, not bytes: each of the two before x takes two or three bytes.
        QTest::newRow("UTF-8 before") << "\"\u00e9\u4e2d\" x" << 7 << "line 1, column 5";
        // The text has two bytes, so an offset of 9 must be taken as its end instead of being read
        // beyond it.
        QTest::newRow("past the end") << "{\n" << 9 << "line 2, column 1";
    }
    void text_positions() {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(QString, position);
        QCOMPARE(qs(text_position(text.toStdString(), static_cast<std::size_t>(offset))), position);
    }

    // The session's window texts on a terminal: words to act on, or nothing where the outcome line
    // says it; a busy port names the programs that hold it; other texts pass as they are.
    void terminal_texts_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<int>("holders"); // how many the lookup finds
        // The window text is built by port_error_message() and not typed out, so the rows follow
        // that function's wording; the expected terminal text is spelled out in full.
        const std::string busy =
            port_error_message("Can not open the currently selected port!", PortStep::Open, "/dev/ttyUSB0", EBUSY, {});
        QTest::newRow("busy port, two holders")
            << qs(busy)
            << "Can not open the currently selected port!\nDevice: /dev/ttyUSB0\nAnother program holds /dev/ttyUSB0: "
               "VESTOMARK (process 41) and minicom (process 42). Close it (or end its use of the port), then run the "
               "command again."
            << 2;
        QTest::newRow("busy port, holder not visible")
            << qs(busy)
            << "Can not open the currently selected port!\nDevice: /dev/ttyUSB0\nAnother program holds /dev/ttyUSB0, "
               "one this user cannot see (\"sudo fuser -v /dev/ttyUSB0\" names it). Close it, then run the command "
               "again."
            << 0;
        const std::string missing =
            port_error_message("Can not open the currently selected port!", PortStep::Open, "/dev/ttyUSB0", ENOENT, {});
        // The lookup would find a holder here, yet the text has to come back unchanged: holders
        // are named for a busy port, not for a missing one.
        QTest::newRow("missing device") << qs(missing) << qs(missing) << 1;
        QTest::newRow("time-out") << UploadSession::kConnectionTimedOut
                                  << "the controller stopped answering (no ready reply to 4 polls in a row); check "
                                     "that it is switched on and that its cable is plugged in"
                                  << 0;
        QTest::newRow("lost line") << UploadSession::kConnectionLost
                                   << "the line to the controller was lost; check the cable and the adapter, then run "
                                      "the upload again"
                                   << 0;
        // An empty result means that there is nothing to print for this window text.
        QTest::newRow("failed: the outcome line says it") << UploadSession::kDownloadFailed << "" << 0;
        QTest::newRow("busy query not sent") << QString::fromUtf8(DeviceSenders::kBusyQueryNotSent)
                                             << "the busy query could not be written to the port" << 0;
        QTest::newRow("disconnect sent") << QString::fromUtf8(DeviceSenders::kDisconnectSent)
                                         << "the disconnect command was sent" << 0;
        QTest::newRow("a record message") << "The upload record could not be written"
                                          << "The upload record could not be written" << 0;
    }
    void terminal_texts() {
        QFETCH(QString, window);
        QFETCH(QString, terminal);
        QFETCH(int, holders);
        std::string asked;
        // Stands in for the search for processes: it notes the device it is asked about and
        // returns the first `holders` of two fixed entries. A row may therefore ask for 0, 1 or 2;
        // more would read past the end of the vector.
        const auto lookup = [&](const std::string& device) {
            asked = device;
            const std::vector<PortHolder> all{{"VESTOMARK", 41}, {"minicom", 42}};
            return std::vector<PortHolder>(all.begin(), all.begin() + holders);
        };
        QCOMPARE(qs(terminal_text(window.toStdString(), lookup)), terminal);
        // terminal_text() is given no device, so the path it looks up has to come out of the
        // window text itself.
        if (terminal.contains("Another program"))
            QCOMPARE(qs(asked), QString("/dev/ttyUSB0"));
        QVERIFY(is_day_box_prompt(UploadSession::kSelectDays));
    }

    void remark_problems_data() {
        QTest::addColumn<QByteArray>("remark");
        QTest::addColumn<QString>("problem"); // empty: accepted
        QTest::newRow("empty") << QByteArray() << "";
        // The limit counts characters, not bytes: these 200 bytes pass, and so do the 400 of the
        // next row, while 101 single-byte characters are one too many.
        QTest::newRow("100 characters of two bytes") << QByteArray("\xC3\xA9").repeated(100) << "";
        QTest::newRow("100 characters of four bytes") << QByteArray("\xF0\x9F\x8E\xB5").repeated(100) << "";
        QTest::newRow("101 characters") << QByteArray(101, 'r') << "the remark is longer than 100 characters";
        // The explicit length keeps the NUL and the "b" in the array.
        QTest::newRow("a NUL") << QByteArray("a\0b", 3) << "the remark holds a NUL character";
        QTest::newRow("Latin-1") << QByteArray("caf\xE9") << "the remark is not UTF-8 text";
    }
    void remark_problems() {
        QFETCH(QByteArray, remark);
        QFETCH(QString, problem);
        QCOMPARE(qs(remark_problem(remark.toStdString())), problem);
    }

    void arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("options anywhere")
            << QStringList{"--db", "x.mdb", "add", "--time=10:00:00", "MON", "--media", "CD"} << "";
        // A word after an option that needs a value is taken as that value even when it looks like
        // an option itself.
        QTest::newRow("value starting with a dash") << QStringList{"add", "MON", "--remark", "-quiet-"} << "";
        // Everything after "--" is positional, so "--7" is not looked up as an option.
        QTest::newRow("after --") << QStringList{"delete", "MON", "--", "--7"} << "";
        QTest::newRow("unknown command") << QStringList{"remove", "MON"} << "unknown command 'remove'";
        QTest::newRow("option of another command")
            << QStringList{"tasks", "MON", "--all"} << "unknown option '--all' for tasks";
        QTest::newRow("given twice") << QStringList{"add", "MON", "--time", "1:00:00", "--time", "2:00:00"}
                                     << "--time is given twice";
        QTest::newRow("repeated port") << QStringList{"upload", "--port", "COM1", "--all", "--port=/dev/ttyUSB0"} << "";
        QTest::newRow("wait given twice")
            << QStringList{"upload", "--port", "COM1", "--wait", "1", "--wait", "2"} << "--wait is given twice";
        // Whether an option may be repeated depends on the command: upload takes several ports,
        // probe one.
        QTest::newRow("probe takes one port")
            << QStringList{"probe", "--port", "COM1", "--port", "COM2"} << "--port is given twice";
        QTest::newRow("missing value") << QStringList{"add", "MON", "--media"} << "--media needs a value";
        QTest::newRow("flag with value") << QStringList{"frames", "--all=yes"} << "--all takes no value";
    }
    void arguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        std::vector<std::string> words;
        for (const auto& a : args)
            words.push_back(a.toStdString());
        // parse_args() reports a wrong command line by throwing UsageError. A failed QVERIFY2
        // returns from the function instead of throwing, so the handler below sees errors of the
        // parser and not failed checks.
        try {
            const ParsedArgs p = parse_args(words);
            QVERIFY2(error.isEmpty(), "accepted");
            // The tag is a plain char pointer; with QByteArray on one side the characters are
            // compared, not the addresses.
            if (QTest::currentDataTag() == QByteArray("options anywhere")) {
                QCOMPARE(qs(p.command), QString("add"));
                QCOMPARE(qs(*p.db), QString("x.mdb"));
                QCOMPARE(qs(*p.value("--time")), QString("10:00:00"));
                QCOMPARE(p.positional, std::vector<std::string>{"MON"});
            }
            if (QTest::currentDataTag() == QByteArray("value starting with a dash"))
                QCOMPARE(qs(*p.value("--remark")), QString("-quiet-"));
            if (QTest::currentDataTag() == QByteArray("after --"))
                QCOMPARE(p.positional, (std::vector<std::string>{"MON", "--7"}));
            if (QTest::currentDataTag() == QByteArray("repeated port")) {
                // all_values() keeps the order of the command line and holds both spellings,
                // "--port COM1" and "--port=...", while value() gives the first.
                QCOMPARE(p.all_values("--port"), (std::vector<std::string>{"COM1", "/dev/ttyUSB0"}));
                QCOMPARE(qs(*p.value("--port")), QString("COM1"));
            }
        } catch (const UsageError& e) {
            // A row that expects acceptance ends up here when the parser refuses it, and fails
            // with the parser's own message.
            QVERIFY2(!error.isEmpty(), e.what());
            QVERIFY2(QString(e.what()).contains(error), e.what());
        }
    }
};

// Starts a QCoreApplication without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestCliText)
#include "test_cli_text.moc"
