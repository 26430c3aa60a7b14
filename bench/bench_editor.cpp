// The operator's edits on a nearly full day, timed from the button press to the repainted main
// window: ADD to a day of 98 tasks, MODIFY of its first task to the latest time, DELETE of one task;
// beside them one empty durable commit on the same file, the least an edit can cost.

#include "Fakes.h"
#include "OffscreenBench.h"
#include "TestDb.h"
#include "protocol/HexText.h"
#include "ui/ControlIds.h"
#include "ui/VESTOMARKDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kDayTasks = 98;

class NoFiles : public FileChooser {
public:
    std::string choose_database_file(Mode) override { return {}; }
    std::string choose_calendar_file() override { return {}; }
};

void exec_sql(ScheduleDatabase& db, const std::string& statement) {
    char* err = nullptr;
    if (sqlite3_exec(db.handle(), statement.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "SQL failed: %s (%s)\n", statement.c_str(), err ? err : "");
        sqlite3_free(err);
        std::abort();
    }
}

std::string time_text(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// The started main window, shown offscreen, with Monday holding 98 tasks (06:00 onwards, ten
// minutes apart) and the list showing them.
struct Bench {
    TestDb db;
    FakeMessages messages;
    NoFiles files;
    FakePacer pacer;
    // The schedule the program would hand the window; it outlives the window.
    ScheduleWorkspace schedule{kTestPassword};
    std::unique_ptr<CVESTOMARKDlg> window;

    Bench() {
        QFile config(QString::fromStdString(db.dir() + "/config.ini"));
        if (!config.open(QIODevice::WriteOnly) || config.write("VESTOMARK") != 9)
            std::abort();
        config.close();
        QDir::setCurrent(QString::fromStdString(db.dir()));
        window = std::make_unique<CVESTOMARKDlg>(
            schedule, MainWindowServices{messages, files, pacer, offline_settings(db.dir()), db.dir(), {}});
        window->OnInitDialog();
        window->show();
        refill_day();
    }

    // Monday back to its 98 tasks, shown in the list; outside the timed part.
    void refill_day() {
        ScheduleDatabase& d = window->database();
        exec_sql(d, "BEGIN");
        exec_sql(d, "DELETE FROM SendMessageTable WHERE week = '0x01,'");
        for (int i = 1; i <= kDayTasks; ++i)
            exec_sql(d, "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, "
                        "Hours, Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES "
                        "('0xfe,', '0x0c,', '0x01,', '0x01,', 'MONDAY', '" +
                            format_item(i) + "', " + std::to_string(i) +
                            ", '0x00,', '0x00,', '0x00,', '0x02,', '0x05,', '0x01,', '0x05,0x00,0x00,', '" +
                            time_text(6 * 3600 + i * 600) +
                            "', 'task', '1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,')");
        exec_sql(d, "UPDATE PreSendTable SET AllSteps = '" + format_item(kDayTasks) + "' WHERE week = '0x01,'");
        exec_sql(d, "COMMIT");
        window->editor().load_task_list();
        settle();
    }

    void settle() { QApplication::processEvents(); }
    // The timed part of an edit: the button pressed and the window repainted. Kept out of line so
    // that a profiler can count it alone (valgrind --toggle-collect='*press_and_repaint*').
    [[gnu::noinline]] void press_and_repaint(int id) {
        button(id)->click();
        settle();
    }
    QPushButton* button(int id) { return window->control_as<QPushButton>(id); }
    QTableWidget* list() { return window->control_as<QTableWidget>(ctl::kTaskList); }
    void set_task_time(int seconds) {
        window->control_as<QTimeEdit>(ctl::kTaskTime)->setTime(QTime(0, 0).addSecs(seconds));
    }
    // The row marked and selected as a click leaves it.
    void mark_row(int row) {
        list()->setCurrentCell(row, 0);
        list()->selectRow(row);
    }
    bool day_has(int rows) const { return window->control_as<QTableWidget>(ctl::kTaskList)->rowCount() == rows; }
};

// Made in main, after the application object and gone before it.
Bench* g_bench = nullptr;

Bench& bench() {
    return *g_bench;
}

void BM_AddToDayOf98(benchmark::State& state) {
    Bench& b = bench();
    b.refill_day();
    for (auto _ : state) {
        b.set_task_time(12 * 3600 + 5); // among the others, so the renumbering moves half the day
        b.press_and_repaint(ctl::kAdd);
        state.PauseTiming();
        if (!b.day_has(kDayTasks + 1)) {
            state.SkipWithError("ADD did not add a row");
            break;
        }
        b.refill_day();
        state.ResumeTiming();
    }
}

void BM_ModifyFirstToLast(benchmark::State& state) {
    Bench& b = bench();
    b.refill_day();
    int latest = 23 * 3600; // later than every task of the day, and later with each round
    for (auto _ : state) {
        state.PauseTiming();
        if (latest >= 24 * 3600 - 1) {
            b.refill_day();
            latest = 23 * 3600;
        }
        b.mark_row(0);
        b.set_task_time(++latest);
        b.settle();
        state.ResumeTiming();
        b.press_and_repaint(ctl::kModify);
    }
    if (b.list()->item(kDayTasks - 1, 1)->text().toStdString() != time_text(latest))
        state.SkipWithError("MODIFY did not move the task last");
}

void BM_DeleteOne(benchmark::State& state) {
    Bench& b = bench();
    b.refill_day();
    b.messages.default_answer = true; // the question is answered OK
    for (auto _ : state) {
        state.PauseTiming();
        b.mark_row(0);
        b.settle();
        state.ResumeTiming();
        b.press_and_repaint(ctl::kDelete);
        state.PauseTiming();
        if (!b.day_has(kDayTasks - 1)) {
            state.SkipWithError("DELETE did not remove the row");
            break;
        }
        b.refill_day();
        state.ResumeTiming();
    }
}

// The reference: one durable commit that changes a single page, on the window's own connection and
// file, through the same transaction class the edits use.
void BM_EmptyDurableCommit(benchmark::State& state) {
    Bench& b = bench();
    b.refill_day();
    ScheduleDatabase& d = b.window->database();
    for (auto _ : state) {
        Transaction tx(d);
        d.execute("UPDATE PreSendTable SET AllSteps = AllSteps WHERE week = '0x01,'");
        tx.commit();
    }
}

// Wall time: an edit's cost is mostly the wait for the disk.
BENCHMARK(BM_EmptyDurableCommit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddToDayOf98)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModifyFirstToLast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteOne)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return run_offscreen_benchmarks(argc, argv, g_bench);
}
