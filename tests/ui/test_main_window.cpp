/*
 * Runs the main window on scripted services and checks the steps it records, the messages it gives
 * and the files it leaves. Shell ties the parts together: its constructor writes config.ini, moves
 * the process into a fresh program directory and builds the window, and init() then runs the
 * start-up. A test damages files before init(), or queues answers after it, triggers a command,
 * and compares take_steps() and window_entries() with what it expects. Two layout tests share one
 * window through inspected(); the others build their own.
 */
#include "Fakes.h"
#include "LinkTestSupport.h"
#include "ScheduleFiles.h"
#include "TestDb.h"
#include "link/DayChanges.h"
#include "link/UploadRecord.h"
#include "settings/SettingsFiles.h"
#include "store/Schema.h"
#include "ui/AboutDlg.h"
#include "ui/ControlIds.h"
#include "ui/DialogUnits.h"
#include "ui/VESTOMARKDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Takes the place of the file dialog: it hands out the queued paths in order and keeps the mode of
// each request, so a test can tell OPEN from SAVE. With nothing queued it returns an empty path,
// which the window takes as a cancelled choice.
class ScriptedChooser : public FileChooser {
public:
    std::string choose_database_file(Mode mode) override {
        modes.push_back(mode);
        if (answers.empty())
            return {};
        // Copied before pop_front(), which destroys the element that front() refers to.
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::string> answers;
    std::vector<Mode> modes;
};

using Steps = std::vector<std::string>;

// The complete start-up, compared as a whole, so a step added to the window or moved has to be
// changed here too. A start with an unreadable database is held to the same list: its steps fail
// but are not skipped.
const Steps kStartupSteps = {"create_controls",    "add_about_command",       "set_window_icon",
                             "place_window",       "read_window_title",       "connect_database",
                             "set_picker_formats", "init_task_list_columns",  "load_zone_values",
                             "select_monday",      "load_lookup_choices",     "init_editor",
                             "load_task_list",     "restart_main_link",       "pause_for_main_link",
                             "fill_port_list",     "check_database_settings", "select_first_row"};

// What follows "on_open" when a chosen file is accepted. "select_first_row" stands on both sides
// of "on_media_changed" because it runs twice; the comparison is exact, so both entries are
// needed.
const Steps kReloadSteps = {"reload_from_database", "set_picker_formats", "load_zone_values", "select_monday",
                            "load_lookup_choices",  "init_editor",        "load_task_list",   "select_first_row",
                            "on_media_changed",     "select_first_row"};

// A program directory with a fresh database and config.ini, the working directory set to it, and
// a main window on scripted services that records every step it runs.
struct Shell {
    TestDb db;
    FakeMessages messages;
    ScriptedChooser files;
    FakePacer pacer;
    Steps steps;
    // The schedule the program would hand the window; it outlives the window.
    ScheduleWorkspace schedule{kTestPassword};
    // Declared last and therefore destroyed first: the schedule, the services and `steps` are
    // still there while the window shuts down and records its last steps.
    std::unique_ptr<CVESTOMARKDlg> window;

    // `found`: the serial devices the port list finds (the system's when empty); `ports_ini`: lines
    // added to the [ports] section of vestomark.ini.
    explicit Shell(const QByteArray& title = "VESTOMARK", std::shared_ptr<const PortEnumerator> found = {},
                   const QByteArray& ports_ini = {}) {
        write_file(db.dir() + "/config.ini", title);
        // Start-up depends on the working directory: it reads config.ini there and ends the
        // program when started from elsewhere. This changes the directory of the whole process,
        // which cleanup() of the test class undoes.
        QDir::setCurrent(QString::fromStdString(db.dir()));
        AppSettings settings = offline_settings(db.dir());
        // The extra lines go to the end of the file, so this relies on [ports] being its last
        // section. The settings were loaded before the lines were added, hence the second load().
        if (!ports_ini.isEmpty()) {
            QFile ini(QString::fromStdString(db.dir()) + "/" + AppSettings::file_name());
            if (ini.open(QIODevice::Append))
                ini.write(ports_ini);
            // Closing writes out what QFile still buffers, so that load() finds the new lines.
            ini.close();
            settings = AppSettings::load(db.dir());
        }
        auto discovery = found ? std::make_shared<PortDiscovery>(found, db.dir() + "/by-id") : nullptr;
        // The callback gets a view of the step's name, and emplace_back() makes a string of its
        // own from it, so the list does not depend on how long the name lives.
        window = std::make_unique<CVESTOMARKDlg>(
            schedule, MainWindowServices{messages, files, pacer, settings, db.dir(),
                                         [this](std::string_view step) { steps.emplace_back(step); }, discovery});
    }
    // The callback above holds `this`, so a Shell must stay where it was built. Declaring the copy
    // constructor also keeps the compiler from adding a move.
    Shell(const Shell&) = delete;

