/*
 * Works out, for one local moment, which weekday slots each port's controller does not hold
 * according to the upload record, then either reports them or uploads just those. Both paths start
 * in compute_due, which sets the calendar's plan against that record and yields one PortDue a
 * port. The upload then lets hold_back_findings turn doubtful slots into unresolved ones, waits
 * for locked lines, and only after that builds a PortUpload for each port with days left to send.
 * Slot states steer the rest: to_send, unresolved and the exit code are worked out afresh from the
 * slots at each call, so a changed state takes effect at once.
 */
#include "DueCommand.h"

#include "CliText.h"
#include "PortUpload.h"
#include "TerminalTexts.h"
#include "due/CalendarDuePlan.h"
#include "due/DueNotes.h"
#include "due/DueSlots.h"
#include "link/LatestUploads.h"
#include "link/UploadRecord.h"
#include "programmes/ProgrammeLibrary.h"
#include "protocol/DeviceCommands.h"
#include "protocol/Weekdays.h"
#include "settings/LogCategories.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace {

// Gives the current time when the option is absent. Otherwise the text must split at spaces into
// exactly two parts: "2025-03-04 07:30" is read, while "2025-03-04" alone leaves date and time
// invalid and ends in the UsageError.
QDateTime at_argument(const std::optional<std::string>& text) {
    if (!text)
        return QDateTime::currentDateTime();
    const QString t = QString::fromStdString(*text).trimmed();
    const QStringList parts = t.split(' ', Qt::SkipEmptyParts);
    const QDate date = parts.size() == 2 ? QDate::fromString(parts[0], "yyyy-MM-dd") : QDate();
    const QTime time = parts.size() == 2 ? QTime::fromString(parts[1], "HH:mm") : QTime();
    if (!date.isValid() || !time.isValid())
        throw UsageError("--at " + quote(*text) + " is not a local date and time \"YYYY-MM-DD HH:MM\"");
    // Without a time zone argument the constructor takes local time, the same basis as
    // currentDateTime above.
    return QDateTime(date, time);
}

// One port's slots.
struct PortDue {
    std::string port;
    std::string device;
    std::vector<DueSlot> slots;

    // One such slot is enough to make the port's exit code a failure, though its other days can
    // still be sent.
    bool unresolved() const {
        for (const DueSlot& s : slots)
            if (s.state == SlotState::Unresolved)
                return true;
        return false;
    }
    // The pointers lead into `slots`, so they are good only while that vector is neither resized
    // nor destroyed. hold_back_findings rewrites slot states, so ask again after it instead of
    // keeping an earlier list.
    std::vector<const DueSlot*> to_send() const {
        std::vector<const DueSlot*> out;
        for (const DueSlot& s : slots)
            if (s.needs_upload())
                out.push_back(&s);
        return out;
    }
};

// Returns one entry for each requested port, in the order of the request. The upload record is
// read once, before the plan is made, so a failure there stops the command before any port is
// computed.
std::vector<PortDue> compute_due(const CliContext& ctx, ScheduleDatabase& working, const DueRequest& request) {
    const LatestUploads latest = read_latest_uploads(upload_record_path(ctx.program_dir));
    // A record that cannot be read would make every slot look unknown and send the whole week.
    if (!latest.error.empty())
        throw CommandFailed("cannot read the upload record: " + latest.error);
    const std::unique_ptr<DuePlan> plan =
        make_calendar_due_plan(ctx.working_path(), ctx.settings.database_password(), working, ctx.db_path);
    std::vector<PortDue> ports;
    for (const std::string& port : request.ports) {
        // Uploads are looked up by device, not by port name: two ports set to the same device are
        // compared with the same recorded days.
        const std::string device = ctx.settings.device_for_port(port);
        ports.push_back({port, device, due_slots(*plan, latest.of(device), request.moment)});
    }
    return ports;
}

// The lookup is dereferenced at once, so slot.day must be a code that find_weekday knows.
std::string day_name(const DueSlot& slot) {
    return std::string(find_weekday(slot.day)->name);
}

// Three cases: "-" when no upload is recorded for the slot, the recorded programme's name, or the
// upload's start time when the record has no programme name.
std::string held_text(const DueSlot& slot) {
    if (!slot.held)
        return "-";
    const std::string programme = slot.held_programme();
    return programme.empty() ? "a day uploaded " + shown_time(slot.held->started) : programme;
}

// Slots that cannot be resolved are named on standard error, each once a port.
void tell_unresolved(const PortDue& port) {
    for (const DueSlot& s : port.slots)
        if (s.state == SlotState::Unresolved)
            std::fprintf(stderr, "vestomark-cli: %s: %s\n", port.port.c_str(), due_slot_text(s).c_str());
}

