#include "PortUpload.h"

#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

// ---- standard error ----

StderrLines::StderrLines() : m_tty(::isatty(STDERR_FILENO) == 1) {}

void StderrLines::line(const std::string& text) {
    std::lock_guard lock(m_mutex);
    end_progress_line_locked();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void StderrLines::progress(const std::string& text) {
    std::lock_guard lock(m_mutex);
    // On a terminal one line is rewritten (padded over a longer one before it, when the ports'
    // prefixes differ in length); in a log each step stands on its own line.
    if (m_tty) {
        const std::size_t pad = m_open_line && m_open_width > text.size() ? m_open_width - text.size() : 0;
        std::fprintf(stderr, "\r%s%s", text.c_str(), std::string(pad, ' ').c_str());
        m_open_line = true;
        m_open_width = std::max(m_open_width, text.size());
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void StderrLines::end_progress_line() {
    std::lock_guard lock(m_mutex);
    end_progress_line_locked();
}

void StderrLines::end_progress_line_locked() {
    if (m_open_line)
        std::fputc('\n', stderr);
    m_open_line = false;
    m_open_width = 0;
}

void StderrUploadView::show_message(const std::string& text, const std::string&, Icon) {
    // A message may run over several lines (a port error's device and cause): each carries the
    // port, so that the lines of ports side by side stay apart.
    std::string lines = m_prefix + text;
    if (!m_prefix.empty())
        for (auto at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1 + m_prefix.size()))
            lines.insert(at + 1, m_prefix);
    m_out.line(lines);
}

void StderrUploadView::set_status_text(const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        if (text == m_status)
            return;
        m_status = text;
    }
    m_out.line(m_prefix + text);
}

void StderrUploadView::set_progress_text(const std::string& text) {
    if (!text.empty())
        m_out.progress(m_prefix + text);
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
    : m_ctx(ctx), m_out(out), m_port(std::move(port)), m_days(std::move(days)), m_db(std::move(db)),
      m_view(out, prefixed ? m_port + ": " : std::string()),
      m_link(ctx.settings, m_view, ctx.pacer, LinkTexts::upload_link()), m_line(m_link),
      m_session(m_flags, m_line, *m_db, m_view) {
    m_link.set_port_name(m_port);
    m_link.set_poll_handler([this] { m_session.on_upload_poll(); });
    if (m_days) {
        m_recorder.emplace(upload_record_path(ctx.program_dir), m_port, ctx.settings.device_for_port(m_port), m_view);
        m_session.set_recorder(&*m_recorder);
    }
}

PortUpload::~PortUpload() {
    // Only an exception leaves a worker running here; it never waits for this thread.
    m_session.wait_for_worker([] { QCoreApplication::processEvents(); });
    // Stops the reader before the session it hands its cycles to goes.
    m_link.close_port();
}

void PortUpload::open(double wait_seconds) {
    m_wait_seconds = wait_seconds;
    m_link.restart();
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::llround(wait_seconds * 1000));
}

bool PortUpload::advance() {
    if (m_state == State::Waiting) {
        if (!m_flags.busy.load()) {
            if (m_days)
                start_session();
            else
                end(State::Ready);
        } else if (!m_link.reader_running()) {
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
    } else if (m_state == State::Uploading && !m_session.worker_running()) {
        end(State::Done);
    }
    return m_state != State::Waiting && m_state != State::Uploading;
}

void PortUpload::start_session() {
    m_state = State::Uploading;
    m_session.start_upload(*m_days);
}

void PortUpload::end(State state) {
    m_session.wait_for_worker();
    m_link.close_port();
    m_out.end_progress_line();
    m_state = state;
}

std::string PortUpload::port_and_device() const {
    if (AppSettings::is_device_path(m_port))
        return m_port;
    return m_port + " (" + m_ctx.settings.device_for_port(m_port) + ")";
}

std::string PortUpload::outcome() const {
    switch (m_state) {
    case State::Ready:
        return "ready";
    case State::NotReady:
        return "not ready";
    case State::OpenFailed:
        return "cannot be opened";
    case State::Done: {
        // The session's own ending, not whatever message came last (a closing idle command that
        // could not be sent says so on standard error, but it is not the outcome).
        const std::string text = m_session.outcome();
        return text.empty() ? UploadSession::kDownloadFailed : text;
    }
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
        return m_session.outcome() == UploadSession::kUploadCompleted ? kExitDone : kExitFailed;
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
    for (const int worst : {kExitFailed, kExitNotReady})
        if (std::find(codes.begin(), codes.end(), worst) != codes.end())
            return worst;
    return kExitDone;
}
