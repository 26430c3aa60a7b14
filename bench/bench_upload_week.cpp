// A whole week (7 days of 99 tasks) uploaded through the real upload dialog, serial link and
// pauses to the controller simulator, beside the same week uploaded as the command line does it
// (the reference), each timed against the floor the protocol sets: the sum of every pause the
// session asks for, counted as it asks. Prints the figures; exits 1 only when an upload itself did
// not go through whole.
//
//   bench_upload_week [PAIRS]    (runs offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchWeek.h"
#include "Fakes.h"
#include "LinkTestSupport.h"
#include "TestDb.h"
#include "link/SerialLink.h"
#include "link/UploadSession.h"
#include "protocol/HexText.h"
#include "settings/SettingsFiles.h"
#include "settings/SystemServices.h"
#include "store/ScheduleDatabase.h"
#include "ui/UpLoadDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr int kDays = kBenchDays;
constexpr int kTasksPerDay = kBenchTasksPerDay;

// Real pauses, each one also added to a running total.
class CountingPacer : public Pacer {
public:
    void pause_ms(int ms) override {
        m_total += ms;
        m_count += 1;
        m_real.pause_ms(ms);
    }
    long long total_ms() const { return m_total; }
    long long count() const { return m_count; }

private:
    SleepPacer m_real;
    std::atomic<long long> m_total{0};
    std::atomic<long long> m_count{0};
};

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until the condition holds or the time is up; true when it holds.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (condition())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    if (!condition())
        loop.exec();
    return condition();
}

// What one session of a whole week did and cost.
struct SessionRun {
    double wall_ms = 0;
    long long floor_ms = 0;
    long long pauses = 0;
    bool whole = false;
    int paints = 0;
    int progress_changes = 0;
};

// Whether the controller received the whole week after frame `first` of its log.
bool week_arrived(Controller& ctl, std::size_t first) {
    int tasks = 0, headers = 0, ends = 0, bad = 0;
    const auto frames = ctl.frames();
    for (std::size_t i = first; i < frames.size(); ++i) {
        const auto& f = frames[i];
        tasks += f.name == "task";
        headers += f.name == "day header";
        ends += f.name == "end of day";
        bad += f.name.find('\t') != std::string::npos || f.name == "garbage" || f.name == "incomplete";
    }
    return tasks == kDays * kTasksPerDay && headers == kDays && ends == kDays && bad == 0;
}

// The simulator logs a frame a moment after it arrives: the last ones may still be on their way.
bool whole_week_logged(Controller& ctl, std::size_t first) {
    return wait_until([&] { return week_arrived(ctl, first); }, 3000);
}

// The week through the upload dialog: from START UPLOAD to the worker's end.
SessionRun dialog_session(const UploadDialogServices& services, Controller& ctl, CountingPacer& pacer,
                          FakeMessages& messages) {
    CUpLoadDialog dialog(services);
    PaintCounter paints;
    dialog.control(upload_ctl::kProgress)->installEventFilter(&paints);
    SessionRun run;
    QObject::connect(dialog.control_as<QProgressBar>(upload_ctl::kProgress), &QProgressBar::valueChanged,
                     [&](int value) { run.progress_changes += value > 0; });
    dialog.set_port_name("COM1");
    dialog.OnInitDialog();
    dialog.show();
    if (!wait_until([&] { return !services.flags.busy; }, 5000))
        return run;
    dialog.control_as<QPushButton>(upload_ctl::kSelectAll)->click();
    const std::size_t first = ctl.frames().size();
    const int paints_before = paints.paints;
    const long long paced_before = pacer.total_ms(), pauses_before = pacer.count();
    const auto start = std::chrono::steady_clock::now();
    dialog.control_as<QPushButton>(upload_ctl::kStartUpload)->click();
    const bool ended = wait_until([&] { return !dialog.uploading(); }, 120000);
    run.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.floor_ms = pacer.total_ms() - paced_before;
    run.pauses = pacer.count() - pauses_before;
    run.paints = paints.paints - paints_before;
    wait_until([&] { return messages.contains("Upload Completed!"); }, 5000);
    run.whole = ended && messages.contains("Upload Completed!") && whole_week_logged(ctl, first);
    dialog.done(QDialog::Accepted);
    return run;
}

// The command line's face: a line for every message, status and progress text, as the command
// line writes them to standard error (here to a sink, so the figures are not mixed with them).
class LineView : public UploadView {
public:
    explicit LineView(std::FILE* out) : m_out(out) {}
    void show_message(const std::string& text, const std::string&, Icon) override { line(text); }
    bool ask(const std::string&, const std::string&, Icon) override { return true; }
    void set_status_text(const std::string& text) override { line(text); }
    void set_progress(int, int, int) override {}
    void set_progress_text(const std::string& text) override {
        if (!text.empty())
            line(text);
    }
    void set_dialog_enabled(bool) override {}
    void set_start_enabled(bool) override {}

private:
    void line(const std::string& text) {
        std::lock_guard lock(m_mutex);
        std::fprintf(m_out, "%s\n", text.c_str());
    }
    std::FILE* m_out;
    std::mutex m_mutex;
};

