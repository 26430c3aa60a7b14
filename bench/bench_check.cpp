// What START UPLOAD, the opening of the upload dialog and a weekday tooltip add on the interface
// thread for a full week (7 days of 99 tasks): the check of all seven days, and the day changes
// against an upload record of 1 and of 10,000 sessions (8 MB, a few years of a busy site); and
// `vestomark-cli status` and `history` (in this process, output to /dev/null) on the same records.
// The day changes and status should cost the same at either size; history reads every entry.

#include "BenchWeek.h"
#include "Commands.h"
#include "TestDb.h"
#include "link/DayChanges.h"
#include "link/UploadRecord.h"
#include "protocol/HexText.h"
#include "schedule/ScheduleCheck.h"
#include "settings/SystemServices.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"
#include "store/StoredCode.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTasksPerDay = 99;
const std::vector<std::uint8_t> kWeek{1, 2, 3, 4, 5, 6, 7};
const std::string kDevice = "/dev/ttyUSB0";

// Every day: MP3 tasks ten minutes apart from 06:00, track n, one zone open each.
void fill_week(ScheduleDatabase& db) {
    ScheduleStore store(db);
    std::vector<DayProgram> days;
    for (std::uint8_t day = 1; day <= 7; ++day) {
        DayProgram program{day, {{6, 0, 0}, {23, 0, 0}}, {}};
        for (int i = 0; i < kTasksPerDay; ++i) {
            TaskValues task{{6 + i / 6, (i % 6) * 10, 0},
                            StoredCode::of("0x05,"),
                            StoredCode::of("0x00,"),
                            StoredCode::of(format_item(1 + i)),
                            {},
                            "bench"};
            task.zones.set(static_cast<std::size_t>(i % 20));
            program.tasks.push_back(task);
        }
        days.push_back(program);
    }
    store.replace_week(days);
}

struct Week {
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    Week() {
        db.connect(file.path());
        fill_week(db);
    }
};

// A record of n sessions of the whole week, to two devices, one in four of them failed. The
// sessions before the last are written in one go; the last is appended as a session appends.
std::string write_record(Week& week, int n) {
    const std::string path = upload_record_path(week.file.dir());
    UploadEntry entry{record_time_now(), record_time_now(), "COM1", kDevice, {}, "Upload Completed!"};
    for (std::uint8_t day = 1; day <= 7; ++day)
        entry.days.push_back({day, *day_digest_now(week.db, day)});
    std::string text;
    for (int i = 0; i + 1 < n; ++i) {
        UploadEntry e = entry;
        e.device = i % 2 ? "/dev/ttyUSB1" : kDevice;
        e.outcome = i % 4 == 3 ? "Download failed, please re-download!" : "Upload Completed!";
        text += entry_json(e) + "\n";
    }
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) < 0)
        std::abort();
    f.close();
    if (!append_upload_entry(path, entry).empty())
        std::abort();
    return path;
}

void BM_CheckFullWeek(benchmark::State& state) {
    Week week;
    ScheduleStore store(week.db);
    for (auto _ : state)
        benchmark::DoNotOptimize(check_days(store, kWeek));
    if (!check_days(store, kWeek).empty())
        state.SkipWithError("the bench week has findings");
}
BENCHMARK(BM_CheckFullWeek)->Unit(benchmark::kMillisecond);

// What a weekday tooltip, the upload dialog's opening and its refresh after a session read.
void BM_DayChangesFullWeek(benchmark::State& state) {
    Week week;
    const std::string path = write_record(week, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(record_day_changes(week.db, path, kDevice));
    if (record_day_changes(week.db, path, kDevice).days.at(0).state != DayState::Unchanged)
        state.SkipWithError("the record does not hold the week");
}
BENCHMARK(BM_DayChangesFullWeek)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond);

// Runs a command of the command line in this process, its standard output sent to /dev/null.
class CliRig {
public:
    CliRig() : m_ctx{m_week.file.dir(), settings(m_week.file.dir()), m_week.file.path(), m_messages, m_pacer} {}
    Week& week() { return m_week; }
    bool run(const char* command) {
        std::fflush(stdout);
        const int saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ParsedArgs args;
        args.command = command;
        const int code = run_command(m_ctx, args);
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        ::close(null);
        return code == 0;
    }

private:
    static AppSettings settings(const std::string& dir) {
        write_bench_settings(dir);
        return AppSettings::load(dir);
    }
    Week m_week;
    StderrMessages m_messages;
    SleepPacer m_pacer;
    CliContext m_ctx;
};

void run_cli(benchmark::State& state, const char* command) {
    CliRig rig;
    write_record(rig.week(), static_cast<int>(state.range(0)));
    // The command opens the file itself.
    rig.week().db.disconnect();
    for (auto _ : state)
        if (!rig.run(command)) {
            state.SkipWithError("the command failed");
            break;
        }
}

void BM_Status(benchmark::State& state) {
    run_cli(state, "status");
}
BENCHMARK(BM_Status)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_History(benchmark::State& state) {
    run_cli(state, "history");
}
BENCHMARK(BM_History)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
