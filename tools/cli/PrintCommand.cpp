// print: the week at a glance as a PDF for the staff room, or as a picture.

#include "CliText.h"
#include "Commands.h"
#include "link/UploadRecord.h"
#include "store/ScheduleDatabase.h"
#include "week/WeekPrint.h"
#include "week/WeekSheet.h"

#include <QDate>
#include <QFile>

namespace {

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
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
    for (const auto* out : {&m_pdf, &m_png})
        if (*out && (out->value().empty() || same_file(**out, ctx.db_path)))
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
        m_monday = date.addDays(1 - date.dayOfWeek());
    }
    m_port = args.value("--port").value_or(ctx.settings.start_port());
    if (ctx.settings.device_for_port(m_port).empty())
        throw UsageError(quote(m_port) + " is not a port (COM1..COM5 or a device path)");
}

int PrintCommand::run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) {
    const std::string device = ctx.settings.device_for_port(m_port);
    WeekSheet sheet = read_week_sheet(*db, ctx.db_path, UploadSource{upload_record_path(ctx.program_dir), device});
    if (m_monday.isValid())
        label_week(sheet, m_monday);
    for (const WeekDay& day : sheet.days)
        for (const std::string& problem : day.unreadable)
            std::fprintf(stderr, "vestomark-cli: %s\n", problem.c_str());
    if (m_pdf && !write_week_pdf(sheet, qs(*m_pdf), m_paper))
        throw CommandFailed("cannot write " + quote(*m_pdf));
    if (m_png && !write_week_png(sheet, qs(*m_png)))
        throw CommandFailed("cannot write " + quote(*m_png));
    return kExitDone;
}

} // namespace

std::unique_ptr<Command> print_command() {
    return std::make_unique<PrintCommand>();
}
