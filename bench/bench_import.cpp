// The command line's import of a whole week, 7 days of N tasks (N = 10, 50, 99), in this process
// on a real schedule database; beside it the cost of opening the file, which every command pays
// before its work. The cost per task is (import - open) / (7 N).

#include "BenchWeek.h"
#include "Commands.h"
#include "TestDb.h"
#include "settings/SystemServices.h"
#include "store/ScheduleDatabase.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// A schedule file of N tasks a day: the media, modes and tracks vary, and the tasks of a day are
// listed out of time order.
std::string week_json(int n) {
    static const char* const kDays[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    static const char* const kTasks[] = {
        R"({"time": "%s", "media": "CD", "mode": "ALL", "track": %d, "zones": [1, 5, 9], "remark": "cd"})",
        R"({"time": "%s", "media": "MP3", "mode": "ALL", "track": %d, "zones": [2], "remark": ""})",
        R"({"time": "%s", "media": "Tune", "mode": "FM", "track": %d, "zones": [], "remark": "radio"})",
        R"({"time": "%s", "media": "AUX", "zones": [3, 4], "remark": "aux %d"})"};
    std::string json = R"({"format": "vestomark-schedule", "version": 1, "days": [)";
    for (int d = 0; d < 7; ++d) {
        json += std::string(d ? ", " : "") + R"({"day": ")" + kDays[d] +
                R"(", "power_on": "06:30", "power_off": "22:00", "tasks": [)";
        for (int i = 0; i < n; ++i) {
            const int minute = (i * 37) % (n + 1);
            char time[16], task[256];
            std::snprintf(time, sizeof time, "%02d:%02d:00", 6 + minute / 60, minute % 60);
            std::snprintf(task, sizeof task, kTasks[i % 4], time, 1 + i % 200);
            json += std::string(i ? ", " : "") + task;
        }
        json += "]}";
    }
    return json + "]}";
}

struct ImportRig {
    TestDb db;
    StderrMessages messages;
    SleepPacer pacer;
    CliContext ctx;

    ImportRig() : ctx{db.dir(), settings(db.dir()), db.path(), messages, pacer} {}

    static AppSettings settings(const std::string& dir) {
        write_bench_settings(dir);
        return AppSettings::load(dir);
    }
    std::string write_week(int n) const {
        const std::string path = db.dir() + "/week.json";
        QFile f(QString::fromStdString(path));
        const std::string json = week_json(n);
        if (!f.open(QIODevice::WriteOnly) || f.write(json.data(), static_cast<qint64>(json.size())) < 0)
            std::abort();
        return path;
    }
};

// The reference: what every command pays before its work (key derivation, the schema check).
void BM_OpenFile(benchmark::State& state) {
    ImportRig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize(open_schedule(rig.ctx));
}

void BM_ImportWeek(benchmark::State& state) {
    ImportRig rig;
    ParsedArgs args;
    args.command = "import";
    args.positional = {rig.write_week(static_cast<int>(state.range(0)))};
    for (auto _ : state)
        if (run_command(rig.ctx, args) != 0) {
            state.SkipWithError("the import failed");
            break;
        }
    state.counters["tasks"] = static_cast<double>(7 * state.range(0));
}

BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportWeek)->Arg(10)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
