// The programme the main window edits: switched to from the programmes page, it is what ADD,
// OPEN and UPLOAD work on, and the title names it; renamed, it goes on being edited under its new
// name; it cannot be deleted from under the window.

#include "CalendarSite.h"
#include "SqlProbe.h"
#include "link/UploadSession.h"
#include "settings/SystemServices.h"
#include "ui/EditingCommands.h"
#include "ui/UpLoadDialog.h"

#include <QCheckBox>
#include <QLabel>

namespace {

constexpr int kStateWaitMs = 60000;

// A task added through the window's own controls, on a weekday (1 = MONDAY).
void add_task(Site& site, int weekday, const QTime& at, const QString& remark) {
    Shell& s = site.shell;
    s.control<QPushButton>(ctl::kMonday + weekday - 1)->click();
    s.control<QTimeEdit>(ctl::kTaskTime)->setTime(at);
    s.control<QPlainTextEdit>(ctl::kRemark)->setPlainText(remark);
    s.control<QPushButton>(ctl::kAdd)->click();
}

void switch_to(Site& site, const std::string& name) {
    site.dialog->programmes_page().select_name(name);
    site.programmes().edit->click();
}

// The task frames the simulator received for Wednesday from the window's schedule, uploaded
// through the upload dialog as the window hands it its schedule.
void upload_wednesday(Site& site, std::vector<Bytes>& tasks) {
    PortMap ports;
    ports.set({{"COM1", ports.path("ctl")}});
    Controller ctl(ports.path("ctl"));
    QVERIFY(ctl.started());
    SleepPacer pacer;
    UploadFlags flags;
    CUpLoadDialog dialog(site.shell.schedule,
                         UploadDialogServices{site.shell.messages, pacer, flags, ports.settings(), site.dir()});
    dialog.set_port_name("COM1");
    dialog.OnInitDialog();
    dialog.show();
    const auto done = [&] { return site.shell.messages.contains("Upload Completed!"); };
    QTRY_VERIFY_WITH_TIMEOUT(!flags.busy, kStateWaitMs);
    dialog.control_as<QCheckBox>(upload_ctl::kMonday + 2)->setChecked(true);
    dialog.control_as<QPushButton>(upload_ctl::kStartUpload)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.uploading() && done(), kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ctl.count("end of day") >= 1, kStateWaitMs);
    for (const auto& f : ctl.frames())
        if (f.name == "task")
            tasks.push_back(hex_bytes(f.hex));
    dialog.on_cancel_button();
}

// Whether MONDAY's mark shows anything (a changed or never uploaded day).
bool monday_marked(Site& site) {
    return !site.shell.window->editing()->day_marks()[0]->pixmap().isNull();
}

} // namespace

class TestProgrammeSwitch : public QObject {
    Q_OBJECT

