// The due upload's cost, by the real vestomark-cli on a full week (7 days of 99 tasks):
//  - a due run whose slots are all in place, against `vestomark-cli status` on the same record,
//    taking turns so that a busy machine's drift falls on both alike. The controller's device is
//    gone meanwhile: a due run that opened the line would fail, so each "nothing due" shows that
//    none was opened;
//  - a due run that sends k days (1, 3, 7), against the protocol's floor for those days (the
//    pauses of the session: busy query, day header, one write pause a task, end of day) plus the
//    start-up, measured as `vestomark-cli probe` (start, open, the controller's first ready reply).
// Prints the median times and whether each goal is met; exits 1 only when a run did not go through.
//
//   bench_due [ROUNDS]      (default 5, at most 50: the in-place runs; the k-day runs go once each)

#include "BenchWeek.h"
#include "CliRun.h"
#include "LinkTestSupport.h"
#include "TestDb.h"
#include "link/LinkWriter.h"
#include "link/UploadSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rig {
    TestDb file;
    QTemporaryDir links;
    QString device = links.path() + "/controller";
    ProgramDir program{device};
    std::unique_ptr<Controller> controller;

    bool start_controller() {
        controller = std::make_unique<Controller>(device.toStdString(), QStringList{"--answer-all"});
        return controller->started();
    }
    // The command's wall time in ms; nullopt (and the reason on standard error) when it did not
    // end with exit code 0 and that output.
    std::optional<double> run(const QStringList& command, const QString& expected_out) {
        QProcess process;
        const auto start = Clock::now();
        process.start(program.program(), QStringList{"--db", QString::fromStdString(file.path())} + command);
        const bool finished = process.waitForStarted(10000) && process.waitForFinished(300000);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
            (expected_out.isNull() || out == expected_out))
            return ms;
        std::fprintf(stderr, "vestomark-cli %s did not go through:\n%s%s\n", qPrintable(command.join(' ')),
                     qPrintable(out), process.readAllStandardError().right(2000).constData());
        return std::nullopt;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const QStringList kDayNames{"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1 || rounds > 50) {
        std::fprintf(stderr, "usage: bench_due [ROUNDS (1 to 50)]\n");
        return 2;
    }
    Rig rig;
    fill_week(rig.file.path());
    if (!rig.start_controller() || !rig.run({"upload", "--port", "COM1", "--all"}, "Upload Completed!\n"))
        return 1;

    // All in place, and no line: the controller's device is gone.
    rig.controller->kill();
    std::vector<double> due_ms, status_ms;
    for (int i = 0; i < rounds; ++i) {
        const auto due = rig.run({"upload", "--due", "--port", "COM1"}, "COM1: nothing due\n");
        const auto status = rig.run({"status"}, QString());
        if (!due || !status)
            return 1;
        due_ms.push_back(*due);
        status_ms.push_back(*status);
    }
    const double due_median = median(due_ms);
    const double status_median = median(status_ms);
    std::printf("due upload with every slot in place (no line opened), %d rounds: median %.1f ms; status %.1f ms; "
                "ratio %.3f (goal: at most status's, within 10 %%: %s)\n",
                rounds, due_median, status_median, due_median / status_median,
                due_median <= status_median * 1.10 ? "met" : "missed");

    // k days due: each run sends exactly those (one task's time moved on each).
    const long long day_floor_ms = UploadSession::kAfterBusyQueryMs + UploadSession::kAfterDayHeaderMs +
                                   kBenchTasksPerDay * kWritePauseMs + UploadSession::kBeforeEndOfDayMs;
    int turn = 0;
    for (const int k : {1, 3, 7}) {
        for (int d = 0; d < k; ++d)
            if (!rig.run({"modify", kDayNames[d], "1", "--time", turn % 2 ? "06:00:40" : "06:00:20"}, QString()))
                return 1;
        ++turn;
        if (!rig.start_controller())
            return 1;
        const auto startup = rig.run({"probe", "--port", "COM1"}, QString());
        if (!rig.start_controller())
            return 1;
        const auto sent = rig.run({"upload", "--due", "--port", "COM1"}, "COM1: Upload Completed!\n");
        if (!startup || !sent || rig.controller->count("day header") != k ||
            rig.controller->count("task") != k * kBenchTasksPerDay) {
            std::fprintf(stderr, "the due upload of %d days did not send exactly them\n", k);
            return 1;
        }
        const double floor_ms = static_cast<double>(k * day_floor_ms);
        const double above = *sent - floor_ms;
        std::printf("due upload of %d day%s: %.1f ms; floor %.0f ms, start-up (probe) %.1f ms; above the floor "
                    "%.1f ms (goal: at most the start-up + 5 %% of the floor: %s)\n",
                    k, k == 1 ? "" : "s", *sent, floor_ms, *startup, above,
                    above <= *startup + 0.05 * floor_ms ? "met" : "missed");
        std::fflush(stdout);
    }
    return 0;
}
