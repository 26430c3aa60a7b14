// A whole week (7 days of 99 tasks) uploaded through the real upload dialog, serial link and
// pauses to the controller simulator, timed against the floor the protocol sets: the sum of every
// pause the session asks for, counted as it asks. Prints the figures; exits 1 only when the upload
// itself did not go through whole.
//
//   bench_upload_week            (runs offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchWeek.h"
#include "Fakes.h"
#include "LinkTestSupport.h"
#include "TestDb.h"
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

#include <atomic>
#include <chrono>
#include <cstdio>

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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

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
    CUpLoadDialog dialog(UploadDialogServices{messages, pacer, flags, ports.settings(), file.dir()});
    PaintCounter paints;
    dialog.control(upload_ctl::kProgress)->installEventFilter(&paints);
    int progress_changes = 0;
    QObject::connect(dialog.control_as<QProgressBar>(upload_ctl::kProgress), &QProgressBar::valueChanged,
                     [&](int value) { progress_changes += value > 0; });

    dialog.set_port_name("COM1");
    dialog.OnInitDialog();
    dialog.show();
    if (!wait_until([&] { return !flags.busy; }, 5000)) {
        std::fprintf(stderr, "the controller never became ready\n");
        return 1;
    }

    dialog.control_as<QPushButton>(upload_ctl::kSelectAll)->click();
    const int paints_before = paints.paints;
    const long long paced_before = pacer.total_ms();
    const long long pauses_before = pacer.count();
    const auto start = std::chrono::steady_clock::now();
    dialog.control_as<QPushButton>(upload_ctl::kStartUpload)->click();
    const bool ended = wait_until([&] { return !dialog.uploading(); }, 120000);
    const auto end = std::chrono::steady_clock::now();
    const long long floor_ms = pacer.total_ms() - paced_before;
    const long long pauses = pacer.count() - pauses_before;
    const int session_paints = paints.paints - paints_before;
    wait_until([&] { return messages.contains("Upload Completed!"); }, 5000);

    int tasks = 0, headers = 0, ends = 0, bad = 0;
    for (const auto& f : ctl.frames()) {
        tasks += f.name == "task";
        headers += f.name == "day header";
        ends += f.name == "end of day";
        bad += f.name.find('\t') != std::string::npos || f.name == "garbage" || f.name == "incomplete";
    }
    const bool whole = ended && messages.contains("Upload Completed!") && tasks == kDays * kTasksPerDay &&
                       headers == kDays && ends == kDays && bad == 0;

    const double wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
    const long long formula_ms = kDays * (UploadSession::kAfterBusyQueryMs + UploadSession::kAfterDayHeaderMs +
                                          kTasksPerDay * kWritePauseMs + UploadSession::kBeforeEndOfDayMs);
    // On a 19200-baud UART no frame completes at once (a task frame is on the wire for about 8 ms),
    // so every frame of a day (busy query, header, tasks, end of day) adds the write pattern's
    // pause. A pty takes the bytes at once, which is the floor measured here.
    const long long uart_formula_ms = formula_ms + kDays * (kTasksPerDay + 3) * kWritePauseMs;
    const double over = (wall_ms - static_cast<double>(floor_ms)) / static_cast<double>(floor_ms) * 100.0;
    std::printf("week upload: %d days x %d tasks\n", kDays, kTasksPerDay);
    std::printf("  frames at the controller: %d day headers, %d tasks, %d ends of day, %d bad\n", headers, tasks, ends,
                bad);
    std::printf("  outcome: %s\n", whole ? "Upload Completed!" : "NOT COMPLETE");
    std::printf("  wall time:            %9.1f ms\n", wall_ms);
    std::printf("  floor (pauses asked): %9lld ms in %lld pauses (by formula %lld ms)\n", floor_ms, pauses, formula_ms);
    std::printf("  floor on a 19200-baud line, every frame completing within the wait: %lld ms\n", uart_formula_ms);
    std::printf("  above the floor:      %9.1f ms = %.2f %% (goal: within 3 %%: %s)\n",
                wall_ms - static_cast<double>(floor_ms), over, over <= 3.0 ? "met" : "missed");
    std::printf("  per task above floor: %9.3f ms\n",
                (wall_ms - static_cast<double>(floor_ms)) / (kDays * kTasksPerDay));
    std::printf("  progress bar: %d position changes, %d repaints during the upload\n", progress_changes,
                session_paints);

    dialog.done(QDialog::Accepted);
    return whole ? 0 : 1;
}