    // Nothing when the window came up; else the exit code the window ended with (0 if it gave none).
    std::optional<int> init() {
        // Both conditions count: the window may report success and still have set an exit code. An
        // empty optional tests as false, so `!s.init()` in the tests means that the window came
        // up; an end with code 0 still holds a value and would not pass.
        if (window->OnInitDialog() && !window->exit_code())
            return std::nullopt;
        return window->exit_code().value_or(0);
    }
    // The steps run since the last call.
    Steps take_steps() { return std::exchange(steps, {}); }
    template <class T = QWidget>
    T* control(int id) {
        return window->control_as<T>(id);
    }
};

// The main link's reader reports its port (mapped to nowhere in these tests) in its own time; the
// checks here are about everything else the window says.
std::vector<FakeMessages::Entry> window_entries(const FakeMessages& messages) {
    std::vector<FakeMessages::Entry> out;
    for (const auto& e : messages.entries())
        if (e.caption != kTipCaption)
            out.push_back(e);
    return out;
}

// Just the texts of window_entries(), in the order given, for tests that do not look at captions
// or icons.
std::vector<std::string> window_texts(const FakeMessages& messages) {
    std::vector<std::string> out;
    for (const auto& e : window_entries(messages))
        out.push_back(e.text);
    return out;
}

// Zone 5 counts as open while closed: drawn pink, it would send its bit with every task.
constexpr const char* kZoneClosedOnABit = "UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '5'";

// Runs one statement on a schedule file through a connection of its own, apart from the window's.
// Tests use it before the window or OPEN gets to read the file.
void damage(const std::string& path, const char* statement) {
    ScheduleDatabase db(kTestPassword);
    db.connect(path);
    db.execute(statement);
}

// Checks for one plain message and no other. A failed QCOMPARE in here returns from this helper
// and not from the test that called it; the test is marked as failed but goes on.
void verify_single_message(const FakeMessages& messages, const std::string& text) {
    const auto entries = window_entries(messages);
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].text, text);
    QCOMPARE(entries[0].caption, std::string()); // the application's name
    QVERIFY(!entries[0].question);
}

} // namespace

// Qt Test runs the private slots as tests, except init(), cleanup(), cleanupTestCase() and those
// ending in _data, which supply the rows for the test of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT

    QString m_saved_cwd;
    std::unique_ptr<Shell> m_inspected; // one started window, only looked at

    // Starts the window at first use and keeps it for the many rows of controls() and for
    // labelsAndGroups(). What one row changed, the next would see, so tests that click or type
    // need a Shell of their own. cleanup() also moves the process out of this window's directory
    // after the first use, so commands that depend on it do not belong here.
    Shell& inspected() {
        if (!m_inspected) {
            m_inspected = std::make_unique<Shell>();
            m_inspected->init();
        }
        return *m_inspected;
    }

