// upload: the upload dialog's session on a real port, unattended. The upload link's reader thread
// polls the controller and hands each read cycle to this (the interface) thread, which serves
// those hand-offs while it waits - first for a ready reply, then for the session's worker.

#include "CliText.h"
#include "Commands.h"
#include "link/SerialLink.h"
#include "link/UploadSession.h"
#include "schedule/DayModel.h"
#include "store/ScheduleDatabase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

// The upload dialog's face on standard error: status and progress lines and every message. The
// session's worker and the link monitor both call it, so each line is written whole.
class StderrUploadView : public UploadView {
public:
    explicit StderrUploadView(StderrMessages& messages) : m_messages(messages) {}

    void show_message(const std::string& text, const std::string& caption, Icon icon) override {
        end_progress_line();
        m_messages.show_message(text, caption, icon);
    }
    // The only question of a session is the monitor's "Upload Completed!"; its answer is unused,
    // and the outcome is printed from the session itself.
    bool ask(const std::string&, const std::string&, Icon) override { return true; }
    void set_status_text(const std::string& text) override {
        end_progress_line();
        std::lock_guard lock(m_mutex);
        if (text == m_status)
            return;
        m_status = text;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void set_progress(int, int, int) override {}
    void set_progress_text(const std::string& text) override {
        if (text.empty())
            return;
        std::lock_guard lock(m_mutex);
        // On a terminal one line is rewritten; in a log each step stands on its own line.
        if (m_tty) {
            std::fprintf(stderr, "\r%s", text.c_str());
            m_open_line = true;
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }
    void set_dialog_enabled(bool) override {}
    void set_start_enabled(bool) override {}

    void end_progress_line() {
        std::lock_guard lock(m_mutex);
        if (m_open_line)
            std::fputc('\n', stderr);
        m_open_line = false;
    }

private:
    StderrMessages& m_messages;
    mutable std::mutex m_mutex;
    const bool m_tty = ::isatty(STDERR_FILENO) == 1;
    bool m_open_line = false;
    std::string m_status;
};

std::string port_argument(const std::string& text) {
    if (AppSettings::is_port_name(text) && text.front() == '/')
        return text; // a device path names its device directly
    std::string name = text;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    if (name.size() != 4 || name.rfind("COM", 0) != 0 || name[3] < '1' || name[3] > '5')
        throw UsageError("--port " + quote(text) + " is not a port name (COM1 to COM5 or a device path)");
    return name;
}

double wait_argument(const std::optional<std::string>& text) {
    if (!text)
        return 10.0;
    char* end = nullptr;
    const double v = std::strtod(text->c_str(), &end);
    if (text->empty() || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 3600)
        throw UsageError("--wait " + quote(*text) + " is not a number of seconds (more than 0, at most 3600)");
    return v;
}

// Stops the link's reader and closes its port on every way out, before the session goes.
class LinkCloser {
public:
    explicit LinkCloser(SerialLink& link) : m_link(link) {}
    ~LinkCloser() { m_link.close_port(); }
    LinkCloser(const LinkCloser&) = delete;
    LinkCloser& operator=(const LinkCloser&) = delete;

private:
    SerialLink& m_link;
};

} // namespace

int run_upload(const CliContext& ctx, const ParsedArgs& args) {
    const auto port = args.value("--port");
    if (!port)
        throw UsageError("upload needs --port COMn");
    const std::string port_name = port_argument(*port);
    const double wait_seconds = wait_argument(args.value("--wait"));
    const std::vector<std::uint8_t> days = days_argument(args, 0);
    std::vector<std::string> day_names;
    for (const std::uint8_t d : days)
        day_names.emplace_back(find_weekday(d)->name);

    auto db = open_schedule(ctx);
    StderrUploadView view(ctx.messages);
    // This process's one upload: its own flags, not ready until the controller answers.
    UploadFlags flags;
    SerialLink link(ctx.settings, view, ctx.pacer, LinkTexts::upload_link());
    SerialUploadLine line(link);
    UploadSession session(flags, line, *db, view);
    link.set_port_name(port_name);
    link.set_poll_handler([&session] { session.on_upload_poll(); });

    // Wakes the waits below regularly, also when the reader has nothing to hand over.
    QTimer tick;
    tick.start(20);
    const auto serve = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); };

    LinkCloser closer(link);
    link.restart();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::llround(wait_seconds * 1000));
    while (flags.busy.load() && std::chrono::steady_clock::now() < deadline) {
        serve();
        // The reader ends before a stop only when the port could not be opened or set up; it has
        // shown its message by then, and nothing polls any more.
        if (!link.reader_running())
            throw CommandFailed("cannot upload on " + port_name + " (" + ctx.settings.device_for_port(port_name) + ")");
    }
    if (flags.busy.load()) {
        view.end_progress_line();
        std::fprintf(stderr, "vestomark-cli: the controller on %s did not become ready within %g seconds\n",
                     port_name.c_str(), wait_seconds);
        return kExitNotReady;
    }

    session.start_upload(day_names);
    session.wait_for_worker(serve);
    view.end_progress_line();
    // The session's own ending, not whatever message came last (a closing idle command that could
    // not be sent says so on standard error, but it is not the outcome).
    const std::string outcome = session.outcome();
    std::printf("%s\n", outcome.empty() ? UploadSession::kDownloadFailed : outcome.c_str());
    return outcome == UploadSession::kUploadCompleted ? kExitDone : kExitFailed;
}
