// The calendar dialog on a busy year: 20 programmes and 200 exceptions. Timed: one repaint of the
// year (365 dates resolved and filled), and one ASSIGN from the button to the repainted year (the
// calendar read and written under the library's lock, the page read again, the year repainted).

#include "Fakes.h"
#include "OffscreenBench.h"
#include "TestDb.h"
#include "programmes/ProgrammeCalendar.h"
#include "store/ScheduleWorkspace.h"
#include "ui/CalendarDialog.h"
#include "ui/CalendarView.h"
#include "ui/EditedProgramme.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kProgrammes = 20;
constexpr int kExceptions = 200;

class NoFiles : public FileChooser {
public:
    std::string choose_database_file(Mode) override { return {}; }
    std::string choose_calendar_file() override { return {}; }
};

struct Bench {
    TestDb db;
    FakeMessages messages;
    NoFiles files;
    ScheduleWorkspace schedule{kTestPassword};
    std::unique_ptr<EditedProgramme> edited;
    std::unique_ptr<CalendarDialog> dialog;

    Bench() {
        if (!schedule.open(db.path(), messages))
            std::abort();
        ProgrammeLibrary library(db.path(), kTestPassword);
        for (int p = 1; p < kProgrammes; ++p)
            library.create("Programme " + std::to_string(p));
        // Single days spread over the whole of 2027.
        change_calendar(library, [](Calendar& c) {
            for (int e = 0; e < kExceptions; ++e) {
                const QDate first = QDate(2027, 1, 1).addDays(e * 365 / kExceptions);
                c.add(first, first, "Programme " + std::to_string(1 + e % (kProgrammes - 1)));
            }
        });
        edited = std::make_unique<EditedProgramme>(schedule, messages);
        edited->start();
        dialog = std::make_unique<CalendarDialog>(
            *edited, CalendarPageServices{messages, files, [] { return QDate(2027, 1, 4); }});
        dialog->resize(1180, 700);
        dialog->show();
        view().select(QDate(2027, 6, 14), QDate(2027, 6, 18));
        QApplication::processEvents();
    }
    CalendarView& view() { return *dialog->calendar_page().controls().view; }
};

Bench* g_bench = nullptr;

void BM_RepaintTheYear(benchmark::State& state) {
    CalendarView& view = g_bench->view();
    for (auto _ : state)
        view.repaint();
}

void BM_AssignAWeek(benchmark::State& state) {
    const auto& c = g_bench->dialog->calendar_page().controls();
    int round = 0;
    for (auto _ : state) {
        c.programme->setCurrentIndex(++round % c.programme->count());
        c.assign->click();
        c.view->repaint();
    }
    if (!g_bench->messages.entries().empty())
        state.SkipWithError(g_bench->messages.entries().front().text.c_str());
}

BENCHMARK(BM_RepaintTheYear)->Unit(benchmark::kMillisecond);
// Wall time: the write waits for the disk.
BENCHMARK(BM_AssignAWeek)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return run_offscreen_benchmarks(argc, argv, g_bench);
}
