// A whole week (7 days of 99 tasks) uploaded by vestomark-cli to two controller simulators at
// once, against the same week to one of them alone, paired in one run: the two commands take
// turns (one, two; two, one; ...), so that a busy machine's drift falls on both alike. Each run
// is the whole command, from start to exit, including the wait for the ready reply, against
// controllers started afresh for it, so that every run waits for a controller's wake-up as an
// upload at the site does (a simulator kept from an earlier run answers at once). Prints each
// pair's wall times and ratio and the median ratio; exits 1 only when a run did not go through
// whole.
//
//   bench_upload_ports [PAIRS]      (default 2, at most 10; one week takes about 41 s)

#include "BenchWeek.h"
#include "CliRun.h"
#include "LinkTestSupport.h"
#include "TestDb.h"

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

struct Rig {
    TestDb file;
    QTemporaryDir links;
    QStringList devices{links.path() + "/one", links.path() + "/two"};
    ProgramDir program{devices};
};

// One upload of the week to the ports given; its wall time in ms, or nullopt when it did not
// complete on every port with every task at its controller.
std::optional<double> timed_upload(Rig& rig, const QStringList& ports) {
    std::vector<std::unique_ptr<Controller>> controllers;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        controllers.push_back(std::make_unique<Controller>(rig.devices[i].toStdString(), QStringList{"--answer-all"}));
        if (!controllers.back()->started()) {
            std::fprintf(stderr, "the controller simulator did not start\n");
            return std::nullopt;
        }
    }

    QStringList args{"--db", QString::fromStdString(rig.file.path()), "upload", "--all"};
    for (const QString& port : ports)
        args << "--port" << port;
    QProcess process;
    const auto start = std::chrono::steady_clock::now();
    process.start(rig.program.program(), args);
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(300000);
    const auto end = std::chrono::steady_clock::now();

    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString expected =
        ports.size() > 1 ? "COM1: Upload Completed!\nCOM2: Upload Completed!\n" : "Upload Completed!\n";
    bool whole = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && out == expected;
    for (const auto& controller : controllers)
        whole = whole && controller->count("task") == kBenchDays * kBenchTasksPerDay;
    if (!whole) {
        std::fprintf(stderr, "upload to %s did not go through whole:\n%s%s\n", qPrintable(ports.join(' ')),
                     qPrintable(out), process.readAllStandardError().right(2000).constData());
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 2;
    if (pairs < 1 || pairs > 10) {
        std::fprintf(stderr, "usage: bench_upload_ports [PAIRS (1 to 10)]\n");
        return 2;
    }
    Rig rig;
    fill_week(rig.file.path());

    std::printf("week upload, %d days x %d tasks: two controllers at once against one alone, %d pairs\n", kBenchDays,
                kBenchTasksPerDay, pairs);
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        // Every other pair the other way round.
        const bool one_first = i % 2 == 0;
        const QStringList alone{"COM1"};
        const QStringList both{"COM1", "COM2"};
        const std::optional<double> first = timed_upload(rig, one_first ? alone : both);
        const std::optional<double> second = first ? timed_upload(rig, one_first ? both : alone) : std::nullopt;
        if (!second)
            return 1;
        const double one_ms = one_first ? *first : *second;
        const double two_ms = one_first ? *second : *first;
        ratios.push_back(two_ms / one_ms);
        std::printf("  pair %d (%s first): one port %9.1f ms, two ports %9.1f ms, ratio %.4f\n", i + 1,
                    one_first ? "one" : "two", one_ms, two_ms, ratios.back());
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    std::printf("  ratio two ports / one port: min %.4f, median %.4f, max %.4f (goal: median <= 1.03: %s)\n",
                ratios.front(), median, ratios.back(), median <= 1.03 ? "met" : "missed");
    return 0;
}
