// What the calendar and the programmes cost where a person waits for them: a year of dates (366)
// resolved against a calendar of 200 exceptions naming 20 programmes, as the calendar window
// colours a year and `vestomark-cli calendar` prints one; the same through the library, which
// also finds each date's file (as a due upload asks); reading that calendar file; and listing
// the 20 programmes.

#include "TestDb.h"
#include "programmes/ProgrammeCalendar.h"
#include "programmes/ProgrammeLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kProgrammes = 20;
constexpr int kExceptions = 200;

std::string programme_name(int i) {
    return "Programme " + std::to_string(i);
}

// 20 programmes beside a working schedule, and a calendar of 200 exceptions over 2027: single
// dates and ranges of up to four days, each naming one of them.
struct Site {
    TestDb working;
    ProgrammeLibrary library{working.path(), kTestPassword};
    Site() {
        library.create(programme_name(0));
        for (int i = 1; i < kProgrammes; ++i)
            library.create(programme_name(i), programme_name(0));
        change_calendar(library, [](Calendar& c) {
            const QDate start(2027, 1, 1);
            for (int i = 0; i < kExceptions; ++i) {
                const QDate first = start.addDays(i * 365 / kExceptions * 2 % 365);
                c.add(first, first.addDays(i % 4 == 0 ? 3 : 0), programme_name(i % kProgrammes), "note");
            }
        });
        if (load_calendar(library).exceptions().size() < 150)
            std::abort(); // the exceptions must not have swallowed each other
    }
};

Site& site() {
    static Site s;
    return s;
}

void BM_ResolveYear_Calendar(benchmark::State& state) {
    const Calendar calendar = load_calendar(site().library);
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar.resolve_range(QDate(2027, 1, 1), QDate(2027, 12, 31).addDays(1)));
}
BENCHMARK(BM_ResolveYear_Calendar)->Unit(benchmark::kMicrosecond);

void BM_ResolveYear_WithFiles(benchmark::State& state) {
    const Calendar calendar = load_calendar(site().library);
    for (auto _ : state)
        for (QDate d(2027, 1, 1); d <= QDate(2028, 1, 1); d = d.addDays(1))
            benchmark::DoNotOptimize(resolve_day(calendar, site().library, d));
}
BENCHMARK(BM_ResolveYear_WithFiles)->Unit(benchmark::kMillisecond);

void BM_LoadCalendar(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(load_calendar(site().library));
}
BENCHMARK(BM_LoadCalendar)->Unit(benchmark::kMicrosecond);

void BM_ListProgrammes(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(site().library.list());
}
BENCHMARK(BM_ListProgrammes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
