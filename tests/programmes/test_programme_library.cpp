// Programmes beside a working schedule: the names a person may give and the files they become,
// the library's changes and their refusals, and two programs changing the calendar at once.

#include "ScheduleFiles.h"
#include "TestDb.h"
#include "programmes/LibraryLock.h"
#include "programmes/ProgrammeCalendar.h"
#include "programmes/ProgrammeLibrary.h"
#include "programmes/ProgrammeNames.h"
#include "store/ScheduleDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A mistyped literal gives an invalid QDate, not an error here, so it would show up only in the
// checks that use the date.
QDate d(const char* iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Every file under dir with a hash of its bytes: a refused change must leave all of them as they were.
QStringList tree(const std::string& dir) {
    QStringList out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // Directories have no bytes to hash, so a fixed text stands in for them; a directory that
        // appears or vanishes still changes the list.
        const QByteArray bytes = e.is_regular_file() ? file_bytes(e.path().string()) : QByteArray("dir");
        // Path and content hash make up one entry, so adding, removing, renaming or rewriting a
        // file shows. Times are not recorded: a file rewritten with the same bytes counts as
        // untouched.
        out << QString::fromStdString(e.path().string()) + " " +
                   QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    // The iterator promises no order, so without sorting two snapshots of the same tree could
    // differ.
    out.sort();
    return out;
}

// Keeps the order in which the library lists its programmes, so comparisons with this result check
// the order as well as the names.
QStringList names_of(const ProgrammeLibrary& lib) {
    QStringList out;
    for (const auto& p : lib.list())
        out << QString::fromStdString(p.name);
    return out;
}

// Reads over a connection of its own, so it sees what has been committed to the file and not what
// another connection still has pending.
std::vector<std::string> remarks_of(const std::string& path) {
    ScheduleDatabase db(kTestPassword);
    db.connect(path);
    return task_remarks(db);
}

// The kind of ProgrammeError f raises; -1 when it raises none.
int kind_of(const std::function<void()>& f) {
    try {
        // Only ProgrammeError is caught. Any other exception goes on to the test runner and fails
        // the test, so it can't pass for a refusal or for the -1 of a clean run.
        f();
    } catch (const ProgrammeError& e) {
        return int(e.kind());
    }
    return -1;
}

} // namespace