// A failure outranks a pending upload. With days to send on the first port and an unresolved slot
// on the second, `code` becomes kExitDue and the second pass still returns kExitFailed.
int due_exit_code(const std::vector<PortDue>& ports) {
    int code = kExitDone;
    for (const PortDue& p : ports) {
        if (p.unresolved())
            return kExitFailed;
        if (!p.to_send().empty())
            code = kExitDue;
    }
    return code;
}

// "holds" and "uploaded" are null when nothing is recorded, which a reader can tell from an upload
// recorded without a programme name: that one gives an empty "holds" string and a start time.
QJsonObject slot_json(const DueSlot& s) {
    return QJsonObject{{"day", QString::fromStdString(day_name(s))},
                       {"date", s.date.toString(Qt::ISODate)},
                       {"programme", QString::fromStdString(s.programme)},
                       {"note", QString::fromStdString(s.note)},
                       {"state", QString::fromStdString(slot_state_text(s.state))},
                       {"holds", s.held ? QJsonValue(QString::fromStdString(s.held_programme())) : QJsonValue()},
                       {"uploaded", s.held ? QJsonValue(QString::fromStdString(s.held->started)) : QJsonValue()},
                       {"problem", QString::fromStdString(s.problem)}};
}

class DueCommand : public ScheduleCommand {
public:
    DueCommand() : ScheduleCommand(Access::Read) {}

private:
    void prepare(const CliContext& ctx, const ParsedArgs& args) override {
        // The moment is fixed once here, so every port is judged against the same time however
        // long run takes.
        m_request = due_request(ctx, args, "due needs --port COMn, or ports in [due] of vestomark.ini");
        m_json = args.flags.count("--json") > 0;
    }
    int run(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> db) override {
        const std::vector<PortDue> ports = compute_due(ctx, *db, m_request);
        if (m_json) {
            QJsonArray list;
            for (const PortDue& p : ports) {
                QJsonArray slots;
                for (const DueSlot& s : p.slots)
                    slots.append(slot_json(s));
                list.append(QJsonObject{{"port", QString::fromStdString(p.port)},
                                        {"device", QString::fromStdString(p.device)},
                                        {"slots", slots}});
            }
            // The moment is shown to the minute, but the slots were computed from the full value,
            // which includes seconds when it is the current time.
            const QJsonObject o{{"at", m_request.moment.toString("yyyy-MM-dd HH:mm")}, {"ports", list}};
            std::printf("%s", QJsonDocument(o).toJson(QJsonDocument::Indented).constData());
        } else {
            std::printf("PORT\tDEVICE\tDAY\tDATE\tPROGRAMME\tNOTE\tSTATE\tHOLDS\n");
            // An empty programme or note is printed as "-" to keep its column visible; the JSON
            // form leaves it an empty string.
            for (const PortDue& p : ports)
                for (const DueSlot& s : p.slots)
                    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", p.port.c_str(), tsv_cell(p.device).c_str(),
                                day_name(s).c_str(), s.date.toString(Qt::ISODate).toStdString().c_str(),
                                tsv_cell(s.programme.empty() ? "-" : s.programme).c_str(),
                                tsv_cell(s.note.empty() ? "-" : s.note).c_str(), slot_state_text(s.state).c_str(),
                                tsv_cell(held_text(s)).c_str());
        }
        // The reasons go to standard error in both forms, so standard output stays a plain table
        // or one JSON document.
        for (const PortDue& p : ports)
            tell_unresolved(p);
        return due_exit_code(ports);
    }

    DueRequest m_request;
    bool m_json = false;
};

// Waits until no other program locks the ports' lines, at most `seconds`; returns the ports
// still held then, with who holds them.
std::map<std::string, std::string> wait_for_lines(StderrLines& out, const std::vector<PortDue*>& ports, int seconds) {
    std::map<std::string, std::string> held;
    // One deadline covers all ports together, not each in turn.
    QDeadlineTimer deadline(std::chrono::seconds{seconds});
    bool told = false;
    for (;;) {
        // Each round starts empty, so a port whose line has been freed drops out of the result.
        held.clear();
        for (const PortDue* p : ports)
            if (const std::vector<PortHolder> h = port_lockers(p->device); !h.empty())
                held[p->port] = port_holder_names(h);
        // Tested after the scan, so the lines are looked at once even when `seconds` is 0. An
        // empty port list returns here in the first round.
        if (held.empty() || deadline.hasExpired())
            return held;
        if (!told)
            for (const auto& [port, who] : held)
                out.line(port + ": the line is held by " + who + "; waiting up to " + std::to_string(seconds) +
                         " seconds for it");
        // Only the holders found in the first round are announced. A program that takes a line
        // later is not, but it still appears in the returned map.
        told = true;
        // Limits the scan to about four a second; the wait can overrun the deadline by roughly one
        // such pause.
        QThread::msleep(250);
    }
}

