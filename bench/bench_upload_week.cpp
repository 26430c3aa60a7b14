// A whole week (7 days of 99 tasks) uploaded through the real upload dialog, serial link and
// pauses to the controller simulator, beside the same week uploaded by the real vestomark-cli (the
// reference), each timed against the floor the protocol sets: the sum of every pause the session
// asks for. Sleeps that wake late move a session's wall time by seconds either way, against an
// effect of a tenth of that, so the headline is the work done between the pauses: the processor
// time the session takes, which a late wake-up does not change. For the dialog that is this
// process's from START UPLOAD to the end, without the check START UPLOAD makes first; for the
// command line that of its process less that of `vestomark-cli check` on the same file, which
// opens it and checks the week as the upload does before it opens its port. The wall times are
// printed beside it: the dialog's split into the check, the pauses' overrun and the time between
// the pauses, the command line's whole run against the floor. Exits 1 only when an upload itself
// did not go through whole.
//
//   bench_upload_week [PAIRS]    (runs offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchWeek.h"
#include "CliRun.h"
#include "Fakes.h"
#include "LinkTestSupport.h"
#include "TestDb.h"
#include "link/LinkWriter.h"
#include "link/UploadSession.h"
#include "settings/SystemServices.h"
#include "store/ScheduleWorkspace.h"
#include "ui/UpLoadDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Processor time so far of the calling thread (RUSAGE_THREAD), of this process (RUSAGE_SELF) or
// of its children that have ended and been waited for (RUSAGE_CHILDREN).
double cpu_ms(int who) {
    rusage usage{};
    getrusage(who, &usage);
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
    double interface_cpu_ms = 0; // this thread's processor time meanwhile, without the check
    double work_ms = 0;          // the session's processor time, without the check
    double check_cpu_ms = 0;     // the check's processor time
    bool whole = false;
    int paints = 0;
    int progress_changes = 0;

    double above_floor_ms() const { return wall_ms - static_cast<double>(floor_ms); }
};

