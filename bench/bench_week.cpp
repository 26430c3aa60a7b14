// The week at a glance on a full week (7 x 99 tasks): reading it from the schedule, drawing it to a
// PDF as vestomark-cli print does, and one repaint of the WEEK window's canvas (its paint event, on
// the offscreen platform), beside a refresh that reads, lays out and repaints as an edit makes the
// window do.

#include "BenchWeek.h"
#include "Fakes.h"
#include "TestDb.h"
#include "store/ScheduleDatabase.h"
#include "ui/WeekWindow.h"
#include "week/WeekPrint.h"
#include "week/WeekSheet.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Bench {
    TestDb db;
    ScheduleDatabase connection{kTestPassword};
    QTemporaryDir out;
    FakeMessages messages;
    std::unique_ptr<WeekWindow> window;

    Bench() {
        fill_week(db.path());
        connection.connect(db.path());
        // The times, remarks and zones a printed week shows, which the upload's week leaves empty.
        connection.execute("UPDATE SendMessageTable SET PlayTime = printf('%02d:%02d:00', 6 + steptitle / 60, "
                           "steptitle % 60), remark = 'bell ' || steptitle || ' of the school day', roombits = "
                           "'1,1,1,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,'");
        window = std::make_unique<WeekWindow>(
            WeekWindowServices{messages, [this](const QDate&) { return sheet(); }, {}}, nullptr);
        window->show();
    }
    WeekSheet sheet() { return read_week_sheet(connection, db.path(), "Normal week", std::nullopt); }
    bool full(const WeekSheet& s) const {
        for (const WeekDay& day : s.days)
            if (day.tasks.size() != kBenchTasksPerDay || !day.unreadable.empty())
                return false;
        return true;
    }
};

Bench* g_bench = nullptr;

void BM_ReadWeek(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_bench->sheet());
}

void BM_WeekToPdf(benchmark::State& state) {
    const WeekSheet sheet = g_bench->sheet();
    const QString path = g_bench->out.filePath("week.pdf");
    if (!g_bench->full(sheet))
        state.SkipWithError("the week is not full");
    for (auto _ : state)
        if (!write_week_pdf(sheet, path, Paper::A4))
            state.SkipWithError("the PDF was not written");
}

void BM_WeekWindowRepaint(benchmark::State& state) {
    WeekCanvas* canvas = g_bench->window->canvas();
    g_bench->window->refresh();
    if (!g_bench->full(canvas->sheet()))
        state.SkipWithError("the window does not show the full week");
    QImage target(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        canvas->render(&target);
    state.counters["height_px"] = canvas->height();
}

void BM_WeekWindowRefresh(benchmark::State& state) {
    WeekCanvas* canvas = g_bench->window->canvas();
    QImage target(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        g_bench->window->refresh();
        canvas->render(&target);
    }
}

BENCHMARK(BM_ReadWeek)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekWindowRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekWindowRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    {
        Bench week;
        g_bench = &week;
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
