// What the windows say is due when the calendar names another programme for a date: the weekday
// buttons' and UPLOAD's tooltips name the slot, and SELECT CHANGED in the upload dialog picks the
// slots the edited programme must fill, never one that the calendar gives to another programme.
// A site without a calendar sees its tooltips and SELECT CHANGED as before (the window's own
// tests show those).

#include "CliRun.h"
#include "MainWindowShell.h"
#include "programmes/ProgrammeLibrary.h"
#include "protocol/HexText.h"
#include "ui/UpLoadDialog.h"

#include <QCheckBox>
#include <QTemporaryDir>

namespace {

const QDateTime kMonday = QDateTime(QDate(2027, 2, 15), QTime(8, 0));
const char* const kHolidayDue = "Wednesday 2027-02-17: Holiday due, the controller holds Normal week";

// A "Holiday" programme beside the schedule whose days differ from the normal week's (they power
// on at 08:00), and the calendar naming it for Wednesday 2027-02-17.
std::string add_holiday(const TestDb& db) {
    const std::string path = ProgrammeLibrary(db.path(), kTestPassword).create("Holiday").path;
    damage(path, "UPDATE PreSendTable SET H_PowerOn = '0x08,'");
    write_file(db.dir() + "/calendar", "2027-02-17\tHoliday\tHalf term\n");
    return path;
}

std::string digest_of(const std::string& path, std::uint8_t day) {
    ScheduleDatabase db(kTestPassword);
    db.connect(path);
    return *day_digest_now(db, day);
}

// A completed upload to the device: each day the digest and programme given, else the normal
// week's day as it is now.
void record_upload(const TestDb& db, const std::string& device, const std::map<std::uint8_t, RecordedDay>& given) {
    UploadEntry e{"2027-02-08T00:05:00+01:00", "2027-02-08T00:06:00+01:00", "COM1", device, {}, "Upload Completed!"};
    for (std::uint8_t day = 1; day <= 7; ++day) {
        const auto it = given.find(day);
        e.days.push_back(it != given.end()
                             ? it->second
                             : RecordedDay{day, digest_of(db.path(), day), {"Normal week", "2027-02-01"}});
    }
    QCOMPARE(append_upload_entry(upload_record_path(db.dir()), e), std::string());
}

QString tooltip_of(QWidget* widget) {
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
    return widget->toolTip();
}

} // namespace

class TestWindowDue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tooltips_name_the_due_slot() {
        Shell s;
        QCOMPARE(s.init(), std::nullopt);
        s.window->set_due_clock([] { return kMonday; });
        const std::string device =
            offline_settings(s.db.dir()).device_for_port(s.window->main_link().current_port_name());
        record_upload(s.db, device, {});
        auto* upload = s.control<QPushButton>(ctl::kUpload);
        QVERIFY2(!tooltip_of(upload).contains('\n'), qPrintable(upload->toolTip()));

        const std::string holiday = add_holiday(s.db);
        QCOMPARE(tooltip_of(s.control(ctl::kMonday + 2)), QString(kHolidayDue) + "\nunchanged");
        QCOMPARE(tooltip_of(s.control(ctl::kMonday)), QString("unchanged"));
        // Below what the controller does.
        QVERIFY2(tooltip_of(upload).endsWith(QString("\n") + kHolidayDue), qPrintable(upload->toolTip()));

        // Once the holiday has gone out, nothing is due.
        record_upload(s.db, device, {{3, {3, digest_of(holiday, 3), {"Holiday", "2027-02-17"}}}});
        QCOMPARE(tooltip_of(s.control(ctl::kMonday + 2)),
                 QString("changed since the upload of " +
                         QString::fromStdString(shown_time("2027-02-08T00:05:00+01:00")) + " to " +
                         QString::fromStdString(device)));
        QVERIFY2(!tooltip_of(upload).contains('\n'), qPrintable(upload->toolTip()));
    }

    // The window's watch on the controller holds the line: a due upload of the command line meanwhile
    // sends nothing and says so with its own exit code.
    void line_held_by_the_window() {
        QTemporaryDir links;
        const QString link = links.path() + "/controller";
        Controller controller(link.toStdString());
        QVERIFY(controller.started());
        Shell s("VESTOMARK", {}, "COM1=" + link.toUtf8() + "\n");
        QCOMPARE(s.init(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(s.control<QPushButton>(ctl::kUpload)->isEnabled(), 60000);

        ProgramDir program(link);
        write_file(program.path("vestomark.ini").toStdString(),
                   "[database]\npassword=736\n[ports]\nCOM1=" + link.toUtf8() + "\n[due]\nline_wait=0\n");
        const Run r = run_program(program.program(),
                                  {"--db", QString::fromStdString(s.db.path()), "upload", "--due", "--port", "COM1"});
        QCOMPARE(r.code, 5);
        QCOMPARE(r.out, QString("COM1: line held by another program\n"));
        QVERIFY2(r.err.contains("line held by another program (" +
                                QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
                 qPrintable(r.err));
        QCOMPARE(controller.count("busy query"), 0);
    }

    void select_changed_picks_the_due_slots() {
        TestDb file;
        FakeMessages messages;
        FakePacer pacer;
        UploadFlags flags;
        ScheduleWorkspace schedule{kTestPassword};
        QVERIFY(schedule.open(file.path(), messages));
        const AppSettings settings = offline_settings(file.dir());
        const std::string holiday = add_holiday(file);
        // Tuesday and Wednesday of the normal week changed since; the controller still holds last
        // week's holiday Friday.
        const std::string changed(64, '0');
        record_upload(file, settings.device_for_port("COM1"),
                      {{2, {2, changed, {"Normal week", {}}}},
                       {3, {3, changed, {"Normal week", {}}}},
                       {5, {5, digest_of(holiday, 5), {"Holiday", "2027-02-12"}}}});
        WindowDue due(schedule, settings, file.dir());
        due.set_clock([] { return kMonday; });
        CUpLoadDialog dialog(schedule, UploadDialogServices{messages, pacer, flags, settings, file.dir()});
        dialog.set_due(&due);
        dialog.set_port_name("COM1");
        QVERIFY(dialog.OnInitDialog());

        dialog.control_as<QPushButton>(upload_ctl::kSelectChanged)->click();
        // Wednesday's slot is the holiday's: the normal Wednesday must not go over it.
        QCOMPARE(dialog.checked_day_names(), (std::vector<std::string>{"TUESDAY", "FRIDAY"}));
        QVERIFY(dialog.control(upload_ctl::kMonday + 2)->toolTip().startsWith(QString(kHolidayDue) + "\n"));
        QCOMPARE(dialog.control(upload_ctl::kMonday + 4)->toolTip().section('\n', 0, 0),
                 QString("Friday 2027-02-19: Normal week due, the controller holds Holiday"));
        dialog.OnOK();
    }
};

QTEST_MAIN(TestWindowDue)
#include "test_window_due.moc"