private Q_SLOTS:
    void init() { m_saved_cwd = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_saved_cwd); }
    void cleanupTestCase() { m_inspected.reset(); }

    void startupRunsItsStepsInOrder() {
        Shell s;
        QCOMPARE(s.init(), std::nullopt);
        QCOMPARE(s.take_steps(), kStartupSteps);
        // The pause for the main link is asked of the pacer, which records its length; there is
        // exactly one.
        QCOMPARE(s.pacer.pauses(), std::vector<int>{500});
        QVERIFY(window_entries(s.messages).empty());
        QCOMPARE(s.window->windowTitle(), QStringLiteral("VESTOMARK"));
        QVERIFY(s.window->database().connected());
        QCOMPARE(s.window->database_path(), s.db.path());
        QCOMPARE(s.window->program_directory_field(), s.db.dir());
        // The file holds the path and nothing else, not even a line end, since the bytes are
        // compared as a whole.
        QCOMPARE(file_bytes(s.db.dir() + "/database_path.ini"), QByteArray::fromStdString(s.db.path()));
        // UPLOAD waits for the controller.
        QVERIFY(!s.control(ctl::kUpload)->isEnabled());
    }

    // The program's own file whose zones break the zone rules is refused as OPEN refuses a file:
    // start-up goes on without a database, so no task can be stored with a bit the zones hide.
    void startupRefusesZonesThatSendWhileClosed() {
        Shell s;
        // Before init(), because start-up is what reads the file. The snapshot on the next line is
        // taken after the damage, so it shows what the window itself writes.
        damage(s.db.path(), kZoneClosedOnABit);
        const QByteArray before = file_bytes(s.db.path());
        QCOMPARE(s.init(), std::nullopt);
        const std::vector<std::string> texts = window_texts(s.messages);
        QVERIFY(!texts.empty());
        // Only the first message is fixed: the steps that run without a database may add their
        // own.
        QCOMPARE(texts.front(), std::string("can not open the file"));
        QVERIFY(!s.window->database().connected());
        // Switching zone 5 (kFirstZone + 4) and adding a task are the two actions that would write
        // to the refused file; its bytes must not change.
        s.control<QAbstractButton>(ctl::kFirstZone + 4)->click();
        s.control<QPushButton>(ctl::kAdd)->click();
        QCOMPARE(file_bytes(s.db.path()), before);
    }

    // Each weekday button's tooltip tells, when it is about to show, whether the day differs from
    // what the chosen port's device last received.
    void weekdayTooltipsTellWhatChanged() {
        Shell s;
        QCOMPARE(s.init(), std::nullopt);
        // Sends the event Qt sends when a tooltip is about to show. The text is worked out at that
        // moment, so reading toolTip() without the event could give an earlier answer.
        const auto tip = [&](int day) {
            auto* button = s.control<QPushButton>(ctl::kMonday + day);
            QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &event);
            return button->toolTip().toStdString();
        };
        QCOMPARE(tip(0), std::string("never uploaded to this device"));

        const std::string device =
            offline_settings(s.db.dir()).device_for_port(s.window->main_link().current_port_name());
        // One upload record gives three cases: day 1 carries its present digest and is unchanged,
        // day 2 carries a digest that is not its own and counts as changed, and day 5 is not in
        // the record and so was never uploaded.
        const UploadEntry upload{"2026-12-16T14:02:00+00:00",
                                 "2026-12-16T14:02:09+00:00",
                                 "COM1",
                                 device,
                                 {{1, *day_digest_now(s.window->database(), 1)}, {2, std::string(64, '0')}},
                                 "Upload Completed!"};
        QCOMPARE(append_upload_entry(upload_record_path(s.db.dir()), upload), std::string());
        QCOMPARE(tip(0), std::string("unchanged"));
        QCOMPARE(s.control(ctl::kMonday + 4)->toolTip(), QString("never uploaded to this device"));
        // No event was sent to TUESDAY: the one for MONDAY refreshed its text too. Its device and
        // start time come from the record just added.
        QCOMPARE(s.control(ctl::kMonday + 1)->toolTip().toStdString(),
                 "changed since the upload of " + shown_time(upload.started) + " to " + device);
    }

    void titleKeepsItsLineEnd() {
        // The title is taken from config.ini as it stands, CR and LF included; trimming it would
        // change what the window has always shown as its own text.
        Shell s("Studio B\r\n");
        QCOMPARE(s.init(), std::nullopt);
        QCOMPARE(s.window->windowTitle(), QStringLiteral("Studio B\r\n"));
    }

    void startupFatalPaths_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("last_step");
        QTest::newRow("no config.ini") << "no title"
                                       << "Can not Open the Configuration File!"
                                       << "read_window_title";
        QTest::newRow("database_path.ini cannot be created") << "settings blocked"
                                                             << "Failed to initialize the database information file!"
                                                             << "connect_database";
        QTest::newRow("started from another directory") << "other cwd"
                                                        << "Open the database settings file failed!"
                                                        << "check_database_settings";
    }
    void startupFatalPaths() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, last_step);
        Shell s;
        QTemporaryDir elsewhere;
        // The fault is put in place after the Shell has made its directory and before init() looks
        // at it. A folder called database_path.ini stands in the way of creating a file with that
        // name.
        if (fault == "no title")
            QVERIFY(QFile::remove(QString::fromStdString(s.db.dir() + "/config.ini")));
        else if (fault == "settings blocked")
            QVERIFY(QDir(QString::fromStdString(s.db.dir())).mkdir("database_path.ini"));
        else {
            // The other directory gets a config.ini too. Without it start-up would end at
            // "read_window_title" and not reach the check this row is about.
            write_file(elsewhere.path().toStdString() + "/config.ini", "VESTOMARK");
            QDir::setCurrent(elsewhere.path());
        }
        // A fatal start gives -1 and one message. That the last recorded step is the failing one
        // shows that the start-up stopped there.
        QCOMPARE(s.init(), -1);
        verify_single_message(s.messages, message.toStdString());
        // Nothing after the failing step ran.
        QCOMPARE(QString::fromStdString(s.steps.back()), last_step);
    }

    void execReturnsTheCodeOfAFailedStart() {
        Shell s;
        QVERIFY(QFile::remove(QString::fromStdString(s.db.dir() + "/config.ini")));
        // No modal loop runs: exec() returns at once.
        QCOMPARE(s.window->exec(), -1);
        QCOMPARE(s.window->exit_code(), -1);
        verify_single_message(s.messages, "Can not Open the Configuration File!");
        QVERIFY(!s.window->isVisible());
    }

    // A configuration problem met while the window runs: the message once, the main link stopped,
    // and exec() returns the code. Whatever the command would have done after it does not happen.
    void configurationProblemWhileRunningEndsTheProgram_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("OPEN of its own file")
            << "open"
            << "Open operation failed! Reasons for your choice of database file path is invalid, please choose other "
               "paths of the database file!";
        QTest::newRow("COPY without a database") << "copy"
                                                 << "Unusual configuration database information!";
        QTest::newRow("UPLOAD without a database") << "upload"
                                                   << "Database configuration information exception!";
    }
    void configurationProblemWhileRunningEndsTheProgram() {
        QFETCH(QString, command);
        QFETCH(QString, message);
        Shell s;
        QVERIFY(!s.init());
        // Queued for every row, but just the OPEN row asks for a file; choosing the program's own
        // is its fault.
        s.files.answers = {s.db.path()};
        // The dialogs are handed a workspace that holds no schedule.
        if (command != "open")
            s.schedule.close();
        const int id = command == "open" ? ctl::kOpen : command == "copy" ? ctl::kCopy : ctl::kUpload;
        // UPLOAD waits for the controller, which these tests do not run.
        s.control(ctl::kUpload)->setEnabled(true);
        // Drops the steps of the start-up, which include "load_task_list". What is left at the end
        // comes from the command alone.
        s.take_steps();
        // exec() blocks until the window ends, so the click is queued first and runs inside its
        // event loop.
        QTimer::singleShot(0, [&] { s.control<QPushButton>(id)->click(); });
        QCOMPARE(s.window->exec(), -1);
        QCOMPARE(s.window->exit_code(), -1);
        verify_single_message(s.messages, message.toStdString());
        QVERIFY(!s.window->isVisible());
        QVERIFY(!s.window->main_link().link().reader_running());
        const Steps steps = s.take_steps();
        // The two steps a command or a normal end would have added: the reload after OPEN or COPY,
        // and "done", which records an ordinary closing of the window.
        QVERIFY(std::find(steps.begin(), steps.end(), "load_task_list") == steps.end());
        QVERIFY(std::find(steps.begin(), steps.end(), "done") == steps.end());
    }

    void startupGoesOnWhenTheDatabaseFails() {
        Shell s;
        // Replaces the database by 2048 bytes that are no database, before the window first opens
        // it.
        QVERIFY(write_file(s.db.path(), QByteArray(2048, 'z')));
        QCOMPARE(s.init(), std::nullopt);
        QCOMPARE(s.take_steps(), kStartupSteps);
        // Connecting says nothing; the loads that follow report their own failures.
        const auto texts = window_texts(s.messages);
        QVERIFY(!texts.empty());
        QCOMPARE(
            texts.front(),
            std::string("The value of an error initializing the room found, please check the database permissions"));
        QVERIFY(!s.window->database().connected());
    }

    void placement() {
        // The window is the display less 50 in width and 200 in height: 1024 - 50 = 974 and 768 -
        // 200 = 568. The checks below hold the real window to the same rule on whatever screen the
        // test runs on.
        QCOMPARE(CVESTOMARKDlg::window_geometry_for(QSize(1024, 768)), QRect(0, 0, 974, 568));
        Shell s;
        s.init();
        const QSize display = s.window->screen()->availableGeometry().size();
        QCOMPARE(s.window->pos(), QPoint(0, 0));
        QCOMPARE(s.window->size(), display - QSize(50, 200));
    }

    void controls_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QRect>("units");
        // One row for a control: its id, its Qt class, its caption (empty when not checked),
        // whether it is shown, and its x, y, width and height in dialog units. The id in the row's
        // name keeps controls without a caption apart.
        auto row = [](int id, const char* kind, const QString& text, bool shown, QRect units) {
            QTest::addRow("%d %s", id, qPrintable(text)) << id << kind << text << shown << units;
        };
        row(1001, "QPushButton", "&UPLOAD", true, {38, 12, 49, 19});
        row(1006, "QPushButton", "&OPEN", true, {102, 12, 49, 19});
        row(1074, "QPushButton", "&SAVE", true, {166, 12, 49, 19});
        row(1002, "QPushButton", "&COPY", true, {230, 12, 49, 19});
        const char* days[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
        // Seven buttons with consecutive ids, 64 units from one to the next: MONDAY at 294,
        // TUESDAY at 358, SUNDAY at 678.
        for (int k = 0; k < 7; ++k)
            row(1055 + k, "QPushButton", days[k], true, {294 + 64 * k, 12, 49, 19});
        row(1000, "QComboBox", "", true, {112, 39, 45, 59});
        row(1046, "QTimeEdit", "", true, {112, 59, 45, 15});
        row(1047, "QTimeEdit", "", true, {113, 81, 45, 15});
        row(1037, "QTimeEdit", "", true, {210, 59, 94, 12});
        row(1039, "QComboBox", "", true, {210, 81, 94, 67});
        row(1040, "QComboBox", "", true, {381, 59, 68, 72});
        row(1041, "QComboBox", "", true, {381, 81, 68, 70});
        row(1062, "QPlainTextEdit", "", true, {497, 59, 237, 39});
        row(1010, "QTableWidget", "", true, {44, 123, 261, 178});
        // Two lines of ten zone buttons, 40 units apart and touching. With k = 3, id 1014 is zone
        // 4 and id 1024 is zone 14, both at x = 449.
        for (int k = 0; k < 10; ++k) {
            row(1011 + k, "QAbstractButton", QString::number(1 + k), true, {329 + 40 * k, 156, 40, 19});
            row(1021 + k, "QAbstractButton", QString::number(11 + k), true, {329 + 40 * k, 190, 40, 19});
        }
        // Zones 21 to 24 exist but are hidden. The order of their ids is not their order on the
        // window: zone 22 stands at 329, to the left of zone 21 at 369.
        row(1031, "QAbstractButton", "21", false, {369, 227, 40, 19});
        row(1032, "QAbstractButton", "22", false, {329, 227, 40, 19});
        row(1033, "QAbstractButton", "23", false, {409, 227, 40, 19});
        row(1034, "QAbstractButton", "24", false, {449, 227, 40, 19});
        row(1042, "QPushButton", "&ADD", true, {339, 285, 50, 23});
        row(1044, "QPushButton", "&DELETE", true, {431, 285, 50, 23});
        row(1043, "QPushButton", "&MODIFY", true, {513, 285, 50, 23});
        row(1004, "QPushButton", "DISCONNECT", true, {669, 285, 50, 23});
        // Hidden controls are checked like the others: they must exist under their ids, with the
        // right class and place.
        row(1, "QPushButton", "", false, {403, 335, 50, 6});
        row(2, "QPushButton", "", false, {571, 327, 50, 14});
        row(1003, "QPushButton", "", false, {341, 335, 51, 6});
        row(1045, "QComboBox", "", false, {253, 329, 61, 60});
        row(1075, "QLineEdit", "", false, {483, 329, 78, 12});
    }
    void controls() {
        QFETCH(int, id);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QFETCH(QRect, units);
        Shell& s = inspected();
        QWidget* w = s.window->control(id);
        QVERIFY(w);
        // inherits() also accepts derived classes, so the zone buttons can be listed as
        // QAbstractButton whatever their own class is.
        QVERIFY(w->inherits(kind.toLatin1()));
        // isHidden() tells whether the control itself was hidden; isVisible() would also depend on
        // the window being on the screen.
        QCOMPARE(w->isHidden(), !shown);
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !text.isEmpty())
            QCOMPARE(b->text(), text);
        // Dialog units follow the window's font, so the pixels are worked out from the font in use
        // and not written down as numbers.
        const QRect px = DialogUnits(s.window->font()).rect(units.x(), units.y(), units.width(), units.height());
        if (kind == "QComboBox") // closed, a drop-down list shows one line of its layout height
            QCOMPARE(QRect(w->x(), w->y(), w->width(), 0), QRect(px.x(), px.y(), px.width(), 0));
        else
            QCOMPARE(w->geometry(), px);
    }

    void labelsAndGroups() {
        Shell& s = inspected();
        std::set<QString> labels, groups;
        // The window's own controls, not those of the dialogs it owns.
        for (auto* l : s.window->findChildren<QLabel*>())
            if (!l->isHidden() && l->window() == s.window.get())
                labels.insert(l->text());
        for (auto* g : s.window->findChildren<QGroupBox*>())
            if (g->window() == s.window.get())
                groups.insert(g->title());
        // Compared as sets: the order in which Qt lists the children does not matter, but a
        // missing label or an extra one fails.
        QCOMPARE(labels, (std::set<QString>{"SERIAS PORT:", "POWER-ON TIME:", "POWER-OFF TIME:", "TIME", "MEDIA",
                                            "MODE", "MUSIC NAME", "REMARK:"}));
        QCOMPARE(groups, (std::set<QString>{"TASK LIST", "AREA"}));
    }

    void taskListPickersAndDays() {
        Shell s;
        s.init();
        auto* list = s.control<QTableWidget>(ctl::kTaskList);
        // Captions with their widths in pixels, from left to right. Other tests read the list by
        // these positions, so the order counts as much as the text.
        const std::pair<const char*, int> columns[] = {{"ID", 30},   {"TIME", 70},  {"MEDIA", 50},
                                                       {"MODE", 80}, {"TRACK", 39}, {"REMARK", 100}};
        QCOMPARE(list->columnCount(), 6);
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(list->horizontalHeaderItem(c)->text(), QString(columns[c].first));
            QCOMPARE(list->columnWidth(c), columns[c].second);
        }
        QVERIFY(list->showGrid());
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(list->horizontalHeader()->sectionsMovable());
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);

        QCOMPARE(s.control<QTimeEdit>(ctl::kPowerOn)->displayFormat(), QStringLiteral("HH:mm"));
        QCOMPARE(s.control<QTimeEdit>(ctl::kPowerOff)->displayFormat(), QStringLiteral("HH:mm"));
        QCOMPARE(s.control<QTimeEdit>(ctl::kTaskTime)->displayFormat(), QStringLiteral("HH:mm:ss"));
        for (int id : {ctl::kPowerOn, ctl::kPowerOff, ctl::kTaskTime})
            QCOMPARE(s.control<QTimeEdit>(id)->time(), QTime(0, 0, 0));

        // The weekday buttons behave as one radio group.
        s.control<QPushButton>(ctl::kMonday + 2)->click();
        // The second click has to release the first button as well: of the seven, just SATURDAY (k
        // == 5) may stay pressed.
        s.control<QPushButton>(ctl::kMonday + 5)->click();
        for (int k = 0; k < 7; ++k)
            QCOMPARE(s.control<QPushButton>(ctl::kMonday + k)->isChecked(), k == 5);
    }

    // ---- OPEN ----

    void openReloadsFromTheChosenFile() {
        Shell s;
        QVERIFY(!s.init());
        // Different remarks in the two files tell afterwards which one the window works on.
        add_marked_task(s.window->database(), "before");
        TestDb chosen;
        add_marked_task(chosen.path(), "chosen");
        s.files.answers = {chosen.path()};
        s.take_steps();
        s.control<QPushButton>(ctl::kOpen)->click();

        QCOMPARE(s.files.modes, std::vector<FileChooser::Mode>{FileChooser::Mode::Open});
        QVERIFY(window_entries(s.messages).empty());
        // The command's own step comes first, then the full reload, and nothing between or after
        // them.
        Steps expected = {"on_open"};
        expected.insert(expected.end(), kReloadSteps.begin(), kReloadSteps.end());
        QCOMPARE(s.take_steps(), expected);
        // Read twice: through the window's connection, and from the file at its old path. Both
        // must give the chosen tasks, so the content was copied over the window's own file and the
        // connection follows it. That is also why database_path.ini still names the same path.
        QCOMPARE(task_remarks(s.window->database()), std::vector<std::string>{"chosen"});
        QCOMPARE(task_remarks(s.db.path()), std::vector<std::string>{"chosen"});
        QCOMPARE(s.control<QTableWidget>(ctl::kTaskList)->columnCount(), 6);
        QCOMPARE(file_bytes(s.db.dir() + "/database_path.ini"), QByteArray::fromStdString(s.db.path()));
    }

    void openRefusesABadFile_data() {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("another password") << "password";
        QTest::newRow("a zone that sends while closed") << "zones";
    }
    void openRefusesABadFile() {
        QFETCH(QString, chosen);
        Shell s;
        QVERIFY(!s.init());
        add_marked_task(s.window->database(), "current");
        QTemporaryDir elsewhere;
        // The three bad files fail for different reasons: the first is no database, the second
        // does not open with the program's password, and the third opens but breaks the zone
        // rules. The answer to the operator is the same for all of them.
        const std::string path = elsewhere.path().toStdString() + "/chosen.mdb";
        if (chosen == "garbage")
            QVERIFY(write_file(path, QByteArray(8192, '\x5a')));
        else if (chosen == "password")
            create_schedule_database(path, "1234");
        else {
            create_schedule_database(path, kTestPassword);
            damage(path, kZoneClosedOnABit);
        }
        // Taken after the marked task was added, so the comparison shows that a refused file
        // leaves the current schedule alone.
        const QByteArray before = file_bytes(s.db.path());
        s.files.answers = {path};
        s.take_steps();
        s.control<QPushButton>(ctl::kOpen)->click();

        verify_single_message(s.messages, "can not open the file");
        QCOMPARE(file_bytes(s.db.path()), before);
        // "on_open" alone: after a refusal nothing is reloaded, and the window keeps the schedule
        // and the connection it had.
        QCOMPARE(s.take_steps(), Steps{"on_open"});
        QCOMPARE(task_remarks(s.window->database()), std::vector<std::string>{"current"});
    }

    void openOfItsOwnFileEndsProgram_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("its path") << "text";
        QTest::newRow("a symbolic link to it") << "symlink";
    }
    void openOfItsOwnFileEndsProgram() {
        QFETCH(QString, spelling);
        Shell s;
        QVERIFY(!s.init());
        QTemporaryDir elsewhere;
        std::string chosen = s.db.path();
        // The link has another path but leads to the same file, so comparing the two paths as text
        // would not find it out.
        if (spelling == "symlink") {
            chosen = elsewhere.path().toStdString() + "/mine.mdb";
            fs::create_symlink(s.db.path(), chosen);
        }
        const QByteArray before = file_bytes(s.db.path());
        s.files.answers = {chosen};
        s.window->on_open();
        QCOMPARE(s.window->exit_code(), -1);
        // Both are checked: exit_code() is what the window reports to the program, result() is
        // what its dialog ended with.
        QCOMPARE(s.window->result(), -1);
        verify_single_message(s.messages, "Open operation failed! Reasons for your choice of database file path is "
                                          "invalid, please choose other paths of the database file!");
        QCOMPARE(file_bytes(s.db.path()), before);
    }

    void openCancelledChangesNothing() {
        Shell s;
        QVERIFY(!s.init());
        s.take_steps();
        // Nothing is queued, so the chooser returns an empty path, and the command ends before any
        // reload or message.
        s.window->on_open();
        QCOMPARE(s.take_steps(), Steps{"on_open"});
        QVERIFY(window_entries(s.messages).empty());
        QVERIFY(s.window->database().connected());
    }

    void openThatCannotReplaceTheFileReportsAndStays() {
        Shell s;
        // The database's name is taken by a folder: the copy cannot land and nothing reconnects.
        QVERIFY(QFile::remove(QString::fromStdString(s.db.path())));
        QVERIFY(QDir(QString::fromStdString(s.db.dir())).mkdir("VureVevuDAR.mdb"));
        // The window still comes up: failing to connect to the database does not end the start-up.
        QVERIFY(!s.init());
        // Clears the messages of the start-up without a database, so that the two below are those
        // of OPEN.
        s.messages.clear();
        TestDb chosen;
        s.files.answers = {chosen.path()};
        s.window->on_open();
        const auto texts = window_texts(s.messages);
        // Two messages in this order: first the copy that could not land, then the attempt to
        // connect again. The window stays open after them.
        QCOMPARE(texts, (std::vector<std::string>{"Can not open the file!", "Database Initialization Error!"}));
        QVERIFY(s.window->isVisible());
    }

    // ---- SAVE ----

    void saveWritesACopyElsewhere() {
        Shell s;
        QVERIFY(!s.init());
        add_marked_task(s.window->database(), "saved");
        QTemporaryDir elsewhere;
        // The chosen name has no extension; the file is looked for as week.mdb, so SAVE is
        // expected to add it.
        s.files.answers = {elsewhere.path().toStdString() + "/week"};
        s.control<QPushButton>(ctl::kSave)->click();
        QCOMPARE(s.files.modes, std::vector<FileChooser::Mode>{FileChooser::Mode::Save});
        QVERIFY(window_entries(s.messages).empty());
        QCOMPARE(task_remarks(elsewhere.path().toStdString() + "/week.mdb"), std::vector<std::string>{"saved"});
    }

    // On a shared PC the files the window makes are the user's alone, whatever the umask it was
    // started with; a file that was there keeps its permissions.
    void startUpAndSaveMakePrivateFiles() {
        // With 022 a new file would normally be readable by group and others, so files for the
        // owner alone show that the program sets this itself. The umask belongs to the whole
        // process, so the old value is put back at the end, after the Shell is gone.
        const mode_t started_with = ::umask(022);
        // Keeps the read, write and execute bits of owner, group and others, and leaves out the
        // special bits such as set-user-ID.
        const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
        const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
        {
            Shell s;
            QCOMPARE(mode(s.db.path()), owner);
            const std::string title = s.db.dir() + "/config.ini";
            // Opened up to group and others before the start-up, as the example of a file that was
            // already there and must keep its permissions.
            fs::permissions(title, owner | fs::perms::group_read | fs::perms::others_read);
            QVERIFY(!s.init());
            QCOMPARE(mode(s.db.dir() + "/database_path.ini"), owner);
            // SQLite keeps these two files beside a database in write-ahead mode. They need not
            // exist at this moment, so they are checked when they do.
            for (const char* log : {"-wal", "-shm"})
                if (fs::exists(s.db.path() + log))
                    QCOMPARE(mode(s.db.path() + log), owner);
            QCOMPARE(mode(title), owner | fs::perms::group_read | fs::perms::others_read);
            QTemporaryDir elsewhere;
            s.files.answers = {elsewhere.path().toStdString() + "/week"};
            s.control<QPushButton>(ctl::kSave)->click();
            QCOMPARE(mode(elsewhere.path().toStdString() + "/week.mdb"), owner);
        }
        ::umask(started_with);
    }

    void saveOntoItsOwnFileThroughALinkIsRefused() {
        Shell s;
        QVERIFY(!s.init());
        QTemporaryDir elsewhere;
        const std::string link = elsewhere.path().toStdString() + "/mine.mdb";
        fs::create_symlink(s.db.path(), link);
        // Two things could go wrong: writing through the link would change the open database, and
        // replacing the link would put a file in its place. The bytes and the is_symlink() check
        // below cover one each.
        const QByteArray before = file_bytes(s.db.path());
        s.files.answers = {link};
        s.window->on_save();
        verify_single_message(s.messages, "The path selected is invalid, please try again, or save to another path!");
        QCOMPARE(file_bytes(s.db.path()), before);
        QVERIFY(fs::is_symlink(link));
    }

    // ---- commands and ends ----

    void uploadAndCopyRunTheirSteps() {
        Shell s;
        QVERIFY(!s.init());
        s.take_steps();
        // The upload dialog runs modally; close it as the operator would (its question answered OK).
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Called directly, since the UPLOAD button stays disabled until a controller answers, and
        // a click on a disabled button does nothing.
        s.window->on_upload();
        // The order matters: the main link stops and gives up its port before the upload dialog
        // runs, and starts again after it has closed.
        QCOMPARE(s.take_steps(), (Steps{"on_upload", "stop_main_link", "disable_upload", "prime_miss_counter",
                                        "close_main_link_port", "run_upload_dialog", "restart_main_link"}));
        // The copy dialog runs modally; close it as the operator would (its question answered OK).
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        s.control<QPushButton>(ctl::kCopy)->click();
        // The task list is loaded after the dialog has closed, because the copy may have changed
        // the day that is shown.
        QCOMPARE(s.take_steps(), (Steps{"on_copy", "run_copy_dialog", "load_task_list"}));
    }

    void quitQuestionCancelled() {
        Shell s;
        QVERIFY(!s.init());
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        s.take_steps();
        // False is the Cancel answer. It has to be queued before Escape, which brings up the
        // question at once.
        s.messages.queue_answers({false});
        QTest::keyClick(s.window.get(), Qt::Key_Escape);

        const auto entries = window_entries(s.messages);
        QCOMPARE(entries.size(), std::size_t{1});
        QCOMPARE(entries[0].text, std::string("Are you sure you want to quit the software?"));
        QCOMPARE(entries[0].caption, std::string("Confirm Operation"));
        QCOMPARE(entries[0].icon, MessageService::Icon::Question);
        QVERIFY(entries[0].question);
        // The link is stopped and its port closed before the window stays open after all, so
        // Cancel has to start it again. UPLOAD stays disabled, as after a start, until the
        // controller is heard.
        QCOMPARE(s.take_steps(),
                 (Steps{"quit", "stop_main_link", "close_main_link_port", "disable_upload", "restart_main_link"}));
        QVERIFY(s.window->isVisible());
        QVERIFY(!s.control(ctl::kUpload)->isEnabled());
    }

    void quitQuestionAnsweredOk() {
        Shell s;
        QVERIFY(!s.init());
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        s.take_steps();
        s.messages.queue_answers({true});
        s.window->close(); // the close box
        // The link is stopped twice: once by "quit", and once more by "done", which is the common
        // end of the window. The disconnect message goes out between the two, before the port is
        // closed.
        QCOMPARE(s.take_steps(), (Steps{"quit", "stop_main_link", "send_disconnect_on_main_link", "done",
                                        "stop_main_link", "close_main_link_port"}));
        QVERIFY(!s.window->isVisible());
        QCOMPARE(s.window->result(), int(QDialog::Rejected));
    }

    void enterEndsAtOnceOutsideTheRemark() {
        Shell s;
        QVERIFY(!s.init());
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));

        auto* remark = s.control<QPlainTextEdit>(ctl::kRemark);
        remark->setFocus();
        QTest::keyClicks(remark, "a");
        // In the remark Return is text: it starts a new line and must not reach the window, where
        // it would end the program.
        QTest::keyClick(remark, Qt::Key_Return);
        QTest::keyClicks(remark, "b");
        QCOMPARE(remark->toPlainText(), QStringLiteral("a\nb"));
        QVERIFY(s.window->isVisible());

        s.take_steps();
        QTest::keyClick(s.control(ctl::kTaskList), Qt::Key_Return);
        QVERIFY(window_entries(s.messages).empty());
        // No "quit" step and no question: Return outside the remark goes straight to "done". The
        // result is Accepted, where the close box gives Rejected.
        QCOMPARE(s.take_steps(), (Steps{"done", "stop_main_link", "close_main_link_port"}));
        QVERIFY(!s.window->isVisible());
        QCOMPARE(s.window->result(), int(QDialog::Accepted));
    }

    void aboutBoxFromF1() {
        Shell s;
        QVERIFY(!s.init());
        QCOMPARE(s.window->contextMenuPolicy(), Qt::ActionsContextMenu);
        const auto actions = s.window->actions();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions[0]->text(), QStringLiteral("关于 VESTOMARK(&A)..."));

        s.window->show();
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        QString caption;
        QStringList texts;
        // F1 opens a modal box, and the key click returns only after it has closed. The function
        // that reads and closes the box is therefore queued first.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            if (!about)
                return;
            caption = about->windowTitle();
            for (auto* l : about->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    texts << l->text();
            // The box is closed in either case. Without the reject() a missing or renamed button
            // would leave the test waiting in the box's event loop.
            if (auto* ok = about->findChild<QPushButton*>(); ok && ok->text() == QStringLiteral("确定"))
                ok->click();
            else
                about->reject();
        });
        QTest::keyClick(s.window.get(), Qt::Key_F1);
        QCOMPARE(caption, QStringLiteral("关于 VESTOMARK"));
        QVERIFY(texts.contains(QStringLiteral("VESTOMARK 1.0 版")));
        // Two labels with text, the version line among them. Labels without text were left out
        // above, so they do not count here.
        QCOMPARE(texts.size(), 2);
        QVERIFY(s.window->isVisible());
    }

    // The port list: COM1..COM5 as ever, then the devices found that no COM name maps, by their
    // description; opening the list looks again; choosing a device works as choosing a COM name.
    void portListOffersFoundDevices() {
        QTemporaryDir scratch;
        const std::string usb0 = scratch.path().toStdString() + "/ttyUSB0";
        const std::string usb1 = scratch.path().toStdString() + "/ttyUSB1";
        write_file(usb0, "");
        write_file(usb1, "");
        // Plain empty files in a scratch directory stand for the devices, so the test does not
        // depend on what is plugged into the machine.
        auto found = std::make_shared<FakeEnumerator>(std::vector<PortRecord>{{usb0, "FTDI", "FT232R USB UART", "A5"}});
        Shell s("VESTOMARK", found);
        QVERIFY(!s.init());
        auto* ports = s.control<QComboBox>(ctl::kPortList);
        const auto texts = [ports] {
            QStringList t;
            for (int i = 0; i < ports->count(); ++i)
                t << ports->itemText(i);
            return t;
        };
        const QStringList com{"COM1", "COM2", "COM3", "COM4", "COM5"};
        QCOMPARE(texts(), com + QStringList{"FTDI FT232R USB UART (serial A5)"});
        QCOMPARE(ports->currentIndex(), 0);
        // COM1 to COM5 take the entries 0 to 4, so the first device found is entry 5. The list
        // shows its description, and its path is in the tooltip.
        QCOMPARE(ports->itemData(5, Qt::ToolTipRole).toString(), QString::fromStdString(usb0));

        found->set({{usb0, "FTDI", "FT232R USB UART", "A5"}, {usb1, "QinHeng", "CH340", ""}});
        QCOMPARE(ports->count(), 6); // not before the list opens
        ports->showPopup();
        QCOMPARE(texts(), com + QStringList({"FTDI FT232R USB UART (serial A5)", "QinHeng CH340"}));
        ports->hidePopup();

        s.messages.clear();
        // Clearing first makes the question the front entry below; the queued answer accepts it.
        s.messages.queue_answers({true});
        // Setting the index from code does not emit activated(), which Qt sends for a choice made
        // by the user, so the test emits it itself.
        ports->setCurrentIndex(6);
        Q_EMIT ports->activated(6);
        // The question names the device's path and not its description, and the same path becomes
        // the confirmed port.
        QCOMPARE(s.messages.entries().front().text, "Are you sure you want to open the serias port:\"" + usb1 + "\"?");
        QCOMPARE(s.window->main_link().confirmed_port_name(), usb1);
        QCOMPARE(ports->currentIndex(), 6);
    }

    void startPortFromSettings_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not set") << QByteArray() << 0 << "COM1";
        QTest::newRow("COM2") << QByteArray("start=COM2\n") << 1 << "COM2";
        // A path that is neither a COM name nor among the devices found gets an entry of its own
        // after the five COM names, at index 5, and shows as the path itself.
        QTest::newRow("a device path") << QByteArray("start=/dev/ttyUSB9\n") << 5 << "/dev/ttyUSB9";
    }
    void startPortFromSettings() {
        QFETCH(QByteArray, start);
        QFETCH(int, index);
        QFETCH(QString, shown);
        Shell s("VESTOMARK", std::make_shared<FakeEnumerator>(), start);
        QVERIFY(!s.init());
        auto* ports = s.control<QComboBox>(ctl::kPortList);
        QCOMPARE(ports->currentIndex(), index);
        QCOMPARE(ports->currentText(), shown);
        // The link must work on the port the list shows; a list entry alone would not prove that
        // the setting took effect.
        QCOMPARE(s.window->main_link().link().port_name(), shown.toStdString());
    }

    // UPLOAD says what the controller does, and says it again as that changes, untouched.
    void uploadTooltipTellsTheControllerState() {
        Shell s("VESTOMARK", std::make_shared<FakeEnumerator>());
        QVERIFY(!s.init());
        auto* upload = s.control<QPushButton>(ctl::kUpload);
        const QString expected =
            QString("COM1 (%1/no-port-1) cannot be opened: no controller can answer there.").arg(s.db.dir().c_str());
        // The reader finds out about the port in its own time, so the check is repeated while
        // events are handled, until the text matches or the time runs out. The same text goes to
        // the accessible description, and no event is sent to the button for either.
        QTRY_COMPARE(upload->toolTip(), expected);
        QCOMPARE(upload->accessibleDescription(), expected);
    }
};

// Makes the main() with the application object that widgets need. The .moc file is included after
// it because the class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