// The pacer's and this thread's figures from the session's start until the end of its life.
class SessionMeter {
public:
    SessionMeter(SessionRun& run, CountingPacer& pacer)
        : m_run(run), m_pacer(pacer), m_paced(pacer.total_ms()), m_pauses(pacer.count()), m_overrun(pacer.overrun_ms()),
          m_cpu(cpu_ms(RUSAGE_THREAD)), m_process_cpu(cpu_ms(RUSAGE_SELF)), m_start(Clock::now()) {}
    Clock::time_point start() const { return m_start; }
    // The check has passed: what it took so far is the check's.
    void checked() {
        m_run.check_ms = ms_between(m_start, Clock::now());
        m_run.check_cpu_ms = cpu_ms(RUSAGE_SELF) - m_process_cpu;
    }
    void ended() {
        m_run.wall_ms = ms_between(m_start, Clock::now());
        m_run.interface_cpu_ms = cpu_ms(RUSAGE_THREAD) - m_cpu - m_run.check_cpu_ms;
        m_run.work_ms = cpu_ms(RUSAGE_SELF) - m_process_cpu - m_run.check_cpu_ms;
        m_run.floor_ms = m_pacer.total_ms() - m_paced;
        m_run.pauses = m_pacer.count() - m_pauses;
        m_run.overrun_ms = m_pacer.overrun_ms() - m_overrun;
    }

private:
    SessionRun& m_run;
    CountingPacer& m_pacer;
    const long long m_paced, m_pauses;
    const double m_overrun, m_cpu, m_process_cpu;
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
SessionRun dialog_session(const ScheduleWorkspace& schedule, const UploadDialogServices& services, Controller& ctl,
                          CountingPacer& pacer, FakeMessages& messages) {
    CUpLoadDialog dialog(schedule, services);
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
    meter.checked();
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

// The processor time and wall time of one run of the real command line, from start to exit.
struct ProcessRun {
    bool ok = false;
    double wall_ms = 0;
    double cpu_ms = 0;
};

ProcessRun run_command_line(const ProgramDir& program, const std::string& path, const QStringList& command,
                            const QString& expected_out) {
    ProcessRun run;
    QProcess process;
    const double cpu_before = cpu_ms(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    process.start(program.program(), QStringList{"--db", QString::fromStdString(path)} + command);
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(300000);
    run.wall_ms = ms_between(start, Clock::now());
    run.cpu_ms = cpu_ms(RUSAGE_CHILDREN) - cpu_before;
    const QByteArray out = process.readAllStandardOutput();
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
             out == expected_out.toUtf8();
    if (!run.ok)
        std::fprintf(stderr, "vestomark-cli %s did not go through:\n%s%s\n", qPrintable(command.join(' ')),
                     out.constData(), process.readAllStandardError().right(2000).constData());
    return run;
}

// The week as `vestomark-cli upload --all` sends it: the whole process against the floor, and its
// work less that of opening the file and checking the week, which `check` does alone.
SessionRun command_line_session(const ProgramDir& program, Controller& ctl, const std::string& path,
                                long long floor_ms) {
    SessionRun run;
    const ProcessRun opening = run_command_line(program, path, {"check"}, "");
    const std::size_t first = ctl.frames().size();
    const ProcessRun upload =
        run_command_line(program, path, {"upload", "--port", "COM1", "--all"}, "Upload Completed!\n");
    run.wall_ms = upload.wall_ms;
    run.floor_ms = floor_ms;
    run.work_ms = upload.cpu_ms - opening.cpu_ms;
    run.check_ms = opening.wall_ms;
    run.check_cpu_ms = opening.cpu_ms;
    run.whole = opening.ok && upload.ok && whole_week_logged(ctl, first);
    return run;
}

void print_run(const char* who, const SessionRun& run) {
    const double above = run.above_floor_ms();
    std::printf("  %-12s %s  work %7.1f ms of processor  wall %9.1f ms, floor %lld ms, above floor %7.1f ms\n", who,
                run.whole ? "complete" : "NOT COMPLETE", run.work_ms, run.wall_ms, run.floor_ms, above);
    if (run.pauses)
        std::printf("  %-12s work: interface thread %.1f ms, the session's threads %.1f ms; above floor: check %.1f ms"
                    " (%.1f ms of processor), %lld pauses overran %.1f ms, between pauses %.1f ms\n",
                    "", run.interface_cpu_ms, run.work_ms - run.interface_cpu_ms, run.check_ms, run.check_cpu_ms,
                    run.pauses, run.overrun_ms, above - run.check_ms - run.overrun_ms);
    else
        std::printf("  %-12s above floor: the whole process (start-up, the check, the wait for the ready reply and"
                    " the pauses' overrun); `check` alone: %.1f ms, %.1f ms of processor\n",
                    "", run.check_ms, run.check_cpu_ms);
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
    FakeMessages messages;
    // The schedule as the main window opens it and hands it to the dialog.
    ScheduleWorkspace schedule(kTestPassword);
    if (!schedule.open(file.path(), messages))
        return 1;

    PortMap ports;
    ports.set({{"COM1", ports.path("ctl")}});
    const ProgramDir program(QString::fromStdString(ports.path("ctl")));
    // A controller that acknowledges every frame, so that the link monitor keeps seeing it
    // through a whole day of tasks.
    Controller ctl(ports.path("ctl"), {"--answer-all"});
    if (!ctl.started()) {
        std::fprintf(stderr, "the controller simulator did not start\n");
        return 1;
    }
    CountingPacer pacer;
    UploadFlags flags;
    const UploadDialogServices services{messages, pacer, flags, ports.settings(), file.dir()};

    const long long floor_ms = kDays * (UploadSession::kAfterBusyQueryMs + UploadSession::kAfterDayHeaderMs +
                                        kTasksPerDay * kWritePauseMs + UploadSession::kBeforeEndOfDayMs);
    std::printf("week upload: %d days x %d tasks, floor %lld ms\n", kDays, kTasksPerDay, floor_ms);
    bool all_whole = true;
    std::vector<double> ratios, differences;
    for (int p = 0; p < pairs; ++p) {
        SessionRun dialog, command_line;
        if (p % 2 == 0) {
            dialog = dialog_session(schedule, services, ctl, pacer, messages);
            command_line = command_line_session(program, ctl, file.path(), floor_ms);
        } else {
            command_line = command_line_session(program, ctl, file.path(), floor_ms);
            dialog = dialog_session(schedule, services, ctl, pacer, messages);
        }
        messages.clear();
        std::printf("pair %d\n", p + 1);
        print_run("dialog", dialog);
        print_run("command line", command_line);
        ratios.push_back(dialog.work_ms / command_line.work_ms);
        differences.push_back(dialog.work_ms - command_line.work_ms);
        std::printf("  work between the pauses, dialog / command line: %.3f (%+.1f ms, %.3f %% of the floor)\n",
                    ratios.back(), differences.back(), differences.back() / static_cast<double>(floor_ms) * 100.0);
        all_whole = all_whole && dialog.whole && command_line.whole;
    }
    std::printf("median over %d pairs: work between the pauses, dialog / command line %.3f (%+.1f ms)\n", pairs,
                median(ratios), median(differences));
    return all_whole ? 0 : 1;
}
