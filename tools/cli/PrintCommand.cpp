// print: the week at a glance as a PDF for the staff room, or as a picture.

#include "CliText.h"
#include "Commands.h"
#include "link/UploadRecord.h"
#include "programmes/ProgrammeLibrary.h"
#include "store/DatabaseFiles.h"
#include "store/ScheduleDatabase.h"
#include "week/WeekCalendar.h"
#include "week/WeekPrint.h"
#include "week/WeekSheet.h"

#include <QDate>
#include <QFile>

namespace {

// Prints the week of one schedule as a PDF, a picture or both. PrintCommand works in two steps:
// prepare turns the options into members and refuses bad ones as usage errors, then run takes the
// opened database and builds one WeekSheet from it. The sheet brings together the schedule, the
// upload record for the chosen port's device and, when a week is given, that week's calendar
// labels; both writers draw from it. Unreadable entries are said on standard error and the print
// goes on, while an output that cannot be written ends the command.
QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The name of the programme whose file is path: the working schedule's display name, or the
// programme of the library that has it.
std::string shown_programme(const ProgrammeLibrary& library, const std::string& path) {
    // A ProgrammeError ends in the same empty name as a path that matches nothing, so a library
    // that cannot be listed does not stop the print.
    try {
        if (is_same_file(path, library.working_path()))
            return library.working_name();
        for (const Programme& p : library.list())
            if (is_same_file(path, p.path))
                return p.name;
    } catch (const ProgrammeError&) {
        // The file's own name then.
    }
    return {};
}

class PrintCommand : public ScheduleCommand {
public:
    PrintCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext& ctx, const ParsedArgs& args) override;
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override;

    std::optional<std::string> m_pdf;
    std::optional<std::string> m_png;
    Paper m_paper = Paper::A4;
    // Stays a null date without --week; run tests isValid() before it labels the sheet with
    // calendar dates.
    QDate m_monday;
    std::string m_port;
};

void PrintCommand::prepare(const CliContext& ctx, const ParsedArgs& args) {
    if (!args.positional.empty())
        throw UsageError("print takes no arguments");
    m_pdf = args.value("--pdf");
    m_png = args.value("--png");
    if (!m_pdf && !m_png)
        throw UsageError("give --pdf FILE, --png FILE or both");
    // The empty name is tested first, so is_same_file gets a real one. Comparing files rather than
    // text keeps a print from overwriting the schedule through another spelling of its path.
    for (const auto* out : {&m_pdf, &m_png})
        if (*out && (out->value().empty() || is_same_file(**out, ctx.db_path)))
            throw UsageError(out->value().empty() ? "an output file needs a name"
                                                  : quote(**out) + " is the schedule database itself");
    if (const auto paper = args.value("--paper")) {
        if (*paper == "a4" || *paper == "A4")
            m_paper = Paper::A4;
        else if (*paper == "letter" || *paper == "Letter")
            m_paper = Paper::Letter;
        else
            throw UsageError(quote(*paper) + " is not a paper size (a4 or letter)");
    }
    if (const auto week = args.value("--week")) {
        const QDate date = QDate::fromString(qs(*week), Qt::ISODate);
        if (!date.isValid())
            throw UsageError(quote(*week) + " is not a date (YYYY-MM-DD)");
        m_monday = monday_of(date);
    }
    m_port = args.value("--port").value_or(ctx.settings.start_port());
    // The configured default is tested as well as a given --port. run looks the device up again
    // from the same m_port.
    if (ctx.settings.device_for_port(m_port).empty())
        throw UsageError(quote(m_port) + " is not a port (COM1..COM5 or a device path)");
}

int PrintCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    const std::string device = ctx.settings.device_for_port(m_port);
    // Built around working_path(), not db_path: db_path is the file being printed, which can be
    // another programme's.
    const ProgrammeLibrary library(ctx.working_path(), ctx.settings.database_password());
    WeekSheet sheet = read_week_sheet(*db, ctx.db_path, shown_programme(library, ctx.db_path),
                                      UploadSource{upload_record_path(ctx.program_dir), device});
    if (m_monday.isValid())
        if (const std::string problem = label_calendar_week(sheet, m_monday, library); !problem.empty())
            std::fprintf(stderr, "vestomark-cli: %s\n", problem.c_str());
    for (const WeekDay& day : sheet.days)
        for (const std::string& problem : day.unreadable)
            std::fprintf(stderr, "vestomark-cli: %s\n", problem.c_str());
    if (m_pdf && !write_week_pdf(sheet, qs(*m_pdf), m_paper))
        throw CommandFailed("cannot write " + quote(*m_pdf));
    // A PDF asked for as well is already written by now, and stays when the picture fails.
    if (m_png && !write_week_png(sheet, qs(*m_png)))
        throw CommandFailed("cannot write " + quote(*m_png));
    return kExitDone;
}

} // namespace

std::unique_ptr<Command> print_command() {
    return std::make_unique<PrintCommand>();
}
