// The calendar as a value and as a file: what a date resolves to, how additions and removals cut
// ranges, and the line-numbered refusals of a bad file.

#include "programmes/Calendar.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

namespace {

// Text that is not an ISO date gives a null QDate and no error, so a mistyped date in a table
// reaches the calendar as an invalid date and the row fails there.
QDate d(const char* iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A calendar built by parsing lines and then applying "+FIRST..LAST<TAB>PROG" and "-FIRST..LAST"
// edits in order, so that a row of the table reads like a technician's session.
Calendar calendar_of(const QString& spec) {
    // File lines are gathered into one text and parsed together before the first edit is applied,
    // wherever they stand in the spec. An edit therefore works on the complete starting calendar,
    // and '|' cannot be used inside a note or a programme name.
    std::string file;
    std::vector<std::string> edits;
    for (const QString& part : spec.split('|', Qt::SkipEmptyParts)) {
        const std::string s = part.toStdString();
        // Skipping empty parts in the split is what makes reading s[0] valid here.
        if (s[0] == '+' || s[0] == '-')
            edits.push_back(s);
        else
            file += s + "\n";
    }
    // Without a problem list, parse throws on a bad line, so a mistake in the table's file lines
    // fails the row instead of quietly testing a smaller calendar.
    Calendar c = Calendar::parse(file);
    for (const auto& e : edits) {
        // The range runs from behind the sign up to the tab. In "+2027-12-30..2028-01-02\tExam
        // week" the tab is at index 23, so substr(1, 22) yields the 22 characters of the range. A
        // removal has no tab and takes the rest of the string.
        const auto tab = e.find('\t');
        const auto range = parse_calendar_range(e.substr(1, tab == std::string::npos ? std::string::npos : tab - 1));
        if (!range)
            qFatal("bad edit in the test table");
        // An addition must have its tab: with npos, tab + 1 wraps to 0 and the whole edit would
        // become the programme name. What follows the tab is passed whole as the name, so
        // additions in this table carry no note.
        if (e[0] == '+')
            c.add(range->first, range->second, e.substr(tab + 1));
        else
            c.remove(range->first, range->second);
    }
    return c;
}

} // namespace

// QtTest runs a slot once for each row that the slot of the same name with _data has added. The
// class has no fields: each test builds its own calendar, so rows and tests can be added or
// reordered freely.
class TestCalendar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows up to the leap day resolve dates against one fixed calendar; the later ones start
    // from a single range and edit it. Expected programme and note are both given because an edit
    // has to replace or keep the two together.
    void resolve_data() {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("programme"); // empty: the normal programme
        QTest::addColumn<QString>("note");
        const QString single = "2027-06-05\tHoliday\tTeachers' day";
        const QString month = "2027-03-29..2027-04-02\tExam week\tSpring exams";
        const QString year = "2027-12-23..2028-01-07\tHoliday\tWinter";
        const QString leap = "2028-02-29\tHalf day";
        // The four entries lie apart from each other, as a parsed file requires, so a row with an
        // empty programme also shows that no neighbouring entry spills over.
        const QString all = single + "|" + month + "|" + year + "|" + leap;
        QTest::newRow("empty calendar") << ""
                                        << "2027-06-05"
                                        << ""
                                        << "";
        QTest::newRow("single date") << all << "2027-06-05"
                                     << "Holiday"
                                     << "Teachers' day";
        // The days on either side of an entry catch a comparison that is off by one at the start
        // or at the end.
        QTest::newRow("day before a single date") << all << "2027-06-04"
                                                  << ""
                                                  << "";
        QTest::newRow("day after a single date") << all << "2027-06-06"
                                                 << ""
                                                 << "";
        QTest::newRow("range start") << all << "2027-03-29"
                                     << "Exam week"
                                     << "Spring exams";
        QTest::newRow("range across the month end") << all << "2027-04-01"
                                                    << "Exam week"
                                                    << "Spring exams";
        QTest::newRow("range end") << all << "2027-04-02"
                                   << "Exam week"
                                   << "Spring exams";
        QTest::newRow("day after a range") << all << "2027-04-03"
                                           << ""
                                           << "";
        QTest::newRow("range across the year end, old year") << all << "2027-12-31"
                                                             << "Holiday"
                                                             << "Winter";
        QTest::newRow("range across the year end, new year") << all << "2028-01-01"
                                                             << "Holiday"
                                                             << "Winter";
        QTest::newRow("range across the year end, last day") << all << "2028-01-07"
                                                             << "Holiday"
                                                             << "Winter";
        // 29 February exists in 2028, so the line parses; the same day in 2027 is a refused date
        // in badLines.
        QTest::newRow("leap day") << all << "2028-02-29"
                                  << "Half day"
                                  << "";
        QTest::newRow("day after the leap day") << all << "2028-03-01"
                                                << ""
                                                << "";
        // Adding 30 December to 2 January inside 23 December to 7 January leaves three pieces: 23
        // to 29 December, the new range, and 3 to 7 January. The addition has no note, and the
        // empty expectation shows that "Winter" does not linger on the days it took over.
        QTest::newRow("overlap: the later addition wins inside") << year + "|+2027-12-30..2028-01-02\tExam week"
                                                                 << "2027-12-31"
                                                                 << "Exam week"
                                                                 << "";
        QTest::newRow("overlap: the earlier keeps its start") << year + "|+2027-12-30..2028-01-02\tExam week"
                                                              << "2027-12-29"
                                                              << "Holiday"
                                                              << "Winter";
        // The piece behind the cut has to keep programme and note as well, which fails if an
        // overlap merely shortens the older range at its front end.
        QTest::newRow("overlap: the earlier keeps its end") << year + "|+2027-12-30..2028-01-02\tExam week"
                                                            << "2028-01-03"
                                                            << "Holiday"
                                                            << "Winter";
        // The addition reaches past both ends of 29 March to 2 April, so no piece of the older
        // range may survive.
        QTest::newRow("overlap: covering a whole range replaces it") << month + "|+2027-03-01..2027-04-30\tHalf day"
                                                                     << "2027-03-30"
                                                                     << "Half day"
                                                                     << "";
        // Taking out 31 December and 1 January splits the range into 23 to 30 December and 2 to 7
        // January. This row looks into the gap, the next one at the first day behind it.
        QTest::newRow("removed from the middle") << year + "|-2027-12-31..2028-01-01"
                                                 << "2028-01-01"
                                                 << ""
                                                 << "";
        QTest::newRow("removal keeps what is around it") << year + "|-2027-12-31..2028-01-01"
                                                         << "2028-01-02"
                                                         << "Holiday"
                                                         << "Winter";
        // A programme deleted by hand is still what the calendar says; the library reports it.
        QTest::newRow("a programme that no longer exists") << "2027-05-01\tGone"
                                                           << "2027-05-01"
                                                           << "Gone"
                                                           << "";
    }
    // Besides the row's expected day, this checks properties that must hold for any calendar, so
    // each new row also tests ordering, range lookup and the round trip through text.
    void resolve() {
        QFETCH(QString, calendar);
        QFETCH(QString, date);
        QFETCH(QString, programme);
        QFETCH(QString, note);
        const Calendar c = calendar_of(calendar);
        const CalendarDay day = c.resolve(d(date.toLatin1().constData()));
        QCOMPARE(QString::fromStdString(day.programme), programme);
        QCOMPARE(QString::fromStdString(day.note), note);
        // A day counts as an exception exactly when it names a programme; an empty name stands for
        // the normal one.
        QCOMPARE(day.exception(), !programme.isEmpty());
        // The stored exceptions stay sorted and apart whatever was added or removed.
        for (std::size_t i = 1; i < c.exceptions().size(); ++i)
            QVERIFY(c.exceptions()[i - 1].last < c.exceptions()[i].first);
        // resolve_range agrees with resolve, and the text written reads back the same.
        const QDate at = d(date.toLatin1().constData());
        // Both ends of the range are included, one entry per day, so index 1 of the three days is
        // the date itself: for 2027-06-05 the entries are 4, 5 and 6 June.
        QCOMPARE(c.resolve_range(at.addDays(-1), at.addDays(1))[1].programme, day.programme);
        QCOMPARE(Calendar::parse(c.text()).exceptions(), c.exceptions());
    }

