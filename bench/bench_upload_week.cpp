// A whole week (7 days of 99 tasks) uploaded through the real upload dialog, serial link and
// pauses to the controller simulator, beside the same week uploaded as the command line does it
// (the reference: its session, link and upload record), each timed against the floor the protocol
// sets: the sum of every pause the session asks for, counted as it asks. What a session spends
// above the floor is split into the pauses' overrun (sleeps that woke late), the work between the
// pauses, and for the dialog the check START UPLOAD makes before its worker starts, which the
// command line makes before it opens its port. Both sessions' ends are seen the same way: by the
// session's own wait for its worker, then, for the dialog, until its window has taken every state.
// Prints the figures, the dialog against the command line with and without that check; exits 1
// only when an upload itself did not go through whole.
//
//   bench_upload_week [PAIRS]    (runs offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchWeek.h"
#include "Fakes.h"
#include "LinkTestSupport.h"
#include "TestDb.h"
#include "link/SerialLink.h"
#include "link/UploadRecord.h"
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

#include <sys/resource.h>

namespace {

constexpr int kDays = kBenchDays;
constexpr int kTasksPerDay = kBenchTasksPerDay;

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Real pauses, each one also added to a running total, with how far each overran.
class CountingPacer : public Pacer {
public:
    void pause_ms(int ms) override {
        m_total += ms;
        m_count += 1;
        const auto start = Clock::now();
        m_real.pause_ms(ms);
        const auto slept = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        m_overrun_us += slept.count() - ms * 1000LL;
    }
    long long total_ms() const { return m_total; }
    long long count() const { return m_count; }
    double overrun_ms() const { return static_cast<double>(m_overrun_us.load()) / 1000.0; }

private:
    SleepPacer m_real;
    std::atomic<long long> m_total{0};
    std::atomic<long long> m_count{0};
    std::atomic<long long> m_overrun_us{0};
};

// Processor time of the calling thread so far.
double thread_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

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
    double overrun_ms = 0;
    double check_ms = 0;         // START UPLOAD's check, before the worker starts
    double interface_cpu_ms = 0; // this thread's processor time meanwhile
    bool whole = false;
    int paints = 0;
    int progress_changes = 0;

    double above_floor_ms() const { return wall_ms - static_cast<double>(floor_ms); }
    // The session alone: its wall time without the check.
    double session_ms() const { return wall_ms - check_ms; }
};

// The pacer's and this thread's figures from the session's start until the end of its life.
class SessionMeter {
public:
    SessionMeter(SessionRun& run, CountingPacer& pacer)
        : m_run(run), m_pacer(pacer), m_paced(pacer.total_ms()), m_pauses(pacer.count()), m_overrun(pacer.overrun_ms()),
          m_cpu(thread_cpu_ms()), m_start(Clock::now()) {}
    Clock::time_point start() const { return m_start; }
    void ended() {
        m_run.wall_ms = ms_between(m_start, Clock::now());
        m_run.interface_cpu_ms = thread_cpu_ms() - m_cpu;
        m_run.floor_ms = m_pacer.total_ms() - m_paced;
        m_run.pauses = m_pacer.count() - m_pauses;
        m_run.overrun_ms = m_pacer.overrun_ms() - m_overrun;
    }

private:
    SessionRun& m_run;
    CountingPacer& m_pacer;
    const long long m_paced, m_pauses;
    const double m_overrun, m_cpu;
    const Clock::time_point m_start;
};

// Carries out the calls queued for this thread while the session's worker runs, as the command
// line does, and returns when the worker has finished.
void serve_until_finished(UploadSession& session) {
    session.wait_for_worker([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
}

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
    SessionMeter meter(run, pacer);
    dialog.control_as<QPushButton>(upload_ctl::kStartUpload)->click();
    // The click returns once the check has passed and the worker has started.
    run.check_ms = ms_between(meter.start(), Clock::now());
    const bool started = dialog.uploading();
    serve_until_finished(*dialog.session());
    // The states the worker left for the window.
    while (dialog.uploading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    meter.ended();
    run.paints = paints.paints - paints_before;
    wait_until([&] { return messages.contains("Upload Completed!"); }, 5000);
    run.whole = started && messages.contains("Upload Completed!") && whole_week_logged(ctl, first);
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
    // The command line records its sessions as the dialog does, in the same file.
    UploadRecorder recorder(upload_record_path(services.program_directory), "COM1",
                            services.settings.device_for_port("COM1"), view);
    session.set_recorder(&recorder);
    link.set_port_name("COM1");
    link.set_poll_handler([&session] { session.on_upload_poll(); });
    QTimer tick;
    tick.start(20);
    link.restart();
    SessionRun run;
    if (wait_until([&] { return !flags.busy; }, 5000)) {
        const std::size_t first = ctl.frames().size();
        SessionMeter meter(run, pacer);
        session.start_upload({"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"});
        serve_until_finished(session);
        meter.ended();
        run.whole = session.outcome() == UploadSession::kUploadCompleted && whole_week_logged(ctl, first);
    }
    link.close_port();
    if (sink)
        std::fclose(sink);
    return run;
}

void print_run(const char* who, const SessionRun& run) {
    const double above = run.above_floor_ms();
    std::printf("  %-12s %s  wall %9.1f ms  floor %lld ms in %lld pauses  above floor %7.1f ms (%.2f %%)\n", who,
                run.whole ? "complete" : "NOT COMPLETE", run.wall_ms, run.floor_ms, run.pauses, above,
                above / static_cast<double>(run.floor_ms) * 100.0);
    std::printf("  %-12s above floor: check %.1f ms, pauses overran %.1f ms, between pauses %.1f ms;"
                " interface thread %.0f ms of processor\n",
                "", run.check_ms, run.overrun_ms, above - run.check_ms - run.overrun_ms, run.interface_cpu_ms);
    if (run.progress_changes)
        std::printf("  %-12s bar: %d changes, %d repaints\n", "", run.progress_changes, run.paints);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    std::vector<double> ratios, session_ratios;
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
        session_ratios.push_back(dialog.session_ms() / command_line.session_ms());
        std::printf("  dialog / command line: %.4f with START UPLOAD's check, %.4f sessions alone (goal: at most "
                    "1.005)\n",
                    ratios.back(), session_ratios.back());
        all_whole = all_whole && dialog.whole && command_line.whole;
    }
    std::printf("median dialog / command line over %d pairs: %.4f with the check, %.4f sessions alone\n", pairs,
                median(ratios), median(session_ratios));
    return all_whole ? 0 : 1;
}
