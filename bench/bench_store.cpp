// Store costs that bound every edit: renumbering a full day and loading it; and the cost of one
// edit's durable commit under each journal mode SQLCipher offers, beside one empty durable commit
// on the same file.

#include "TestDb.h"
#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"
#include "store/Statements.h"
#include "store/StoredCode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sqlite3.h>

namespace {
void fill_day(ScheduleDatabase& db, const std::string& week, int n) {
    Transaction tx(db);
    for (int i = 1; i <= n; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:00", 6 + i / 60, i % 60);
        const std::string piece = "0xfe,", value = "0x01,";
        db.execute(sql::kNewTask,
                   {piece, piece, piece, week, std::string("MONDAY"), format_item(i), std::to_string(i), value, value,
                    value, value, value, value, std::string("0x00,0x00,0x00,"), std::string(time), std::string("bench"),
                    std::string("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,")});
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
        std::vector<long long> keys;
        for (Statement rs = db.select(sql::kDayStepsByTime, {std::string("0x01,")}); rs.step();)
            keys.push_back(rs.key());
        int counter = base;
        for (const long long key : keys) {
            db.execute(sql::kWriteStep, {format_item(counter), std::to_string(counter), key});
            ++counter;
        }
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
        std::size_t chars = 0;
        for (Statement rs = db.select(sql::kDayTasksByStep, {std::string("0x01,")}); rs.step();)
            for (const char* f : {"steptitle", "PlayTime", "media", "mode", "Music", "remark"})
                chars += rs.text(f).size();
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

// The journal modes measured: name, statements run on the connection before the edits. The ones
// that keep a committed edit through power loss are the rollback journals with full syncs and WAL
// with synchronous=FULL; WAL with NORMAL is measured only to show what the sync costs.
struct JournalMode {
    const char* name;
    const char* pragmas;
};
constexpr JournalMode kModes[] = {
    {"delete", "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL"},
    {"truncate", "PRAGMA journal_mode = TRUNCATE; PRAGMA synchronous = FULL"},
    {"persist", "PRAGMA journal_mode = PERSIST; PRAGMA synchronous = FULL"},
    {"wal_full", "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL"},
    {"wal_normal_not_durable", "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL"},
};

enum class Edit { EmptyCommit, Add, Modify, Delete };

void run_sql(ScheduleDatabase& db, const char* text) {
    if (sqlite3_exec(db.handle(), text, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

TaskValues bench_task(int seconds) {
    TaskValues t;
    t.time = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    t.media = StoredCode::of("0x02,");
    t.mode = StoredCode::of("0x01,");
    t.track = StoredCode::of("0x05,");
    t.remark = "bench";
    return t;
}

// One edit of a 98-task day under the mode given by range(0), wall time per edit. The reference,
// an empty durable commit, rewrites one cell of the day's header with its own value: one page.
void edit_under_mode(benchmark::State& state, Edit edit) {
    const JournalMode& mode = kModes[state.range(0)];
    state.SetLabel(mode.name);
    TestDb t;
    ScheduleDatabase db(kTestPassword);
    db.connect(t.path());
    run_sql(db, mode.pragmas);
    fill_day(db, "0x01,", 98);
    ScheduleStore store(db);
    const PowerTimes power{{6, 0, 0}, {22, 0, 0}};
    int n = 0;
    auto next_time = [&n] { return 12 * 3600 + ++n % 36000; };
    for (auto _ : state) {
        switch (edit) {
        case Edit::EmptyCommit: {
            Transaction tx(db);
            db.execute("UPDATE PreSendTable SET AllSteps = AllSteps WHERE week = '0x01,'");
            tx.commit();
            break;
        }
        case Edit::Add: {
            const RowKey key = store.add_task(1, bench_task(next_time()), power);
            state.PauseTiming();
            store.delete_tasks(1, {key}, power);
            state.ResumeTiming();
            break;
        }
        case Edit::Modify:
            store.update_task(1, store.read_day_tasks(1).front().key, bench_task(next_time()), power);
            break;
        case Edit::Delete: {
            state.PauseTiming();
            const RowKey key = store.add_task(1, bench_task(next_time()), power);
            state.ResumeTiming();
            store.delete_tasks(1, {key}, power);
            break;
        }
        }
    }
}

void BM_Commit_Empty(benchmark::State& state) {
    edit_under_mode(state, Edit::EmptyCommit);
}
void BM_Commit_Add(benchmark::State& state) {
    edit_under_mode(state, Edit::Add);
}
void BM_Commit_Modify(benchmark::State& state) {
    edit_under_mode(state, Edit::Modify);
}
void BM_Commit_Delete(benchmark::State& state) {
    edit_under_mode(state, Edit::Delete);
}
constexpr int kModeCount = static_cast<int>(std::size(kModes));
BENCHMARK(BM_Commit_Empty)->DenseRange(0, kModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Commit_Add)->DenseRange(0, kModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Commit_Modify)->DenseRange(0, kModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Commit_Delete)->DenseRange(0, kModeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