    // Each text holds exactly one bad line, since badLines expects a single problem. The last
    // column is a fragment of the message, not the whole of it.
    void badLines_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("what");
        const QByteArray good = "# holidays\n2027-06-05\tHoliday\n";
        QTest::newRow("a date that does not exist") << good + "2027-02-29\tHoliday\n" << 3 << "\"2027-02-29\" is not";
        QTest::newRow("month 13") << good + "2027-13-01\tHoliday\n" << 3 << "is not a date";
        QTest::newRow("not ISO") << good + "05.06.2027\tHoliday\n" << 3 << "is not a date";
        QTest::newRow("end before start") << good + "\n2027-03-05..2027-03-01\tExam week\n"
                                          << 4 << "ends on 2027-03-01, before it starts on 2027-03-05";
        // Overlaps are refused in a file, whereas add() cuts the older range. The message names
        // the shared day, 5 June, and the line that named it first.
        QTest::newRow("overlap names both lines") << good + "2027-06-01..2027-06-07\tExam week\n"
                                                  << 3 << "2027-06-05 is also named by line 2";
        QTest::newRow("no tab") << good + "2027-07-01 Holiday\n" << 3 << "a tab";
        QTest::newRow("too many fields") << good + "2027-07-01\tHoliday\tnote\textra\n" << 3 << "a tab";
        QTest::newRow("programme name with a slash") << good + "2027-07-01\t../etc\n" << 3 << "'/'";
        // The literal is split because a hex escape takes in all hex digits that follow: unsplit,
        // the "da" of "day" would become part of \xff.
        QTest::newRow("not UTF-8") << good + "2027-07-01\tHoli\xff"
                                             "day\n"
                                   << 3 << "UTF-8";
        // 201 characters is one over the limit, so a check that is off by one shows.
        QTest::newRow("note too long") << good + "2027-07-01\tHoliday\t" + QByteArray(201, 'x') + "\n"
                                       << 3 << "at most 200 characters";
    }
    // The same text is parsed in both modes: with a problem list the parser notes the bad line and
    // reads on, without one it throws ProgrammeError.
    void badLines() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, what);
        std::vector<CalendarProblem> problems;
        const Calendar lenient = Calendar::parse(text.toStdString(), &problems);
        QCOMPARE(problems.size(), std::size_t(1));
        QCOMPARE(problems[0].line, line);
        QVERIFY2(QString::fromStdString(problems[0].what).contains(what), problems[0].what.c_str());
        // The good line is still read; the bad one is not guessed at.
        QCOMPARE(lenient.resolve(d("2027-06-05")).programme, std::string("Holiday"));
        // One entry means that the refused line left nothing behind, not even part of an
        // overlapping range.
        QCOMPARE(lenient.exceptions().size(), std::size_t(1));
        try {
            Calendar::parse(text.toStdString());
            // QFAIL records the failure and returns from the test function; it throws nothing, so
            // the handler below cannot swallow it.
            QFAIL("a bad calendar was read");
        } catch (const ProgrammeError& e) {
            QCOMPARE(e.kind(), ProgrammeError::Kind::BadCalendar);
            // The thrown message has to carry the same line number that the lenient parse
            // reported.
            QVERIFY(QString(e.what()).startsWith(QString("calendar line %1: ").arg(line)));
        }
    }

    // Spaces around fields, carriage returns, a byte-order mark and runs of tabs are what editors
    // leave in a hand-written file.
    void handWrittenFile() {
        // If the two tabs in the second line counted as two separators, the programme would be
        // empty and "First day" would become the note. The last line also has spaces around its
        // "..".
        const Calendar c = Calendar::parse("\xEF\xBB\xBF# school year\r\n"
                                           "  2027-09-01 \t\tFirst day\t Welcome \r\n"
                                           "\r\n"
                                           "2027-10-25 .. 2027-10-29\tHoliday\r\n");
        QCOMPARE(c.exceptions().size(), std::size_t(2));
        QCOMPARE(c.resolve(d("2027-09-01")).note, std::string("Welcome"));
        QCOMPARE(c.resolve(d("2027-10-27")).programme, std::string("Holiday"));
        QCOMPARE(c.exceptions()[1].line, 4);
    }

    void refusedAdditionChangesNothing_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("programme");
        QTest::addColumn<QString>("note");
        QTest::newRow("end before start") << "2027-05-05"
                                          << "2027-05-01"
                                          << "Holiday"
                                          << "";
        QTest::newRow("no date") << ""
                                 << "2027-05-01"
                                 << "Holiday"
                                 << "";
        QTest::newRow("bad name") << "2027-05-01"
                                  << "2027-05-01"
                                  << "a/b"
                                  << "";
        // A tab separates fields in the file, so a note containing one would be written as a line
        // with too many fields, which parse refuses.
        QTest::newRow("note with a tab") << "2027-05-01"
                                         << "2027-05-01"
                                         << "Holiday"
                                         << "a\tb";
    }
    void refusedAdditionChangesNothing() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, programme);
        QFETCH(QString, note);
        // The existing range covers 1 May, the date most rows use. An add() that cut the range
        // before checking its arguments would leave a visible gap.
        Calendar c = Calendar::parse("2027-04-28..2027-05-03\tExam week\n");
        // This is a copy, so it keeps the old state whatever add() does to the calendar.
        const auto before = c.exceptions();
        QVERIFY_THROWS_EXCEPTION(ProgrammeError, c.add(d(first.toLatin1().constData()), d(last.toLatin1().constData()),
                                                       programme.toStdString(), note.toStdString()));
        QCOMPARE(c.exceptions(), before);
    }

    void renameAndNaming() {
        Calendar c = Calendar::parse("2027-01-04\tExam week\n2027-02-01..2027-02-03\texam WEEK\n2027-03-01\tHoliday\n");
        QCOMPARE(c.naming("EXAM week")->line, 1);
        // One rename has to reach both spellings; an entry left under the old name would point at
        // a programme that no longer goes by it.
        c.rename_programme("Exam Week", "Tests");
        QVERIFY(!c.naming("Exam week"));
        QCOMPARE(c.resolve(d("2027-02-02")).programme, std::string("Tests"));
        QCOMPARE(c.resolve(d("2027-03-01")).programme, std::string("Holiday"));
    }

    void fileRoundTrip() {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/calendar";
        QVERIFY(Calendar::load(path).empty()); // no file: no exceptions
        Calendar c;
        // The later date is added first, so the text compared below also shows that save writes
        // the entries in date order.
        c.add(d("2027-12-23"), d("2028-01-07"), "Holiday", "Winter");
        c.add(d("2027-06-05"), d("2027-06-05"), "Holiday");
        c.save(path);
        QCOMPARE(Calendar::load(path).exceptions(), c.exceptions());
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A single day is written as one date without "..", and an entry without a note ends after
        // the programme with no trailing tab. Searching for the two lines leaves room for other
        // text in the file, such as a heading.
        QVERIFY(text.find("2027-06-05\tHoliday\n2027-12-23..2028-01-07\tHoliday\tWinter\n") != std::string::npos);
        // The temporary file of the write is gone.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"calendar"});
        // A directory that does not exist cannot be written; nothing is left behind.
        QVERIFY_THROWS_EXCEPTION(ProgrammeError, c.save(dir.path().toStdString() + "/missing/calendar"));
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCalendar)
#include "test_calendar.moc"
