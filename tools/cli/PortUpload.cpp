#include "PortUpload.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "TerminalTexts.h"
#include "protocol/Weekdays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

// ---- standard error ----

namespace {
StderrStyle style_for(bool verbose) {
    if (verbose)
        return StderrStyle::Trace;
    const char* term = std::getenv("TERM");
    // A terminal that cannot move its cursor gets the log.
    if (::isatty(STDERR_FILENO) != 1 || (term && std::string_view(term) == "dumb"))
        return StderrStyle::Log;
    return StderrStyle::Live;
}
} // namespace

StderrLines::StderrLines(bool verbose) : m_style(style_for(verbose)) {
    winsize size{};
    if (m_style == StderrStyle::Live && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0)
        m_columns = size.ws_col;
}

void StderrLines::line(const std::string& text) {
    std::lock_guard lock(m_mutex);
    erase_live_locked();
    std::fprintf(stderr, "%s\n", text.c_str());
    draw_live_locked();
    std::fflush(stderr);
}

int StderrLines::add_live_line() {
    std::lock_guard lock(m_mutex);
    m_live.emplace_back();
    return static_cast<int>(m_live.size()) - 1;
}

void StderrLines::set_live_line(int id, const std::string& text) {
    if (m_style != StderrStyle::Live)
        return;
    std::lock_guard lock(m_mutex);
    std::string& shown = m_live.at(static_cast<std::size_t>(id));
    if (shown == text)
        return;
    shown = text;
    erase_live_locked();
    draw_live_locked();
    std::fflush(stderr);
}

void StderrLines::erase_live_locked() {
    // Up to the first live line, and everything from there on cleared.
    if (m_drawn > 0)
        std::fprintf(stderr, "\x1b[%dA\r\x1b[J", m_drawn);
    m_drawn = 0;
}

void StderrLines::draw_live_locked() {
    for (const std::string& text : m_live) {
        if (text.empty())
            continue;
        // A line that wrapped would leave the cursor below where the next redraw starts.
        const std::string fitted = m_columns > 1 && text.size() >= m_columns ? text.substr(0, m_columns - 1) : text;
        std::fprintf(stderr, "%s\n", fitted.c_str());
        ++m_drawn;
    }
}

StderrUploadView::StderrUploadView(StderrLines& out, std::string port, bool prefixed, std::size_t day_count)
    : m_out(out), m_port(std::move(port)), m_prefix(prefixed ? m_port + ": " : std::string()), m_day_count(day_count),
      m_live(out.add_live_line()) {}

void StderrUploadView::show_message(const std::string& text, const std::string&, Icon) {
    if (is_connection_time_out(text)) {
        // Before a session the end of the wait says it; during one, once is enough.
        std::lock_guard lock(m_mutex);
        if (!m_session_started || m_time_out_told)
            return;
        m_time_out_told = true;
    }
    const std::string said = terminal_text(text);
    if (said.empty())
        return;
    // A message may run over several lines (a port error's device and cause): each carries the
    // port, so that the lines of ports side by side stay apart.
    std::string lines = m_prefix + said;
    if (!m_prefix.empty())
        for (auto at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1 + m_prefix.size()))
            lines.insert(at + 1, m_prefix);
    m_out.line(lines);
}

void StderrUploadView::set_status_text(const std::string& text) {
    // The window's prompt for the next session is nothing to a command that ends here.
    if (is_day_box_prompt(text))
        return;
    std::lock_guard lock(m_mutex);
    if (text == m_status)
        return;
    m_status = text;
    for (const Weekday& day : kWeekdays)
        if (UploadSession::status_text(day) == text) {
            m_day = std::string(day.name);
            ++m_day_number;
            m_percent = 0;
        }
    if (m_out.style() == StderrStyle::Live)
        show_live_locked();
    else
        m_out.line(m_prefix + text);
}

void StderrUploadView::set_progress(int lower, int upper, int pos) {
    std::lock_guard lock(m_mutex);
    m_percent = upper != lower ? static_cast<int>(std::lround(100.0 * pos / (upper - lower))) : 0;
}

void StderrUploadView::set_progress_text(const std::string& text) {
    if (text.empty())
        return;
    if (m_out.style() == StderrStyle::Trace) {
        m_out.line(m_prefix + text);
    } else if (m_out.style() == StderrStyle::Live) {
        std::lock_guard lock(m_mutex);
        show_live_locked();
    }
}

void StderrUploadView::waiting(double seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "waiting for the controller's ready reply (at most %g seconds)", seconds);
    std::lock_guard lock(m_mutex);
    m_waiting = text;
    show_live_locked();
}

void StderrUploadView::session_started() {
    std::lock_guard lock(m_mutex);
    m_session_started = true;
    m_waiting.clear();
    show_live_locked();
}

void StderrUploadView::ended(const std::string& text) {
    m_out.set_live_line(m_live, text.empty() ? text : m_port + ": " + text);
}

std::string StderrUploadView::stopped_text() const {
    std::lock_guard lock(m_mutex);
    return m_day.empty() ? std::string() : "stopped while sending " + day_text_locked();
}

std::string StderrUploadView::day_text_locked() const {
    return m_day + " (day " + std::to_string(m_day_number) + " of " + std::to_string(m_day_count) + ")";
}

