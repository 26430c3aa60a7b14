// A whole week (7 days of 99 tasks) uploaded by vestomark-cli through ser2net on loopback (RFC
// 2217) against the same week on the simulator's pseudo-terminal directly, paired in one run
// (taking turns, so that a busy machine's drift falls on both alike), each against controllers
// started afresh. Also the loopback round trip through ser2net: a frame out, the far line's
// two-byte answer back.
//
// A pseudo-terminal takes every write at once, so the direct run pays none of the time a real
// line needs; the network port completes a write only once the bytes' time on the far line has
// passed (11 bits a byte at 19200 baud), and then the write pattern takes its 50 ms pause, as on
// a real local line. So the week through the network costs what it costs on a real line, which
// this prints as the direct run plus that line's share (from the frames the controller logged),
// and the goal is on the ratio to that: what the network itself adds. The raw ratio is printed
// beside it. Exits 1 only when a run did not go through whole.
//
//   bench_upload_network [PAIRS]    (default 1, at most 5; a pair takes about two minutes)

#include "BenchWeek.h"
#include "CliRun.h"
#include "LinkTestSupport.h"
#include "NetworkServers.h"
#include "TestDb.h"
#include "link/LinkWriter.h"
#include "link/Rfc2217Port.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Ms = std::chrono::duration<double, std::milli>;