// The week as the command line's upload runs it, the reference: its session on its own link,
// this thread serving the link's hand-offs while the worker runs.
SessionRun command_line_session(const UploadDialogServices& services, Controller& ctl, CountingPacer& pacer,
                                const std::string& path) {
    ScheduleDatabase db(kTestPassword);
    db.connect(path);
    std::FILE* sink = std::fopen("/dev/null", "w");
    LineView view(sink ? sink : stderr);
    UploadFlags flags;
    SerialLink link(services.settings, view, pacer, LinkTexts::upload_link());
    SerialUploadLine line(link);
    UploadSession session(flags, line, db, view);
    link.set_port_name("COM1");
    link.set_poll_handler([&session] { session.on_upload_poll(); });
    QTimer tick;
    tick.start(20);
    link.restart();
    SessionRun run;
    if (wait_until([&] { return !flags.busy; }, 5000)) {
        const std::size_t first = ctl.frames().size();
        const long long paced_before = pacer.total_ms(), pauses_before = pacer.count();
        const auto start = std::chrono::steady_clock::now();
        session.start_upload({"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"});
        session.wait_for_worker([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
        run.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        run.floor_ms = pacer.total_ms() - paced_before;
        run.pauses = pacer.count() - pauses_before;
        run.whole = session.outcome() == UploadSession::kUploadCompleted && whole_week_logged(ctl, first);
    }
    link.close_port();
    if (sink)
        std::fclose(sink);
    return run;
}

void print_run(const char* who, const SessionRun& run) {
    const double above = run.wall_ms - static_cast<double>(run.floor_ms);
    std::printf("  %-12s %s  wall %9.1f ms  floor %lld ms in %lld pauses  above floor %7.1f ms (%.2f %%)", who,
                run.whole ? "complete" : "NOT COMPLETE", run.wall_ms, run.floor_ms, run.pauses, above,
                above / static_cast<double>(run.floor_ms) * 100.0);
    if (run.progress_changes)
        std::printf("  bar: %d changes, %d repaints", run.progress_changes, run.paints);
    std::printf("\n");
}

} // namespace

// Pairs of sessions, the dialog's and the command line's in turn (the order swapped every pair), on
// one file and one simulator: bench_upload_week [PAIRS] (1 by default).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;

    TestDb file;
    fill_week(file.path());
    QFile ini(QString::fromStdString(settings_file_path(file.dir())));
    if (!ini.open(QIODevice::WriteOnly) || ini.write(QByteArray::fromStdString(file.path())) < 0)
        return 1;
    ini.close();

    PortMap ports;
    ports.set({{"COM1", ports.path("ctl")}});
    // A controller that acknowledges every frame, so that the link monitor keeps seeing it
    // through a whole day of tasks.
    Controller ctl(ports.path("ctl"), {"--answer-all"});
    if (!ctl.started()) {
        std::fprintf(stderr, "the controller simulator did not start\n");
        return 1;
    }
    FakeMessages messages;
    CountingPacer pacer;
    UploadFlags flags;
    const UploadDialogServices services{messages, pacer, flags, ports.settings(), file.dir()};

    const long long formula_ms = kDays * (UploadSession::kAfterBusyQueryMs + UploadSession::kAfterDayHeaderMs +
                                          kTasksPerDay * kWritePauseMs + UploadSession::kBeforeEndOfDayMs);
    std::printf("week upload: %d days x %d tasks, floor by formula %lld ms\n", kDays, kTasksPerDay, formula_ms);
    bool all_whole = true;
    std::vector<double> ratios;
    for (int p = 0; p < pairs; ++p) {
        SessionRun dialog, command_line;
        if (p % 2 == 0) {
            dialog = dialog_session(services, ctl, pacer, messages);
            command_line = command_line_session(services, ctl, pacer, file.path());
        } else {
            command_line = command_line_session(services, ctl, pacer, file.path());
            dialog = dialog_session(services, ctl, pacer, messages);
        }
        messages.clear();
        std::printf("pair %d\n", p + 1);
        print_run("dialog", dialog);
        print_run("command line", command_line);
        ratios.push_back(dialog.wall_ms / command_line.wall_ms);
        std::printf("  dialog / command line: %.4f (goal: at most 1.005)\n", ratios.back());
        all_whole = all_whole && dialog.whole && command_line.whole;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median dialog / command line over %d pairs: %.4f\n", pairs, ratios[ratios.size() / 2]);
    return all_whole ? 0 : 1;
}
