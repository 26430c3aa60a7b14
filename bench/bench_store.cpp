// Store costs that bound every edit: renumbering a full day and loading it.

#include "TestDb.h"
#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"
#include "store/Statements.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
void fill_day(ScheduleDatabase& db, const std::string& week, int n) {
    Transaction tx(db);
    for (int i = 1; i <= n; ++i) {
        auto& rs = db.query(sql::kAllTasks);
        rs.add_row();
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:00", 6 + i / 60, i % 60);
        for (const char* f : {"Address", "Len", "Control"})
            rs.put(f, "0xfe,");
        rs.put("week", week);
        rs.put("weektitle", "MONDAY");
        rs.put("step", format_item(i));
        rs.put("steptitle", std::to_string(i));
        for (const char* f : {"Hours", "Minutes", "Second", "media", "Music", "mode"})
            rs.put(f, "0x01,");
        rs.put("zone", "0x00,0x00,0x00,");
        rs.put("PlayTime", time);
        rs.put("remark", "bench");
        rs.put("roombits", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,");
        rs.save_row();
        rs.release();
    }
    tx.commit();
}

void BM_RenumberFullDay(benchmark::State& state) {
    TestDb t;
    ScheduleDatabase db(kTestPassword);
    db.connect(t.path());
    fill_day(db, "0x01,", 99);
    int base = 1;
    for (auto _ : state) {
        // Every row's number moves each round, as when a task is added before all others.
        base = base == 1 ? 2 : 1;
        Transaction tx(db);
        auto& rs = db.query(sql::kDayTasksByTime, {std::string("0x01,")});
        for (int counter = base; !rs.at_end(); rs.move_next(), ++counter) {
            rs.put("step", format_item(counter));
            rs.put("steptitle", std::to_string(counter));
            rs.save_row();
        }
        rs.release();
        tx.commit();
    }
}
BENCHMARK(BM_RenumberFullDay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadFullDay(benchmark::State& state) {
    TestDb t;
    ScheduleDatabase db(kTestPassword);
    db.connect(t.path());
    fill_day(db, "0x01,", 99);
    for (auto _ : state) {
        auto& rs = db.query(sql::kDayTasksByStep, {std::string("0x01,")});
        std::size_t chars = 0;
        for (; !rs.at_end(); rs.move_next())
            for (const char* f : {"steptitle", "PlayTime", "media", "mode", "Music", "remark"})
                chars += rs.get(f).size();
        rs.release();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_LoadFullDay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What a task list load asks of the store: the day's records and the lookup names, once.
void BM_ReadFullDayRecords(benchmark::State& state) {
    TestDb t;
    ScheduleDatabase db(kTestPassword);
    db.connect(t.path());
    fill_day(db, "0x01,", 99);
    ScheduleStore store(db);
    for (auto _ : state) {
        const std::vector<TaskRecord> tasks = store.read_day_tasks(1);
        const LookupTables tables = store.lookup_tables();
        std::size_t chars = 0;
        for (const TaskRecord& task : tasks)
            chars +=
                tables.media_name(task[TaskColumn::Media]).size() + tables.mode_name(task[TaskColumn::Mode]).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_ReadFullDayRecords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
