// What is due on a controller: for a calendar, an upload record and a moment, each weekday slot's
// next date, its programme and whether the controller holds that programme's day. The moments
// are local times of Europe/Berlin, whose summer time starts on 2027-03-28 and ends on 2027-10-31.

#include "due/DueSlots.h"
#include "link/DayChanges.h"
#include "protocol/Weekdays.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <map>

namespace {

// Two programmes whose days differ: "Normal week" powers on 06:00 to 17:00 with one task a day,
// "Holiday" 08:00 to 12:00 with none.
DaySchedule day_of_programme(const std::string& programme, std::uint8_t day) {
    // The day code goes into the task's bytes, so the normal week's task differs from weekday to
    // weekday. Any name but "Normal week" takes the holiday branch, so unknown names have to be
    // turned away before this call, as FakePlan::day_of does.
    DaySchedule s;
    if (programme == "Normal week") {
        s.header = {1, 6, 0, 17, 0};
        s.step_count = 1;
        s.tasks.push_back({1, TaskBytes{1, 8, day, 0, 5, 0, 1, {1, 0, 0}}});
    } else {
        s.header = {0, 8, 0, 12, 0};
    }
    return s;
}

// Goes through day_frames and frames_digest so that a digest put in a record can equal the one
// due_slots reports; slot_texts compares the two directly.
std::string digest_of(const std::string& programme, std::uint8_t day) {
    return frames_digest(day_frames(day, day_of_programme(programme, day)));
}

// The calendar as lines "FIRST LAST PROGRAMME"; every other date is the normal week.
class FakePlan : public DuePlan {
public:
    // Each line needs at least its two ISO dates, since f[0] and f[1] are read without a check.
    // The rest is joined again with spaces, so a programme name of several words survives the
    // split.
    explicit FakePlan(const QStringList& lines) {
        for (const QString& line : lines) {
            const QStringList f = line.split(' ');
            m_exceptions.push_back({QDate::fromString(f[0], Qt::ISODate), QDate::fromString(f[1], Qt::ISODate),
                                    f.mid(2).join(' ').toStdString()});
        }
    }
    // Both ends of a range count, and the first matching line wins where ranges overlap. The note
    // is set for exceptions and left empty for the normal week, which lets slot_texts see that it
    // reaches the slot.
    std::optional<Named> programme_for(const QDate& date, std::string&) override {
        for (const Exception& e : m_exceptions)
            if (date >= e.first && date <= e.last)
                return Named{e.programme, "note of " + e.programme};
        return Named{"Normal week", {}};
    }
    // The refusal is what makes an "Exams" slot unresolved: the calendar names the programme, but
    // its day cannot be had. The problem text set here comes back in the slot's text.
    std::optional<DaySchedule> day_of(const std::string& programme, std::uint8_t day, std::string& problem) override {
        if (programme != "Normal week" && programme != "Holiday") {
            problem = "no programme " + programme;
            return std::nullopt;
        }
        return day_of_programme(programme, day);
    }

private:
    struct Exception {
        QDate first, last;
        std::string programme;
    };
    std::vector<Exception> m_exceptions;
};

// The record as seven letters, Monday first: N the normal week's day, H the holiday's, - never sent.
DeviceUploads record(const QString& held) {
    // Starts with no upload for any weekday; a dash in the letters leaves its weekday that way.
    DeviceUploads uploads{"/dev/ttyUSB0", {}};
    for (const Weekday& d : kWeekdays) {
        const QChar c = held.at(d.code - 1);
        if (c == '-')
            continue;
        // Any letter other than N or the dash counts as the holiday.
        const std::string programme = c == 'N' ? "Normal week" : "Holiday";
        UploadEntry e{"2027-02-01T00:05:00+01:00", "2027-02-01T00:06:00+01:00", "COM1", "/dev/ttyUSB0", {},
                      "Upload Completed!"};
        // One day per entry, so days[0] is the weekday's own. The digest is that of the programme
        // as it stands now, so a slot due the same programme is in place unless a test alters the
        // record.
        e.days.push_back({d.code, digest_of(programme, d.code), {programme, "2027-02-01"}});
        uploads.days[d.code - 1] = e;
    }
    return uploads;
}

// Gives a line such as "WED 2027-02-17 Holiday differs", the form of the expected column. The
// weekday must be a valid code, because the lookup's result is dereferenced unchecked.
QString slot_line(const DueSlot& s) {
    return QString::fromUtf8(find_weekday(s.day)->name.data(), 3) + " " + s.date.toString(Qt::ISODate) + " " +
           QString::fromStdString(s.programme) + " " + QString::fromStdString(slot_state_text(s.state));
}

} // namespace

