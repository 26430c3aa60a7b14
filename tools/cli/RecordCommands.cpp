// check, status and history: whether the stored days can play as meant, and what the upload
// record says each device last received.

#include "CliText.h"
#include "Commands.h"
#include "link/DayChanges.h"
#include "link/UploadRecord.h"
#include "protocol/Weekdays.h"
#include "schedule/ScheduleCheck.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <cstdio>

namespace {

// Checks stored days for problems and reports what the upload record holds. check and the test
// before an upload share check_findings and print_findings, but differ in where the table goes and
// what findings lead to. status joins the latest uploads of each device with the schedule as it is
// now, while history lists the record's entries without opening a schedule. Tables are separated
// by tabs; lines of the record that cannot be read are counted on standard error and do not stop a
// command, but a record that cannot be read at all does.
void say_unreadable_lines(const std::string& path, int count) {
    if (count > 0)
        std::fprintf(stderr, "vestomark-cli: %d line(s) of %s are no upload entry and were passed over\n", count,
                     path.c_str());
}

// The record of the context's program directory; unreadable lines are said on standard error.
std::vector<UploadEntry> read_record(const CliContext& ctx) {
    const std::string path = upload_record_path(ctx.program_dir);
    RecordContents record = read_upload_record(path);
    if (!record.error.empty())
        throw CommandFailed("cannot read the upload record: " + record.error);
    say_unreadable_lines(path, record.unreadable_lines);
    // The move is needed: entries is a member of a local, which a plain return would copy.
    return std::move(record.entries);
}

// Day codes that find_weekday does not know are left out. The names are joined by commas without
// spaces, and "-" stands for none, so the column is not empty.
std::string day_names(const UploadEntry& e) {
    std::string names;
    for (const RecordedDay& d : e.days)
        if (const Weekday* day = find_weekday(d.day))
            names += (names.empty() ? "" : ",") + std::string(day->name);
    return names.empty() ? "-" : names;
}

std::vector<CheckFinding> check_findings(ScheduleDatabase& db, const std::vector<std::uint8_t>& days) {
    ScheduleStore store(db);
    return check_days(store, days);
}

} // namespace

// The header is printed even for an empty list, so both callers test for findings first. The
// stream is theirs to choose: standard output for check, standard error before an upload.
void print_findings(std::FILE* out, const std::vector<CheckFinding>& findings) {
    std::fprintf(out, "DAY\tSTEP\tTIME\tWHAT\n");
    for (const CheckFinding& f : findings) {
        const FindingColumns c = finding_columns(f);
        std::fprintf(out, "%s\t%s\t%s\t%s\n", c.day.c_str(), c.step.c_str(), c.time.c_str(), tsv_cell(c.what).c_str());
    }
}

// Returning normally means the upload may go ahead. With force the findings are still printed, but
// nothing is thrown.
void check_before_upload(ScheduleDatabase& db, const std::vector<std::uint8_t>& days, bool force) {
    const std::vector<CheckFinding> findings = check_findings(db, days);
    if (findings.empty())
        return;
    print_findings(stderr, findings);
    if (!force)
        throw CommandFailed("nothing was sent: the days have the findings above (--force uploads them anyway)");
}

namespace {

class CheckCommand : public ScheduleCommand {
public:
    CheckCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext&, const ParsedArgs& args) override {
        // Without days and without --all, every day is checked; anything else, --all included, is
        // left to days_argument.
        const bool every_day = args.positional.empty() && !args.flags.count("--all");
        m_days = every_day ? std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7} : days_argument(args, 0);
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::vector<std::uint8_t> m_days;
};

int CheckCommand::run(const CliContext&, std::unique_ptr<ScheduleDatabase> db) {
    const std::vector<CheckFinding> findings = check_findings(*db, m_days);
    if (findings.empty()) {
        // Standard output holds findings only: a script reading them sees none.
        std::fprintf(stderr, "%zu day%s checked: no problems\n", m_days.size(), m_days.size() == 1 ? "" : "s");
        return kExitDone;
    }
    print_findings(stdout, findings);
    // Findings make the exit code kExitFailed, so a script can tell the outcome without reading
    // the table.
    return kExitFailed;
}

// The record is read first: one that cannot be read is told even when the schedule cannot be opened.
class StatusCommand : public ScheduleCommand {
public:
    StatusCommand() : ScheduleCommand(Access::Read) {}

private:
    // Keeps the record in m_latest for run, which needs it together with the opened schedule.
    void prepare(const CliContext& ctx, const ParsedArgs&) override {
        const std::string path = upload_record_path(ctx.program_dir);
        m_latest = read_latest_uploads(path);
        if (!m_latest.error.empty())
            throw CommandFailed("cannot read the upload record: " + m_latest.error);
        say_unreadable_lines(path, m_latest.unreadable_lines);
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    LatestUploads m_latest;
};

int StatusCommand::run(const CliContext&, std::unique_ptr<ScheduleDatabase> db) {
    std::printf("DAY\tDEVICE\tPORT\tUPLOADED\tOUTCOME\tNOW\n");
    for (const DeviceUploads& device : m_latest.devices) {
        for (const DayChange& change : day_changes(*db, device)) {
            const std::string name(find_weekday(change.day)->name);
            // Points into change, so it holds for this pass of the loop. It is null when the
            // change carries no last upload, and port, time and outcome are then shown as "-".
            const UploadEntry* last = change.last ? &*change.last : nullptr;
            std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", name.c_str(), tsv_cell(device.device).c_str(),
                        last ? tsv_cell(last->port).c_str() : "-", last ? shown_time(last->started).c_str() : "-",
                        last ? tsv_cell(last->outcome).c_str() : "-", change_text(change).c_str());
        }
    }
    return kExitDone;
}

class HistoryCommand : public Command {
public:
    int execute(const CliContext& ctx, const ParsedArgs& args) override;
};

int HistoryCommand::execute(const CliContext& ctx, const ParsedArgs& args) {
    // Read before anything is printed, so a record that cannot be read leaves standard output
    // empty, without half a JSON list.
    const std::vector<UploadEntry> entries = read_record(ctx);
    if (args.flags.count("--json")) {
        std::printf("[");
        // The comma goes before each entry but the first, so none trails. Two entries give "[",
        // then each on its own indented line, then "]" on a line of its own; no entries give "[]".
        for (std::size_t i = 0; i < entries.size(); ++i)
            std::printf("%s\n  %s", i ? "," : "", entry_json(entries[i]).c_str());
        std::printf("%s]\n", entries.empty() ? "" : "\n");
        return kExitDone;
    }
    std::printf("STARTED\tENDED\tPORT\tDEVICE\tDAYS\tOUTCOME\n");
    for (const UploadEntry& e : entries)
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", tsv_cell(e.started).c_str(), tsv_cell(e.ended).c_str(),
                    tsv_cell(e.port).c_str(), tsv_cell(e.device).c_str(), day_names(e).c_str(),
                    tsv_cell(e.outcome).c_str());
    return kExitDone;
}

} // namespace

std::unique_ptr<Command> check_command() {
    return std::make_unique<CheckCommand>();
}

std::unique_ptr<Command> status_command() {
    return std::make_unique<StatusCommand>();
}

std::unique_ptr<Command> history_command() {
    return std::make_unique<HistoryCommand>();
}