    QString m_saved_cwd;

private Q_SLOTS:
    void init() { m_saved_cwd = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    void theWindowEditsAndUploadsTheProgrammeItSwitchedTo() {
        Site site("VESTOMARK Hall 2\n");
        // A site without programmes sees the configured title alone, as ever.
        QCOMPARE(site.title(), QStringLiteral("VESTOMARK Hall 2\n"));
        add_task(site, 3, QTime(6, 0, 0), "normal");

        site.open(CalendarDialog::Page::Programmes);
        site.programmes().name->setText("Exam week");
        site.programmes().from->setCurrentIndex(0); // (empty)
        site.programmes().create->click();
        QVERIFY(window_entries(site.shell.messages).empty());
        QCOMPARE(site.title(), QStringLiteral("VESTOMARK Hall 2 - Normal week"));
        QCOMPARE(site.shell.window->database().connected(), true);

        switch_to(site, "Exam week");
        QVERIFY(window_entries(site.shell.messages).empty());
        QCOMPARE(site.title(), QStringLiteral("VESTOMARK Hall 2 - Exam week"));
        QCOMPARE(site.edited_path(), site.programme_file("Exam week"));
        QCOMPARE(site.programmes().edited->text(), QStringLiteral("The window edits: Exam week"));
        // The window shows the programme's own (empty) week.
        QCOMPARE(site.shell.control<QTableWidget>(ctl::kTaskList)->rowCount(), 0);
        site.dialog->close();

        add_task(site, 3, QTime(7, 45, 0), "exam");
        QCOMPARE(task_remarks(site.programme_file("Exam week")), std::vector<std::string>{"exam"});
        QCOMPARE(task_remarks(site.shell.db.path()), std::vector<std::string>{"normal"});

        // The frames are the programme's: its one Wednesday task, at 07:45.
        std::vector<Bytes> tasks;
        upload_wednesday(site, tasks);
        QCOMPARE(tasks.size(), std::size_t{1});
        QCOMPARE(tasks[0].at(3), std::uint8_t(3));  // Wednesday
        QCOMPARE(tasks[0].at(5), std::uint8_t(7));  // hours
        QCOMPARE(tasks[0].at(6), std::uint8_t(45)); // minutes

        site.open(CalendarDialog::Page::Programmes);
        switch_to(site, "Normal week");
        QCOMPARE(site.title(), QStringLiteral("VESTOMARK Hall 2 - Normal week"));
        QCOMPARE(site.edited_path(), site.shell.db.path());
        QCOMPARE(task_remarks(site.shell.window->database()), std::vector<std::string>{"normal"});
        site.shell.messages.clear();
        std::vector<Bytes> normal;
        upload_wednesday(site, normal);
        QCOMPARE(normal.size(), std::size_t{1});
        QCOMPARE(normal[0].at(5), std::uint8_t(6));
    }

    // The weekday marks compare the programme now edited with what the device last received, and an
    // edit of one programme is never undone in another.
    void marksAndUndoFollowTheEditedProgramme() {
        Site site;
        site.library.create("Exam week", std::nullopt);
        {
            ScheduleDatabase exam(kTestPassword);
            exam.connect(site.programme_file("Exam week"));
            exec_sql(exam, "UPDATE PreSendTable SET H_PowerOn = '0x07,' WHERE week = '0x01,'");
        }
        record_upload(site.shell, {{1, *day_digest_now(site.shell.window->database(), 1)}});
        site.shell.window->editing()->show_day_marks();
        QVERIFY(!monday_marked(site));

        site.open(CalendarDialog::Page::Programmes);
        switch_to(site, "Exam week");
        QVERIFY(monday_marked(site)); // its Monday is not what the device holds

        site.dialog->close();
        add_task(site, 1, QTime(9, 0, 0), "exam edit");
        site.open(CalendarDialog::Page::Programmes);
        switch_to(site, "Normal week");
        QVERIFY(!monday_marked(site));
        // The status line no longer speaks of the other programme's edit.
        QCOMPARE(site.shell.window->editing()->status_line()->text(), QStringLiteral("Editing Normal week"));
        site.dialog->close();
        site.shell.window->editing()->undo_action()->trigger();
        QCOMPARE(task_remarks(site.programme_file("Exam week")), std::vector<std::string>{"exam edit"});
        QCOMPARE(task_remarks(site.shell.db.path()), std::vector<std::string>{});
    }

    void theEditedProgrammeRenamedOpenedAndKeptFromDeletion() {
        Site site;
        add_task(site, 1, QTime(8, 0, 0), "normal");
        site.library.create("Exam week", std::string("Normal week"));
        site.write_calendar("2027-03-15..2027-03-19\tExam week\tExams\n");
        site.open(CalendarDialog::Page::Programmes);
        switch_to(site, "Exam week");
        const std::string old_file = site.edited_path();

        // Renamed, its file moves and the window follows it there; the calendar follows the name.
        site.programmes().name->setText("Exams");
        site.programmes().rename->click();
        QVERIFY(window_entries(site.shell.messages).empty());
        QCOMPARE(site.title(), QStringLiteral("VESTOMARK - Exams"));
        QCOMPARE(site.edited_path(), site.programme_file("Exams"));
        QVERIFY(!QFile::exists(QString::fromStdString(old_file)));
        QCOMPARE(site.exceptions(), QStringList{"2027-03-15..2027-03-19\tExams\tExams"});
        QCOMPARE(site.days().exceptions->item(0, 2)->text(), QStringLiteral("Exams"));
        add_task(site, 2, QTime(9, 0, 0), "after the rename");
        QCOMPARE(task_remarks(site.programme_file("Exams")), (std::vector<std::string>{"normal", "after the rename"}));

        // The programme the window edits cannot be deleted, even once the calendar no longer names it.
        site.days().view->select(date("2027-03-15"), date("2027-03-19"));
        site.days().normal->click();
        site.dialog->programmes_page().select_name("Exams");
        site.shell.messages.clear();
        site.programmes().remove->click();
        const auto told = window_texts(site.shell.messages);
        QCOMPARE(told.size(), std::size_t{2}); // the question, then the refusal
        QVERIFY2(told[1].find("Exams") != std::string::npos, told[1].c_str());
        QVERIFY(QFile::exists(QString::fromStdString(site.programme_file("Exams"))));
        QVERIFY(site.shell.window->database().connected());

        // The working schedule renamed while another programme is edited: the title keeps the edited one.
        site.dialog->programmes_page().select_name("Normal week");
        site.programmes().name->setText("Term week");
        site.programmes().rename->click();
        QCOMPARE(site.title(), QStringLiteral("VESTOMARK - Exams"));
        QCOMPARE(site.library.working_name(), std::string("Term week"));

        // OPEN brings a chosen file into the edited programme, not into the working schedule.
        site.dialog->close();
        TestDb chosen;
        add_marked_task(chosen.path(), "chosen");
        site.shell.files.answers = {chosen.path()};
        site.shell.control<QPushButton>(ctl::kOpen)->click();
        QCOMPARE(task_remarks(site.programme_file("Exams")), std::vector<std::string>{"chosen"});
        QCOMPARE(task_remarks(site.shell.db.path()), std::vector<std::string>{"normal"});
        QCOMPARE(task_remarks(site.shell.window->database()), std::vector<std::string>{"chosen"});
    }
};

QTEST_MAIN(TestProgrammeSwitch)
#include "test_programme_switch.moc"
