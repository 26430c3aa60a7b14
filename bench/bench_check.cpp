// What START UPLOAD and the opening of the upload dialog add on the interface thread for a full
// week (7 days of 99 tasks): the check of all seven days, and the day changes against an upload
// record of 200 sessions.

#include "TestDb.h"
#include "link/DayChanges.h"
#include "link/UploadRecord.h"
#include "protocol/HexText.h"
#include "schedule/ScheduleCheck.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kTasksPerDay = 99;
const std::vector<std::uint8_t> kWeek{1, 2, 3, 4, 5, 6, 7};

// Every day: MP3 tasks ten minutes apart from 06:00, track n, one zone open each.
void fill_week(ScheduleDatabase& db) {
    ScheduleStore store(db);
    const ClosedZoneValues closed = store.closed_zone_values();
    std::vector<DayProgram> days;
    for (std::uint8_t day = 1; day <= 7; ++day) {
        DayProgram program{day, {{6, 0, 0}, {23, 0, 0}}, {}};
        for (int i = 0; i < kTasksPerDay; ++i) {
            TaskValues task{{6 + i / 6, (i % 6) * 10, 0}, "0x05,", "0x00,", format_item(1 + i), {}, "bench"};
            task.zones.values = closed.values;
            const int zone = 1 + i % 20;
            task.zones.values[static_cast<std::size_t>(zone - 1)] = store.zone_value(zone, true);
            task.zones.open.set(static_cast<std::size_t>(zone - 1));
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

void BM_CheckFullWeek(benchmark::State& state) {
    Week week;
    ScheduleStore store(week.db);
    for (auto _ : state)
        benchmark::DoNotOptimize(check_days(store, kWeek));
    if (!check_days(store, kWeek).empty())
        state.SkipWithError("the bench week has findings");
}
BENCHMARK(BM_CheckFullWeek)->Unit(benchmark::kMillisecond);

void BM_DayChangesFullWeek(benchmark::State& state) {
    Week week;
    const std::string path = upload_record_path(week.file.dir());
    UploadEntry entry{record_time_now(), record_time_now(), "COM1", "/dev/ttyUSB0", {}, "Upload Completed!"};
    for (std::uint8_t day = 1; day <= 7; ++day)
        entry.days.push_back({day, *day_digest_now(week.db, day)});
    for (int i = 0; i < 200; ++i)
        append_upload_entry(path, entry);
    for (auto _ : state)
        benchmark::DoNotOptimize(record_day_changes(week.db, path, "/dev/ttyUSB0"));
}
BENCHMARK(BM_DayChangesFullWeek)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