// The days to send are checked as upload checks its days, each in its own programme: a day with
// findings is listed and, unless forced, held back like a slot that cannot be resolved.
void hold_back_findings(const CliContext& ctx, ScheduleDatabase& working, std::vector<PortDue>& due, bool force) {
    // Days are grouped by programme across all ports, so a programme that several ports need is
    // opened and checked once, with each day listed once.
    std::map<std::string, std::set<std::uint8_t>> days_of;
    for (const PortDue& p : due)
        for (const DueSlot* s : p.to_send())
            days_of[s->programme].insert(s->day);
    // Keyed by programme and day, not by port: one reason holds the day back on each port that
    // would send it.
    std::map<std::pair<std::string, std::uint8_t>, std::string> held;
    for (const auto& [programme, days] : days_of) {
        std::vector<CheckFinding> findings;
        // A programme that cannot be found, opened or read holds back only its own days; the loop
        // goes on with the next one.
        try {
            const std::string path =
                ProgrammeLibrary(ctx.working_path(), ctx.settings.database_password()).path_of(programme);
            ScheduleDatabase own(ctx.settings.database_password());
            ScheduleDatabase* db = &working;
            // The working schedule is already open, so its programme is checked through that
            // connection. Another programme is opened in `own`, which is declared outside this
            // block because `store` goes on using it.
            if (path != ctx.db_path) {
                own.connect(path);
                db = &own;
            }
            ScheduleStore store(*db);
            findings = check_days(store, {days.begin(), days.end()});
        } catch (const std::exception& e) {
            // `force` is not consulted here: it overrides findings, not a check that could not be
            // made.
            for (const std::uint8_t day : days)
                held[{programme, day}] = std::string("it cannot be checked: ") + e.what();
            continue;
        }
        if (findings.empty())
            continue;
        // Findings are printed even with `force`, which only stops them from holding the days
        // back.
        std::fprintf(stderr, "vestomark-cli: the programme \"%s\" has findings in days that are due:\n",
                     programme.c_str());
        print_findings(stderr, findings);
        // Only the days named in findings are held: if Monday and Tuesday were checked and just
        // Tuesday has findings, Monday is still sent. Several findings on one day leave a single
        // entry.
        if (!force)
            for (const CheckFinding& f : findings)
                held[{programme, f.day}] = "the day has the findings above (--force sends it anyway)";
    }
    // needs_upload is asked too because the same programme and day may already be in place on
    // another port; that slot must keep its state.
    for (PortDue& p : due)
        for (DueSlot& s : p.slots)
            if (const auto it = held.find({s.programme, s.day}); s.needs_upload() && it != held.end()) {
                // From here the slot counts as a failure in due_exit_code, and tell_unresolved
                // prints it.
                s.state = SlotState::Unresolved;
                s.problem = it->second;
            }
}

// Each slot passed in must have its frames, since they are dereferenced without a test.
void print_dry_run(const PortDue& p, const std::vector<const DueSlot*>& send) {
    for (const DueSlot* s : send) {
        std::printf("%s: would send %s for %s from %s (%s)\n", p.port.c_str(), day_name(*s).c_str(),
                    s->date.toString(Qt::ISODate).toStdString().c_str(), s->programme.c_str(),
                    slot_state_text(s->state).c_str());
        for (const Bytes& frame : s->frames->in_order()) {
            // Bytes become spaced upper-case hex: 0x0a 0xff prints as "0A FF".
            const QByteArray hex =
                QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()))
                    .toHex(' ')
                    .toUpper();
            std::printf("  %s\t%s\n", hex.constData(), std::string(frame_name(frame)).c_str());
        }
    }
}

} // namespace

DueRequest due_request(const CliContext& ctx, const ParsedArgs& args, const char* usage) {
    DueRequest r;
    r.ports = ports_argument(args, usage, ctx.settings.due_ports());
    r.moment = at_argument(args.value("--at"));
    return r;
}