void StderrUploadView::show_live_locked() {
    std::string text = m_waiting;
    if (!m_day.empty())
        text = "sending " + day_text_locked() + " " + std::to_string(m_percent) + "%";
    else if (text.empty())
        text = "starting the upload";
    m_out.set_live_line(m_live, m_port + ": " + text);
}

// ---- one port ----

namespace {
// Runs the hand-offs queued for the interface thread, waiting for one when there are none.
void serve_interface_thread() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
} // namespace

PortUpload::PortUpload(const CliContext& ctx, StderrLines& out, std::string port, bool prefixed,
                       std::optional<std::vector<std::string>> days, std::unique_ptr<ScheduleDatabase> db)
    : m_out(out), m_port(std::move(port)), m_days(std::move(days)), m_db(std::move(db)),
      m_view(out, m_port, prefixed, m_days ? m_days->size() : 0),
      m_station(ctx.settings, ctx.pacer, m_flags, *m_db, m_view, m_view, m_port,
                m_days ? upload_record_path(ctx.program_dir) : std::string()) {}

PortUpload::~PortUpload() {
    // Only an exception leaves a worker running here; it never waits for this thread.
    m_station.session().wait_for_worker([] { QCoreApplication::processEvents(); });
}

void PortUpload::send_from(UploadSession::DaySource source, std::map<std::uint8_t, DayOrigin> origins) {
    m_station.session().set_day_source(std::move(source));
    if (UploadRecorder* recorder = m_station.recorder())
        recorder->set_day_origins(std::move(origins));
}

void PortUpload::record_programme(const std::string& programme) {
    if (UploadRecorder* recorder = m_station.recorder())
        recorder->set_day_origins({}, DayOrigin{programme, {}});
}

void PortUpload::open(double wait_seconds) {
    m_wait_seconds = wait_seconds;
    m_view.waiting(wait_seconds);
    m_station.start();
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::llround(wait_seconds * 1000));
}

bool PortUpload::advance() {
    if (m_state == State::Waiting) {
        if (!m_flags.busy.load()) {
            if (m_days)
                start_session();
            else
                end(State::Ready);
        } else if (!m_station.link().reader_running()) {
            // The reader ends before a stop only when the port could not be opened or set up; it
            // has shown its message by then, and nothing polls any more.
            m_out.line("vestomark-cli: cannot " + std::string(m_days ? "upload on " : "open ") + port_and_device());
            end(State::OpenFailed);
        } else if (std::chrono::steady_clock::now() >= m_deadline) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", m_wait_seconds);
            m_out.line("vestomark-cli: the controller on " + m_port + " did not become ready within " + seconds +
                       " seconds");
            end(State::NotReady);
        }
    } else if (m_state == State::Uploading && !m_station.session().worker_running()) {
        end(State::Done);
    }
    return m_state != State::Waiting && m_state != State::Uploading;
}

void PortUpload::start_session() {
    m_state = State::Uploading;
    m_view.session_started();
    m_station.session().start_upload(*m_days);
}

void PortUpload::end(State state) {
    m_station.session().wait_for_worker();
    m_station.close();
    m_state = state;
    m_view.ended(live_ending());
}

std::string PortUpload::live_ending() const {
    switch (m_state) {
    case State::Ready:
        return {}; // standard output says it
    case State::Done:
        if (exit_code() == kExitDone) {
            const std::size_t n = m_days->size();
            return std::to_string(n) + (n == 1 ? " day" : " days") + " sent";
        }
        if (const std::string stopped = m_view.stopped_text(); !stopped.empty())
            return stopped;
        break;
    case State::NotReady:
    case State::OpenFailed:
    case State::Waiting:
    case State::Uploading:
        break;
    }
    return outcome();
}

std::string PortUpload::port_and_device() const {
    const PortAddress& port = m_station.port();
    return port.alias ? m_port + " (" + port.address + ")" : m_port;
}

std::string PortUpload::outcome() const {
    switch (m_state) {
    case State::Ready:
        return "ready";
    case State::NotReady:
        return "not ready";
    case State::OpenFailed:
        return "cannot be opened";
    case State::Done:
        // The session's own ending, not whatever message came last (a closing idle command that
        // could not be sent says so on standard error, but it is not the outcome).
        return outcome_line_text(m_station.session().outcome());
    case State::Waiting:
    case State::Uploading:
        break;
    }
    return {};
}

int PortUpload::exit_code() const {
    switch (m_state) {
    case State::Ready:
        return kExitDone;
    case State::NotReady:
        return kExitNotReady;
    case State::Done:
        return m_station.session().outcome() == UploadOutcome::Completed ? kExitDone : kExitFailed;
    case State::OpenFailed:
    case State::Waiting:
    case State::Uploading:
        break;
    }
    return kExitFailed;
}

void serve_ports(const std::vector<std::unique_ptr<PortUpload>>& ports, double wait_seconds) {
    // Wakes the interface thread regularly, also when no reader has anything to hand over.
    QTimer tick;
    tick.start(20);
    for (const auto& port : ports)
        port->open(wait_seconds);
    for (;;) {
        serve_interface_thread();
        bool all_ended = true;
        for (const auto& port : ports)
            all_ended = port->advance() && all_ended;
        if (all_ended)
            return;
    }
}

int worst_exit_code(const std::vector<int>& codes) {
    for (const int worst : {kExitFailed, kExitLineHeld, kExitNotReady})
        if (std::find(codes.begin(), codes.end(), worst) != codes.end())
            return worst;
    return kExitDone;
}