class TestDueSlots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the test functions, so the zone is set before any of them builds a
    // local time. If the check fails, for instance because the zone's data is not installed, the
    // tests are not run with wrong offsets.
    void initTestCase() {
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        // Summer time on: noon is UTC+2.
        QCOMPARE(QDateTime(QDate(2027, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
    }

    void slots_data() {
        QTest::addColumn<QStringList>("calendar");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QStringList>("expected"); // among the slots
        // Counted over all seven slots, so a wrong state in a slot that the expected column leaves
        // out still fails the row.
        QTest::addColumn<int>("due");              // slots that differ or are unknown
        const QStringList holiday_wednesday{"2027-02-17 2027-02-17 Holiday"};
        QTest::newRow("holiday Wednesday, seen on the Monday before")
            << holiday_wednesday << "NNNNNNN"
            << "2027-02-15 08:00"
            << QStringList{"WED 2027-02-17 Holiday differs", "MON 2027-02-15 Normal week in place",
                           "TUE 2027-02-16 Normal week in place"}
            << 1;
        // At 16:59 the slot still belongs to 10 February, so the holiday a week later does not
        // make it due yet.
        QTest::newRow("the Wednesday before, before its power-off")
            << holiday_wednesday << "NNNNNNN"
            << "2027-02-10 16:59" << QStringList{"WED 2027-02-10 Normal week in place"} << 0;
        // The power-off minute itself already counts as over: at 17:00 the slot moves on seven
        // days to 17 February, where the holiday differs from the N held.
        QTest::newRow("the Wednesday before, at its power-off")
            << holiday_wednesday << "NNNNNNN"
            << "2027-02-10 17:00" << QStringList{"WED 2027-02-17 Holiday differs"} << 1;
        // The holiday's own power-off (12:00) ends it, not the normal week's.
        QTest::newRow("the holiday, in place, before its power-off")
            << holiday_wednesday << "NNHNNNN"
            << "2027-02-17 11:59" << QStringList{"WED 2027-02-17 Holiday in place"} << 0;
        QTest::newRow("the holiday, after its power-off")
            << holiday_wednesday << "NNHNNNN"
            << "2027-02-17 12:00" << QStringList{"WED 2027-02-24 Normal week differs"} << 1;
        QTest::newRow("the Thursday after")
            << holiday_wednesday << "NNHNNNN"
            << "2027-02-18 09:00"
            << QStringList{"WED 2027-02-24 Normal week differs", "THU 2027-02-18 Normal week in place"} << 1;
        // Sunday 26 December powered off at 17:00, so at 18:00 its slot has moved to 2 January,
        // the last day of the range. All seven slots then fall on the holiday.
        QTest::newRow("a range over the year end, seen on the Sunday evening before")
            << QStringList{"2027-12-27 2028-01-02 Holiday"} << "NNNNNNN"
            << "2027-12-26 18:00"
            << QStringList{"MON 2027-12-27 Holiday differs", "FRI 2027-12-31 Holiday differs",
                           "SAT 2028-01-01 Holiday differs", "SUN 2028-01-02 Holiday differs"}
            << 7;
        // A day of 23 hours, then one of 25: still one day each.
        QTest::newRow("the night summer time starts")
            << QStringList{"2027-03-28 2027-03-28 Holiday"} << "NNNNNNN"
            << "2027-03-27 23:30"
            << QStringList{"SUN 2027-03-28 Holiday differs", "SAT 2027-04-03 Normal week in place",
                           "MON 2027-03-29 Normal week in place"}
            << 1;
        // Six steps of 24 hours from here would end on Thursday 4 November at 23:30, because 31
        // October has 25 hours. Counting calendar days gives Friday 5 November.
        QTest::newRow("the day summer time ends, before")
            << QStringList{"2027-10-31 2027-10-31 Holiday"} << "NNNNNNN"
            << "2027-10-30 00:30"
            << QStringList{"SUN 2027-10-31 Holiday differs", "SAT 2027-10-30 Normal week in place",
                           "FRI 2027-11-05 Normal week in place"}
            << 1;
        // 02:30 happens twice on this date, but both readings lie before the holiday's 12:00
        // power-off, so the result does not depend on which one Qt picks.
        QTest::newRow("the day summer time ends, in the repeated hour")
            << QStringList{"2027-10-31 2027-10-31 Holiday"} << "NNNNNNH"
            << "2027-10-31 02:30"
            << QStringList{"SUN 2027-10-31 Holiday in place", "MON 2027-11-01 Normal week in place"} << 0;
        QTest::newRow("a device never uploaded to")
            << holiday_wednesday << "-------"
            << "2027-02-15 08:00" << QStringList{"WED 2027-02-17 Holiday unknown", "MON 2027-02-15 Normal week unknown"}
            << 7;
        // The unresolved slot is not counted as due, as there are no frames to send for it, and
        // the other weekdays are still worked out.
        QTest::newRow("a programme that cannot be read")
            << QStringList{"2027-02-17 2027-02-17 Exams"} << "NNNNNNN"
            << "2027-02-15 08:00"
            << QStringList{"WED 2027-02-17 Exams cannot be resolved", "THU 2027-02-18 Normal week in place"} << 0;
    }
    void slots() {
        QFETCH(QStringList, calendar);
        QFETCH(QString, held);
        QFETCH(QString, moment);
        QFETCH(QStringList, expected);
        QFETCH(int, due);
        FakePlan plan(calendar);
        const QDateTime at = QDateTime::fromString(moment, "yyyy-MM-dd HH:mm");
        QVERIFY(at.isValid());
        const std::vector<DueSlot> slots = due_slots(plan, record(held), at);
        QCOMPARE(slots.size(), std::size_t{7});
        QStringList got;
        int needs = 0;
        for (const DueSlot& s : slots) {
            got << slot_line(s);
            needs += s.needs_upload() ? 1 : 0;
            // Every slot plays within the coming week, today's at the earliest.
            QVERIFY(s.date >= at.date() && s.date <= at.date().addDays(7));
            // Qt numbers the weekdays 1 for Monday to 7 for Sunday, and the slots' day codes must
            // agree with that.
            QCOMPARE(s.date.dayOfWeek(), int(s.day));
            // A slot in place carries its frames too; they are absent only when the programme's
            // day could not be resolved.
            QCOMPARE(s.frames.has_value(), s.state != SlotState::Unresolved);
        }
        for (const QString& line : expected)
            QVERIFY2(got.contains(line), qPrintable(line + " not in:\n" + got.join('\n')));
        QCOMPARE(needs, due);
    }

    // What a person is told of a slot, and the frames a due slot sends: its programme's own.
    void slot_texts() {
        FakePlan plan({"2027-02-17 2027-02-17 Holiday", "2027-02-18 2027-02-18 Exams"});
        // The dash is Friday's, for the text about a day never uploaded.
        DeviceUploads uploads = record("NNNN-NN");
        // Tuesday was uploaded from the normal week, which has changed since.
        uploads.days[1]->days[0].sha256 = std::string(64, '0');
        // Monday at 08:00 is before that day's power-off, so the seven dates run from 15 to 21
        // February and index 0 is Monday.
        const std::vector<DueSlot> slots =
            due_slots(plan, uploads, QDateTime::fromString("2027-02-15 08:00", "yyyy-MM-dd HH:mm"));
        QCOMPARE(due_slot_text(slots[0]), std::string());
        // The programme name in the record still matches and only the digest differs, hence
        // "changed since". The time shown is the entry's first timestamp, cut to the minute.
        QCOMPARE(due_slot_text(slots[1]), std::string("Tuesday 2027-02-16: Normal week due, changed since the "
                                                      "controller received it on 2027-02-01 00:05"));
        // Here the recorded name differs from the one due, so the text names the programme held
        // instead of a date.
        QCOMPARE(due_slot_text(slots[2]), std::string("Wednesday 2027-02-17: Holiday due, the controller holds "
                                                      "Normal week"));
        QCOMPARE(due_slot_text(slots[3]), std::string("Thursday 2027-02-18: cannot be resolved: no programme Exams"));
        QCOMPARE(due_slot_text(slots[4]),
                 std::string("Friday 2027-02-19: Normal week due, never uploaded to this controller"));
        QCOMPARE(slots[2].note, std::string("note of Holiday"));
        QCOMPARE(slots[2].frames->in_order(), day_frames(3, day_of_programme("Holiday", 3)).in_order());
        QCOMPARE(slots[2].digest, digest_of("Holiday", 3));
    }
};

QTEST_GUILESS_MAIN(TestDueSlots)
#include "test_due_slots.moc"