struct WeekRun {
    std::vector<long long> frame_ms; // the session's frames as the controller logged them
    std::vector<std::size_t> frame_bytes;
    double wall_ms = 0;
    double session_ms = 0;    // the controller's clock, first busy query to last end of day
    double line_share_ms = 0; // what a real line adds to the session's writes: bytes' time + 50 ms
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::optional<WeekRun> timed_upload(const ProgramDir& program, const TestDb& file, bool network) {
    QTemporaryDir links;
    const std::string link = links.filePath("controller").toStdString();
    Controller controller(link, {"--answer-all"});
    std::unique_ptr<Ser2net> server;
    if (network)
        server = std::make_unique<Ser2net>(link);
    if (!controller.started() || (server && !server->started())) {
        std::fprintf(stderr, "the simulator or ser2net did not start\n");
        return std::nullopt;
    }
    const QString port = server ? QString::fromStdString(server->url()) : QString::fromStdString(link);
    QProcess process;
    const auto start = std::chrono::steady_clock::now();
    process.start(program.program(), {"--db", QString::fromStdString(file.path()), "upload", "--all", "--port", port});
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(600000);
    const auto end = std::chrono::steady_clock::now();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (!finished || process.exitCode() != 0 || out != "Upload Completed!\n" ||
        controller.count("task") != kBenchDays * kBenchTasksPerDay) {
        std::fprintf(stderr, "upload on %s did not go through whole:\n%s%s\n", qPrintable(port), qPrintable(out),
                     process.readAllStandardError().right(2000).constData());
        return std::nullopt;
    }
    WeekRun r;
    r.wall_ms = Ms(end - start).count();
    long long first = -1;
    long long last = -1;
    for (const auto& f : controller.frames()) {
        if (first < 0 && f.name != "busy query")
            continue;
        if (first < 0)
            first = f.ms;
        if (f.name == "end of day")
            last = f.ms;
        const std::size_t bytes = hex_bytes(f.hex).size();
        r.frame_ms.push_back(f.ms);
        r.frame_bytes.push_back(bytes);
        r.line_share_ms += Ms(Rfc2217Port::line_time(bytes)).count() + kWritePauseMs;
    }
    r.session_ms = static_cast<double>(last - first);
    return r;
}

// How far each gap between two frames at the network's controller is from the same gap at the
// direct one plus a real line's share of the earlier frame (its bytes' time and the 50 ms pause).
std::vector<double> gap_deviations(const WeekRun& direct, const WeekRun& net) {
    std::vector<double> out;
    const std::size_t n = std::min(direct.frame_ms.size(), net.frame_ms.size());
    for (std::size_t i = 1; i < n; ++i) {
        const double expected = static_cast<double>(direct.frame_ms[i] - direct.frame_ms[i - 1]) +
                                Ms(Rfc2217Port::line_time(direct.frame_bytes[i - 1])).count() + kWritePauseMs;
        out.push_back(std::abs(static_cast<double>(net.frame_ms[i] - net.frame_ms[i - 1]) - expected));
    }
    return out;
}

// A six-byte frame out through ser2net and a two-byte answer back from the pty, many times.
std::vector<double> round_trips(int count) {
    Pty pty;
    Ser2net server(pty.slave_path());
    Rfc2217Port port;
    if (!server.started() || port.open(server.url()) != LineTransport::OpenResult::Opened)
        return {};
    std::atomic<bool> stop{false};
    std::thread far_end([&] {
        while (!stop.load())
            if (pty.read_master(6, 200).size() == 6)
                pty.write_master({0xFD, 0x00});
    });
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // No wait for the far line: the time until the answer is what is measured.
        port.write({0xFD, 0x01, 0x01, 0x00, 0x00, 0xFE}, 0);
        std::size_t got = 0;
        while (got < 2 && port.wait_readable(2000)) {
            std::uint8_t buffer[8];
            const long n = port.read_queued(buffer, sizeof buffer);
            if (n < 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got < 2)
            break;
        ms.push_back(Ms(std::chrono::steady_clock::now() - start).count());
    }
    stop.store(true);
    far_end.join();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 1;
    if (pairs < 1 || pairs > 5) {
        std::fprintf(stderr, "usage: bench_upload_network [PAIRS (1 to 5)]\n");
        return 2;
    }
    std::vector<double> rtt = round_trips(200);
    if (rtt.empty()) {
        std::fprintf(stderr, "no round trip through ser2net\n");
        return 1;
    }
    std::sort(rtt.begin(), rtt.end());
    std::printf("round trip through ser2net on loopback, %zu frames: median %.2f ms, 99th percentile %.2f ms, "
                "max %.2f ms\n",
                rtt.size(), median(rtt), rtt[rtt.size() * 99 / 100], rtt.back());

    TestDb file;
    fill_week(file.path());
    const ProgramDir program(QStringList{});
    std::printf("week upload, %d days x %d tasks: through ser2net against the pty directly, %d pairs\n", kBenchDays,
                kBenchTasksPerDay, pairs);
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const bool direct_first = i % 2 == 0;
        const std::optional<WeekRun> a = timed_upload(program, file, !direct_first);
        const std::optional<WeekRun> b = a ? timed_upload(program, file, direct_first) : std::nullopt;
        if (!b)
            return 1;
        const WeekRun& direct = direct_first ? *a : *b;
        const WeekRun& net = direct_first ? *b : *a;
        const double real_line_ms = direct.session_ms + net.line_share_ms;
        ratios.push_back(net.session_ms / real_line_ms);
        std::printf("  pair %d (%s first): wall direct %9.1f ms, network %9.1f ms (raw ratio %.3f)\n", i + 1,
                    direct_first ? "direct" : "network", direct.wall_ms, net.wall_ms, net.wall_ms / direct.wall_ms);
        std::printf("    session on the controller's clock: direct %9.1f ms, + a real line's share %9.1f ms = "
                    "%9.1f ms; network %9.1f ms: ratio %.4f\n",
                    direct.session_ms, net.line_share_ms, real_line_ms, net.session_ms, ratios.back());
        std::vector<double> dev = gap_deviations(direct, net);
        std::sort(dev.begin(), dev.end());
        if (!dev.empty())
            std::printf("    each of the %zu gaps between frames against the direct one plus a real line's share: "
                        "off by median %.1f ms, 99th percentile %.1f ms, max %.1f ms (the log counts whole ms)\n",
                        dev.size(), median(dev), dev[dev.size() * 99 / 100], dev.back());
        std::fflush(stdout);
    }
    const double m = median(ratios);
    std::printf("  ratio network / (direct + a real line's share): median %.4f (goal: <= 1.02: %s)\n", m,
                m <= 1.02 ? "met" : "missed");
    return 0;
}