// Findings are applied before anything is counted or listed, so the summary, the dry run and the
// real upload all work from the same slot states.
int run_due_upload(const CliContext& ctx, std::unique_ptr<ScheduleDatabase> working, const DueRequest& request,
                   const DueUploadOptions& options) {
    std::vector<PortDue> due = compute_due(ctx, *working, request);
    hold_back_findings(ctx, *working, due, options.force);
    // Counts all ports asked for, including those that turn out to have nothing to send.
    const bool several = due.size() > 1;
    StderrLines out(options.verbose);
    // Holds pointers into `due`, which must not grow or shrink from here on.
    std::vector<PortDue*> sending;
    for (PortDue& p : due) {
        tell_unresolved(p);
        const std::size_t to_send = p.to_send().size();
        for (const DueSlot& s : p.slots)
            if (s.needs_upload())
                out.line(p.port + ": " + due_slot_text(s));
        const std::size_t in_place = static_cast<std::size_t>(std::count_if(
            p.slots.begin(), p.slots.end(), [](const DueSlot& s) { return s.state == SlotState::InPlace; }));
        out.line(p.port + ": " + std::to_string(in_place) + (in_place == 1 ? " day" : " days") + " in place, " +
                 std::to_string(to_send) + " to send");
        if (to_send > 0)
            sending.push_back(&p);
    }
    // Returns before the wait for lines, so a dry run is not delayed by another program. Its exit
    // code says what is due, as the report's does.
    if (options.dry_run) {
        for (const PortDue* p : sending)
            print_dry_run(*p, p->to_send());
        return due_exit_code(due);
    }

    // A port can add two codes: a failure for an unresolved slot and the result of sending its
    // other days.
    std::vector<int> codes;
    for (const PortDue& p : due)
        if (p.unresolved())
            codes.push_back(kExitFailed);
    // No line is opened for a port whose controller holds everything that is due.
    for (const PortDue& p : due)
        if (p.to_send().empty() && !p.unresolved())
            std::printf("%s: nothing due\n", p.port.c_str());
    // All lines are waited for together before any session is built, so the setting bounds the
    // whole wait, not the wait for each port.
    const std::map<std::string, std::string> held = wait_for_lines(out, sending, ctx.settings.due_line_wait_seconds());
    std::vector<std::unique_ptr<PortUpload>> ports;
    for (const PortDue* p : sending) {
        // A held line costs only this port its upload; its code joins the list and the others go
        // on.
        if (const auto h = held.find(p->port); h != held.end()) {
            out.line("vestomark-cli: " + p->port + ": line held by another program (" + h->second +
                     "); nothing was sent, the next run sends it");
            std::printf("%s: line held by another program\n", p->port.c_str());
            codes.push_back(kExitLineHeld);
            continue;
        }
        std::vector<std::string> day_names;
        // Frames are copied out of the slots, so the callback below owns what it hands over and
        // does not depend on `due`.
        std::map<std::uint8_t, DayFrames> frames;
        std::map<std::uint8_t, DayOrigin> origins;
        for (const DueSlot* s : p->to_send()) {
            day_names.push_back(day_name(*s));
            frames.emplace(s->day, *s->frames);
            origins.emplace(s->day, DayOrigin{s->programme, s->date.toString(Qt::ISODate).toStdString()});
        }
        // The session needs a connection; each day comes from its own programme instead.
        ports.push_back(std::make_unique<PortUpload>(ctx, out, p->port, several, day_names,
                                                     std::make_unique<ScheduleDatabase>(std::string())));
        // Must be set before serve_ports runs. A day outside the map gives nullopt, so the session
        // gets frames only for the days picked above.
        ports.back()->send_from(
            [frames = std::move(frames)](std::uint8_t day) -> std::optional<DayFrames> {
                const auto it = frames.find(day);
                return it == frames.end() ? std::nullopt : std::optional<DayFrames>(it->second);
            },
            std::move(origins));
    }
    if (!ports.empty())
        serve_ports(ports, options.wait_seconds);
    // Outcomes are read only now, after serve_ports has returned.
    for (const auto& port : ports) {
        codes.push_back(port->exit_code());
        std::printf("%s: %s\n", port->port().c_str(), port->outcome().c_str());
    }
    // The list is empty when every port had nothing due, so worst_exit_code has to accept that.
    return worst_exit_code(codes);
}

std::string programme_of_schedule(const CliContext& ctx) {
    return programme_name_of(ctx.working_path(), ctx.settings.database_password(), ctx.db_path);
}

std::unique_ptr<Command> due_command() {
    return std::make_unique<DueCommand>();
}

// The option names must match those that DueCommand::prepare and due_request look up.
void add_due_specs(std::vector<CommandSpec>& specs) {
    specs.push_back({"due",
                     {"--port", "--at"},
                     {"--json"},
                     R"(Usage: vestomark-cli [--db PATH] due [--port PORT]... [--at "YYYY-MM-DD HH:MM"] [--json]

Shows, for the controller on each PORT (default: the ports of [due] in vestomark.ini),
what each weekday slot must hold: the date the slot plays next (today's own slot
until the day's power-off time, then next week's), the programme the calendar names
for that date with its note, and whether the controller holds that day: "in place",
"differs" (it holds another day: HOLDS names the programme recorded for it),
"unknown" (never uploaded to that device) or "cannot be resolved" (the calendar or
the programme cannot be read; standard error says why). Tab-separated under a
heading line, or as JSON with --json. Nothing is sent and no port is opened.

--at computes what is due at that local moment instead of now.

Exit code 0 when every slot is in place, 4 when an upload is due, 1 when a slot
cannot be resolved.
)",
                     {"--port"}});
}
