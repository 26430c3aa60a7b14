#pragma once
// The main window on a test database of its own, with scripted file choosers and messages, and
// the start-up and reload steps it runs, in order.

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

class ScriptedChooser : public FileChooser {
public:
    std::string choose_database_file(Mode mode) override {
        modes.push_back(mode);
        if (answers.empty())
            return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    std::string choose_calendar_file() override {
        ++calendar_choices;
        if (calendar_answers.empty())
            return {};
        std::string a = calendar_answers.front();
        calendar_answers.pop_front();
        return a;
    }
    std::deque<std::string> answers;
    std::vector<Mode> modes;
    std::deque<std::string> calendar_answers;
    int calendar_choices = 0;
};

using Steps = std::vector<std::string>;

inline const Steps kStartupSteps = {"create_controls",    "add_about_command",       "set_window_icon",
                                    "place_window",       "read_window_title",       "connect_database",
                                    "set_picker_formats", "init_task_list_columns",  "load_zone_values",
                                    "select_monday",      "load_lookup_choices",     "init_editor",
                                    "load_task_list",     "restart_main_link",       "pause_for_main_link",
                                    "fill_port_list",     "check_database_settings", "select_first_row"};

inline const Steps kReloadSteps = {"reload_from_database", "set_picker_formats", "load_zone_values", "select_monday",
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
    std::unique_ptr<CVESTOMARKDlg> window;

    // `found`: the serial devices the port list finds (the system's when empty); `ports_ini`: lines
    // added to the [ports] section of vestomark.ini.
    explicit Shell(const QByteArray& title = "VESTOMARK", std::shared_ptr<const PortEnumerator> found = {},
                   const QByteArray& ports_ini = {}) {
        write_file(db.dir() + "/config.ini", title);
        QDir::setCurrent(QString::fromStdString(db.dir()));
        AppSettings settings = offline_settings(db.dir());
        if (!ports_ini.isEmpty()) {
            QFile ini(QString::fromStdString(db.dir()) + "/" + AppSettings::file_name());
            if (ini.open(QIODevice::Append))
                ini.write(ports_ini);
            ini.close();
            settings = AppSettings::load(db.dir());
        }
        auto discovery = found ? std::make_shared<PortDiscovery>(found, db.dir() + "/by-id") : nullptr;
        window = std::make_unique<CVESTOMARKDlg>(
            schedule, MainWindowServices{messages, files, pacer, settings, db.dir(),
                                         [this](std::string_view step) { steps.emplace_back(step); }, discovery});
    }
    Shell(const Shell&) = delete;

    // Nothing when the window came up; else the exit code the window ended with (0 if it gave none).
    std::optional<int> init() {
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
inline std::vector<FakeMessages::Entry> window_entries(const FakeMessages& messages) {
    std::vector<FakeMessages::Entry> out;
    for (const auto& e : messages.entries())
        if (e.caption != kTipCaption)
            out.push_back(e);
    return out;
}

inline std::vector<std::string> window_texts(const FakeMessages& messages) {
    std::vector<std::string> out;
    for (const auto& e : window_entries(messages))
        out.push_back(e.text);
    return out;
}

// Zone 5 counts as open while closed: drawn pink, it would send its bit with every task.
inline constexpr const char* kZoneClosedOnABit = "UPDATE ZoneStateTable SET Close = '0x10,' WHERE ZoneName = '5'";

inline void damage(const std::string& path, const char* statement) {
    ScheduleDatabase db(kTestPassword);
    db.connect(path);
    db.execute(statement);
}

inline void verify_single_message(const FakeMessages& messages, const std::string& text) {
    const auto entries = window_entries(messages);
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].text, text);
    QCOMPARE(entries[0].caption, std::string()); // the application's name
    QVERIFY(!entries[0].question);
}

// A completed upload of those days' digests, started at 2026-12-16 14:02 UTC to the device behind
// the window's port, added to the upload record.
inline UploadEntry record_upload(Shell& s, std::vector<RecordedDay> days) {
    const std::string device = offline_settings(s.db.dir()).device_for_port(s.window->main_link().current_port_name());
    const UploadEntry upload{"2026-12-16T14:02:00+00:00", "2026-12-16T14:02:09+00:00", "COM1", device, std::move(days),
                             "Upload Completed!"};
    if (const std::string why = append_upload_entry(upload_record_path(s.db.dir()), upload); !why.empty())
        qFatal("cannot add to the upload record: %s", why.c_str());
    return upload;
}