// A slot whose name ends in _data supplies the rows for the slot named without that ending, which
// then runs once per row. Slots that touch files build their own TestDb and open a
// ProgrammeLibrary on its path, so no test depends on what another left on disk.
class TestProgrammeLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data() {
        // Raw bytes, since a QString column could not carry the rows that are not valid UTF-8.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("problem"); // empty: a valid name
        QTest::newRow("plain") << QByteArray("Exam week") << "";
        QTest::newRow("punctuation") << QByteArray("Half day (Fri.) 50%: *?\\<>|\"") << "";
        QTest::newRow("leading dot") << QByteArray(".hidden") << "";
        // U+5468 takes three bytes in UTF-8, so 60 of them are 180 bytes: the limit of 60 counts
        // characters, not bytes.
        QTest::newRow("Chinese, 60 characters") << QString(60, QChar(0x5468)).toUtf8() << "";
        // The longest case in bytes: four per character make 240, which leaves 15 of the 255
        // checked in names() for whatever the file name adds. In UTF-16 each is a surrogate pair,
        // so counting QChars would give 120 and wrongly refuse the name.
        QTest::newRow("emoji, 60 characters")
            << QString::fromUcs4(std::u32string(60, U'\U0001F389').c_str()).toUtf8() << "";
        QTest::newRow("61 characters") << QByteArray(61, 'a') << "at most 60";
        QTest::newRow("1000 characters") << QByteArray(1000, 'a') << "at most 60";
        QTest::newRow("slash") << QByteArray("a/b") << "'/'";
        QTest::newRow("absolute path") << QByteArray("/etc/passwd") << "'/'";
        QTest::newRow("dot dot") << QByteArray("..") << "\"..\"";
        QTest::newRow("dot dot inside") << QByteArray("a..b") << "\"..\"";
        // The explicit length keeps the NUL and what follows it; without it the array would end
        // after "a" and the name would be valid.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << "printable";
        QTest::newRow("tab") << QByteArray("a\tb") << "printable";
        QTest::newRow("line feed") << QByteArray("a\nb") << "printable";
        // 0xE9 opens a three-byte sequence in UTF-8. Here the text ends before the other two
        // bytes; in the next row a blank stands where the second should be.
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << "UTF-8";
        QTest::newRow("not UTF-8 inside") << QByteArray("caf\xe9 au lait") << "UTF-8";
        // C0 AF is '/' (0x2F) stretched over two bytes, which UTF-8 forbids; a lenient decoder
        // would turn it into a separator. The literal is split because "\xafb" would be read as
        // one hex escape.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b")
                                        << "UTF-8";
        QTest::newRow("empty") << QByteArray("") << "needs a name";
        QTest::newRow("leading space") << QByteArray(" Holiday") << "space";
        QTest::newRow("trailing space") << QByteArray("Holiday ") << "space";
    }
    void names() {
        QFETCH(QByteArray, name);
        QFETCH(QString, problem);
        // Copies by length, so the NUL row reaches the check with all three bytes.
        const std::string text = name.toStdString();
        const QString why = QString::fromStdString(programme_name_problem(text));
        if (!problem.isEmpty()) {
            // Looks for a fragment only, so a message may be reworded as long as it still names
            // the cause. A refused name has no file name to check, hence the return.
            QVERIFY2(why.contains(problem), qPrintable(why));
            return;
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const std::string file = programme_file_name(text);
        QVERIFY(file.find('/') == std::string::npos);
        QVERIFY(file[0] != '.'); // never hidden, never a copy's temporary name
        // 255 bytes is the usual limit for one path component on Linux file systems.
        QVERIFY(file.size() <= 255);
        // The file name alone must give the name back exactly, since that is how a listing
        // recovers it.
        QCOMPARE(programme_name_of_file(file), std::optional<std::string>(text));
    }

    // Files the library did not write are not programmes, however they are named.
    void foreignFilesAreNoProgrammes() {
        TestDb working;
        ProgrammeLibrary lib(working.path(), kTestPassword);
        fs::create_directory(lib.directory());
        // Each of these fails for its own reason: a leading dot, another extension, an escape
        // without hex digits, and a name of no characters. Decoded, "a%2Fb" would be "a/b" and
        // "%2E%2E" would be "..", both of which names() refuses.
        for (const char* f : {".vestomark-copy-abc123", "notes.txt", "%zz.mdb", "a%2Fb.mdb", "%2E%2E.mdb", ".mdb"})
            write_file(lib.directory() + "/" + f, "x");
        // The target is a real schedule and the link's name is a good one, so being a link is the
        // only reason left to pass it over.
        fs::create_symlink(working.path(), lib.directory() + "/Linked.mdb");
        QCOMPARE(names_of(lib), QStringList{"Normal week"});
    }

    // One life of a library from start to end; each step works on what the steps before it left,
    // so they can't be reordered.
    void createListRenameDelete() {
        TestDb working;
        add_marked_task(working.path(), "normal");
        ProgrammeLibrary lib(working.path(), kTestPassword);
        const QStringList untouched = tree(working.dir());
        QCOMPARE(names_of(lib), QStringList{"Normal week"});
        QCOMPARE(tree(working.dir()), untouched); // reading makes no file

        // With a second argument the new programme starts as a copy of the one named; without it,
        // as for "Holiday" below, it starts with no tasks.
        const Programme exam = lib.create("Exam week", std::string("Normal week"));
        QCOMPARE(exam.path, lib.directory() + "/Exam week.mdb");
        QCOMPARE(remarks_of(exam.path), std::vector<std::string>{"normal"});
        const Programme holiday = lib.create("Holiday");
        QVERIFY(lib.file_problem(holiday.path).empty());
        QVERIFY(remarks_of(holiday.path).empty());
        // The working schedule comes first whatever its name; the others follow by name, not by
        // age, as the rename to "Tests" shows further down.
        QCOMPARE(names_of(lib), (QStringList{"Normal week", "Exam week", "Holiday"}));
        // The copy is a schedule of its own.
        add_marked_task(exam.path, "exam");
        QCOMPARE(remarks_of(working.path()), std::vector<std::string>{"normal"});
        QCOMPARE(lib.path_of("EXAM WEEK"), exam.path);

        // The name is given in another case on purpose: resolving the date must return the
        // programme's own spelling, "Exam week".
        change_calendar(lib, [](Calendar& c) { c.add(d("2027-03-01"), d("2027-03-05"), "exam week", "Exams"); });
        QCOMPARE(load_calendar(lib).resolve(d("2027-03-02")).programme, std::string("Exam week"));

        // Renaming has to carry the calendar along. The dates entered for "Exam week" must resolve
        // to "Tests" afterwards with their note kept, or they would point at a programme that no
        // longer exists.
        lib.rename("Exam week", "Tests");
        QCOMPARE(names_of(lib), (QStringList{"Normal week", "Holiday", "Tests"}));
        QCOMPARE(remarks_of(lib.path_of("Tests")), (std::vector<std::string>{"normal", "exam"}));
        QCOMPARE(load_calendar(lib).resolve(d("2027-03-02")).programme, std::string("Tests"));
        QCOMPARE(load_calendar(lib).resolve(d("2027-03-02")).note, std::string("Exams"));

        // For the working schedule only the name changes: its file stays at the same path, as the
        // lookup two lines down checks.
        lib.rename("Normal week", "Regular week");
        QCOMPARE(lib.working_name(), std::string("Regular week"));
        QCOMPARE(lib.find("regular week")->path, working.path());
        // 8 March lies outside the entry for 1 to 5 March, so the day falls to the working
        // schedule, under its new name.
        QCOMPARE(resolve_day(load_calendar(lib), lib, d("2027-03-08")).programme, std::string("Regular week"));

        // The calendar still names "Tests" for 1 to 5 March. Once that range is removed the same
        // call goes through.
        QCOMPARE(kind_of([&] { lib.remove("Tests"); }), int(ProgrammeError::Kind::InUse));
        change_calendar(lib, [](Calendar& c) { c.remove(d("2027-03-01"), d("2027-03-05")); });
        lib.remove("Tests");
        QCOMPARE(names_of(lib), (QStringList{"Regular week", "Holiday"}));
        QVERIFY(!fs::exists(exam.path));
    }

    void refusalsChangeNothing_data() {
        // A verb, a blank, then the argument; for a rename, '|' parts the old name from the new,
        // because names may contain blanks.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("kind");
        using K = ProgrammeError::Kind;
        QTest::newRow("new with a slash") << "new ../../x" << int(K::InvalidName);
        QTest::newRow("new with a NUL") << QString("new a") + QChar(0) + "b" << int(K::InvalidName);
        QTest::newRow("new of 1000 characters") << "new " + QString(1000, 'x') << int(K::InvalidName);
        // "Holiday" exists already: names that differ only in case count as the same.
        QTest::newRow("new, name taken") << "new HOLIDAY" << int(K::NameTaken);
        QTest::newRow("new, the working schedule's name") << "new normal week" << int(K::NameTaken);
        QTest::newRow("new from nothing") << "from Nowhere" << int(K::UnknownProgramme);
        QTest::newRow("new from a file of another password") << "from Foreign" << int(K::InvalidFile);
        QTest::newRow("new from a file without zone rows") << "from Zoneless" << int(K::InvalidFile);
        QTest::newRow("rename onto another") << "rename Holiday|Normal week" << int(K::NameTaken);
        QTest::newRow("rename to dot dot") << "rename Holiday|.." << int(K::InvalidName);
        QTest::newRow("rename the unknown") << "rename Nowhere|New" << int(K::UnknownProgramme);
        QTest::newRow("delete the working schedule") << "delete Normal week" << int(K::InUse);
        QTest::newRow("delete one the calendar names") << "delete Holiday" << int(K::InUse);
        QTest::newRow("delete one open in a program") << "delete Open" << int(K::InUse);
        QTest::newRow("calendar names an unknown programme") << "calendar Nowhere" << int(K::UnknownProgramme);
    }
    // Prepares one library in which every row has its reason to be refused, takes a snapshot, runs
    // the row's operation and expects both the right kind of error and an unchanged tree.
    void refusalsChangeNothing() {
        QFETCH(QString, operation);
        QFETCH(int, kind);
        TestDb working;
        ProgrammeLibrary lib(working.path(), kTestPassword);
        lib.create("Holiday");
        const Programme foreign = lib.create("Foreign");
        const Programme zoneless = lib.create("Zoneless");
        const Programme open = lib.create("Open");
        {
            // Both connections live only in this block, so the two damaged files are closed before
            // the snapshot and before the library tries to read them.
            ScheduleDatabase db(kTestPassword);
            db.connect(foreign.path);
            // Encrypts the file anew under another password, so the library's own no longer opens
            // it.
            db.execute("PRAGMA rekey = 'other'");
            ScheduleDatabase z(kTestPassword);
            z.connect(zoneless.path);
            // The file still opens with the right password but lacks rows a schedule needs, so
            // opening it is not enough of a check for the library.
            z.execute("DELETE FROM ZoneStateTable");
        }
        // Gives the row that deletes "Holiday" its reason; without this entry the delete would
        // succeed.
        change_calendar(lib, [](Calendar& c) { c.add(d("2027-12-24"), d("2027-12-26"), "Holiday", "Christmas"); });
        // Another program editing "Open" holds it while it has it open.
        ScheduleDatabase editing(kTestPassword);
        editing.connect(open.path);
        const ProgrammeHold held(open.path);
        {
            Transaction edit(editing);
            add_marked_task(editing, "being edited");
            edit.commit();
        }

        // Taken after the hold and the edit, so whatever these put on disk belongs to the expected
        // state.
        const QStringList before = tree(working.dir());
        const QString verb = operation.section(' ', 0, 0);
        // Everything after the first blank, later blanks included: "delete Normal week" gives
        // "Normal week".
        const std::string rest = operation.section(' ', 1).toStdString();
        const auto run = [&] {
            if (verb == "new")
                lib.create(rest);
            else if (verb == "from")
                lib.create("Copy", rest);
            else if (verb == "rename")
                lib.rename(rest.substr(0, rest.find('|')), rest.substr(rest.find('|') + 1));
            else if (verb == "delete")
                lib.remove(rest);
            else
                change_calendar(lib, [&](Calendar& c) { c.add(d("2027-01-01"), d("2027-01-01"), rest); });
        };
        QCOMPARE(kind_of(run), kind);
        // Also catches leftovers: a copy given up halfway must not leave a "Copy" file or a
        // temporary one behind.
        QCOMPARE(tree(working.dir()), before);
    }

    // A calendar that names a programme deleted by hand: the date says so instead of falling back,
    // and the calendar can still be mended.
    // A program editing a programme holds it: nobody renames or deletes it meanwhile, and once the
    // last holder lets go nothing of the hold is left and both go through.
    void heldProgrammeStaysWhereItIs() {
        TestDb working;
        ProgrammeLibrary lib(working.path(), kTestPassword);
        const Programme exam = lib.create("Exam week");
        const QStringList unheld = tree(working.dir());
        {
            const ProgrammeHold window(exam.path);
            {
                // A second hold on the same file is granted beside the first: holds shut out
                // renames and deletions, not each other.
                const ProgrammeHold command_line(exam.path);
                QCOMPARE(kind_of([&] { lib.remove("Exam week"); }), int(ProgrammeError::Kind::InUse));
            }
            // The inner hold is gone but the outer one still counts, so letting go of one must not
            // release the other.
            QCOMPARE(kind_of([&] { lib.rename("Exam week", "Tests"); }), int(ProgrammeError::Kind::InUse));
            QVERIFY(fs::exists(exam.path));
        }
        QCOMPARE(tree(working.dir()), unheld);
        lib.rename("Exam week", "Tests");
        lib.remove("Tests");
        QCOMPARE(names_of(lib), QStringList{"Normal week"});
        QVERIFY(fs::is_empty(lib.directory()));
    }

    void calendarNamingALostProgramme() {
        TestDb working;
        ProgrammeLibrary lib(working.path(), kTestPassword);
        const Programme lost = lib.create("Lost");
        change_calendar(lib, [](Calendar& c) { c.add(d("2027-05-01"), d("2027-05-02"), "Lost"); });
        // Goes past the library on purpose, since lib.remove would refuse while the calendar names
        // the programme.
        fs::remove(lost.path);
        const Calendar c = load_calendar(lib);
        const ResolvedDay day = resolve_day(c, lib, d("2027-05-01"));
        QCOMPARE(day.programme, std::string("Lost"));
        QVERIFY(day.path.empty());
        QVERIFY(QString::fromStdString(day.problem).contains("\"Lost\""));
        QCOMPARE(calendar_name_problems(c, lib).size(), std::size_t(1));
        QCOMPARE(calendar_name_problems(c, lib)[0].line, 3); // after the two heading lines
        // 3 May is the day after the entry's last, so the lost programme affects its own two dates
        // and no more.
        QCOMPARE(resolve_day(c, lib, d("2027-05-03")).path, working.path());
        // An unrelated change and the removal of the lost dates both go through.
        lib.create("Holiday");
        // An unknown name is refused when it is being added, but one already in the calendar must
        // not block other changes; otherwise a single lost file would freeze the whole calendar.
        change_calendar(lib, [](Calendar& c) { c.add(d("2027-12-24"), d("2027-12-24"), "Holiday"); });
        change_calendar(lib, [](Calendar& c) { c.remove(d("2027-05-01"), d("2027-05-02")); });
        QVERIFY(calendar_name_problems(load_calendar(lib), lib).empty());
    }

    // Programs that change the calendar at once each read it under the lock, so none of their
    // additions is lost.
    void concurrentCalendarChangesAllLand() {
        TestDb working;
        ProgrammeLibrary setup(working.path(), kTestPassword);
        setup.create("Holiday");
        constexpr int kWriters = 4, kEach = 10;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                // Each thread opens its own library, as a separate program would, so the writers
                // share nothing but the files.
                ProgrammeLibrary lib(working.path(), kTestPassword);
                for (int i = 0; i < kEach; ++i)
                    change_calendar(lib, [&](Calendar& c) {
                        // Gives each addition a day of its own: writer 2 with i = 3 takes offset
                        // 23, 24 January. Offsets 0 to 39 cover 1 January to 9 February without
                        // overlap, so a missing entry can only be a lost change.
                        const QDate day = d("2027-01-01").addDays(w * kEach + i);
                        c.add(day, day, "Holiday");
                    });
            });
        for (auto& t : writers)
            t.join();
        // Forty entries are expected although the days adjoin and name the same programme, so
        // neighbouring entries must not be merged.
        QCOMPARE(load_calendar(setup).exceptions().size(), std::size_t(kWriters * kEach));
    }

    void heldLockMakesOthersWaitThenGiveUp() {
        TestDb working;
        ProgrammeLibrary lib(working.path(), kTestPassword);
        const QStringList before = tree(working.dir());
        {
            LibraryLock held(working.dir());
            // Both locks are taken in this one process, so the lock must shut out a second holder
            // here too, as the threads of the test above need.
            QCOMPARE(kind_of([&] { LibraryLock(working.dir(), 0); }), int(ProgrammeError::Kind::Busy));
        }
        // A temporary, taken and released within the statement. Were the lock still held, it would
        // throw Busy, and nothing here catches that.
        LibraryLock(working.dir(), 0); // released with its holder
        QCOMPARE(tree(working.dir()), before);
    }
};

QTEST_GUILESS_MAIN(TestProgrammeLibrary)
#include "test_programme_library.moc"
