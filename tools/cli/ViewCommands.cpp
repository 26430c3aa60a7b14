// days, tasks and frames: what the schedule holds and what an upload of it would send.

#include "CliText.h"
#include "Commands.h"
#include "StoredRows.h"
#include "UploadFrames.h"
#include "protocol/DeviceCommands.h"
#include "schedule/ScheduleEditor.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleNames.h"
#include "store/ScheduleStore.h"

#include <cstdio>
#include <set>

namespace {

// "HH:MM" of a power time; "--:--" when the header's items are no time of day.
std::string shown_time(const std::optional<TimeValue>& t) {
    return t ? power_time_text(*t) : "--:--";
}

void print_json_zones(const std::set<int>& zones) {
    std::printf("[");
    bool first = true;
    for (const int z : zones) {
        std::printf("%s%d", first ? "" : ", ", z);
        first = false;
    }
    std::printf("]");
}

class DaysCommand : public ScheduleCommand {
public:
    DaysCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        if (!args.positional.empty())
            throw UsageError("days takes no arguments");
        m_json = args.flags.count("--json") > 0;
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    bool m_json = false;
};

int DaysCommand::run(const CliContext&, std::unique_ptr<ScheduleDatabase> db) {
    ScheduleStore store(*db);
    struct Line {
        std::string name, steps, on, off;
        bool steps_known;
    };
    std::vector<Line> lines;
    for (const auto& day : kWeekdays) {
        // Every day has its header: the schedule check has made sure of that.
        const HeaderRecord h = read_day_header(store, day.code);
        const auto n = h.step_count();
        Line line{std::string(day.name), n ? std::to_string(*n) : *h[HeaderColumn::AllSteps], shown_time(h.power_on()),
                  shown_time(h.power_off()), n.has_value()};
        lines.push_back(std::move(line));
    }
    if (m_json) {
        for (const Line& l : lines)
            if (!l.steps_known && !is_valid_utf8(l.steps))
                throw CommandFailed(l.name + " day header: column AllSteps is not UTF-8 text");
        std::printf("{\"days\": [\n");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            std::printf("  {\"day\": %s, \"steps\": %s, \"power_on\": %s, \"power_off\": %s}%s\n",
                        json_string(l.name).c_str(), l.steps_known ? l.steps.c_str() : json_string(l.steps).c_str(),
                        json_string(l.on).c_str(), json_string(l.off).c_str(), i + 1 < lines.size() ? "," : "");
        }
        std::printf("]}\n");
    } else {
        std::printf("DAY\tSTEPS\tPOWER ON\tPOWER OFF\n");
        for (const Line& l : lines)
            std::printf("%s\t%s\t%s\t%s\n", l.name.c_str(), tsv_cell(l.steps).c_str(), l.on.c_str(), l.off.c_str());
    }
    return kExitDone;
}

class TasksCommand : public ScheduleCommand {
public:
    TasksCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        if (args.positional.size() != 1)
            throw UsageError("tasks takes one DAY");
        m_day = day_argument(args.positional[0]);
        m_json = args.flags.count("--json") > 0;
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::uint8_t m_day = 0;
    bool m_json = false;
};

int TasksCommand::run(const CliContext&, std::unique_ptr<ScheduleDatabase> db) {
    const std::uint8_t day = m_day;
    // The zones come from the same rows in the same order (the editors restore them so too); the
    // reading fails on a value the task list could not show.
    ScheduleStore store(*db);
    std::vector<std::set<int>> zones;
    for (const TaskRecord& t : read_day_tasks(store, day))
        zones.push_back(open_zones(t));

    // The rows exactly as the window's task list fills them.
    TaskList list;
    list_day_tasks(store, store.lookup_tables(), day, list);
    const std::vector<TaskRow>& rows = list.rows;
    if (zones.size() != rows.size())
        throw CommandFailed("the day's tasks changed while they were read; try again");
    // The name of each task's track, which the list shows beside the number as the window does.
    const ScheduleNames names = names_to_show(*db);
    std::vector<std::string> track_names;
    for (const TaskRow& row : rows) {
        const std::optional<int> number = row[4].size() <= 3 ? step_number(row[4]) : std::nullopt;
        track_names.push_back(number ? names.name(NamedKind::Track, *number) : std::string());
    }

    if (m_json) {
        // JSON is UTF-8 text: a cell that is not (a damaged remark, a code shown as stored) is
        // refused before anything is written, as export refuses it.
        static const char* const kColumns[] = {"steptitle", "PlayTime", "media", "mode", "Music", "remark"};
        for (const TaskRow& row : rows)
            for (std::size_t c = 0; c < row.size(); ++c)
                if (!is_valid_utf8(row[c]))
                    throw CommandFailed(std::string(find_weekday(day)->name) + " step " + row[0] + ": column " +
                                        kColumns[c] + " is not UTF-8 text");
        static const char* const kKeys[] = {"id", "time", "media", "mode", "track", "remark"};
        std::printf("{\"day\": %s, \"tasks\": [", json_string(find_weekday(day)->name).c_str());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::printf("%s\n  {", i ? "," : "");
            for (std::size_t c = 0; c < rows[i].size(); ++c)
                std::printf("\"%s\": %s, ", kKeys[c], json_string(rows[i][c]).c_str());
            std::printf("\"zones\": ");
            print_json_zones(zones[i]);
            std::printf(", \"track_name\": %s}", json_string(track_names[i]).c_str());
        }
        std::printf("%s]}\n", rows.empty() ? "" : "\n");
    } else {
        std::printf("ID\tTIME\tMEDIA\tMODE\tTRACK\tREMARK\tZONES\n");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t c = 0; c < rows[i].size(); ++c) {
                const std::string& cell = rows[i][c];
                const bool named = c == 4 && !track_names[i].empty();
                std::printf("%s\t", tsv_cell(named ? cell + " " + track_names[i] : cell).c_str());
            }
            std::printf("%s\n", format_zone_list(zones[i]).c_str());
        }
    }
    return kExitDone;
}

class FramesCommand : public ScheduleCommand {
public:
    FramesCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override { m_days = days_argument(args, 0); }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::vector<std::uint8_t> m_days;
};

int FramesCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    const DryRun run = dry_run_upload(*db, m_days);
    for (const Bytes& frame : run.frames)
        std::printf("%s\t%s\n", bytes_to_hex(frame).c_str(), std::string(frame_name(frame)).c_str());
    if (run.completed)
        return kExitDone;
    // The frames above are what such an upload sends before it gives up.
    for (const auto& text : run.messages)
        ctx.messages.show_message(text);
    throw CommandFailed("an upload of these days would fail: a day header or task cannot be read");
}

} // namespace

std::unique_ptr<Command> days_command() {
    return std::make_unique<DaysCommand>();
}

std::unique_ptr<Command> tasks_command() {
    return std::make_unique<TasksCommand>();
}

std::unique_ptr<Command> frames_command() {
    return std::make_unique<FramesCommand>();
}
