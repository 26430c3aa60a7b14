/*
 * Keeps one serial link on the chosen port and turns its polls into the upload state and the
 * status text. The constructor hooks on_main_poll() to the link; each poll asks the watch for a
 * verdict, which sets the status, the upload state and the poll rate. Port change, refused quit
 * and upload each request a stop first and end in restart_link(). m_current_port is the port in
 * use or being asked about and m_confirmed_port the last one accepted, so a refusal copies the
 * second back over the first.
 */
#include "link/MainLinkSupervisor.h"

#include "protocol/DeviceCommands.h"

#include <algorithm>

namespace {
std::string port_question(const std::string& port_name) {
    return "Are you sure you want to open the serias port:\"" + port_name + "\"?";
}
} // namespace

MainLinkSupervisor::MainLinkSupervisor(const AppSettings& settings, MessageService& messages, Pacer& pacer,
                                       std::shared_ptr<const PortDiscovery> discovery)
    : m_messages(messages), m_settings(settings),
      m_discovery(discovery ? std::move(discovery) : std::make_shared<PortDiscovery>()),
      m_link(settings, messages, pacer, LinkTexts::main_link()), m_current_port(settings.start_port()),
      m_confirmed_port(settings.start_port()) {
    m_link.set_port_discovery(m_discovery);
    m_link.set_poll_handler([this] { on_main_poll(); });
    // Only the COM names are listed at first. A start port given as a path joins at the first
    // refresh_port_entries(); until then current_index() gives -1 for it.
    for (const auto& name : port_names())
        m_entries.push_back(named_entry(name));
}

PortEntry MainLinkSupervisor::named_entry(const std::string& name) const {
    return {name, name, m_settings.device_for_port(name)};
}

const std::vector<std::string>& MainLinkSupervisor::port_names() {
    return com_port_names();
}

int MainLinkSupervisor::index_of(const std::string& port_name) const {
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const PortEntry& e) { return e.name == port_name; });
    return it == m_entries.end() ? -1 : static_cast<int>(it - m_entries.begin());
}

bool MainLinkSupervisor::refresh_port_entries() {
    std::vector<PortEntry> entries;
    for (const auto& name : port_names())
        entries.push_back(named_entry(name));
    for (const DiscoveredPort& d : m_discovery->discover(m_settings))
        if (d.mapped_by.empty())
            entries.push_back({d.port_name(), d.description, d.path});
    // The port the link is on stays choosable (and shown) even when it is no longer found.
    for (const std::string* port : {&m_confirmed_port, &m_current_port}) {
        // The check also sees what this loop has just added, so when both members name the same
        // vanished device it is listed once.
        const bool listed =
            std::any_of(entries.begin(), entries.end(), [&](const PortEntry& e) { return e.name == *port; });
        if (!listed && !port->empty())
            entries.push_back(named_entry(*port));
    }
    // Order and texts count too: a device whose description alone differs makes the list changed.
    if (entries == m_entries)
        return false;
    m_entries = std::move(entries);
    return true;
}

std::string MainLinkSupervisor::status_text() {
    // A failed set-up enters the status here, when the text is asked for, because on_main_poll()
    // does not look at it.
    if (m_link.setup_failed())
        m_status.port_failed();
    return m_status.text(m_now());
}

void MainLinkSupervisor::set_upload_enabled(bool enabled, bool always_report) {
    // Compared before the member is overwritten. The handler hears of changes only, unless
    // always_report is set, so repeated Ready polls do not call it again.
    const bool changed = enabled != m_upload_enabled;
    m_upload_enabled = enabled;
    if ((changed || always_report) && m_upload_enabled_changed)
        m_upload_enabled_changed(enabled);
}

void MainLinkSupervisor::restart_link() {
    m_link.set_port_name(m_current_port);
    m_status.watch(m_current_port, m_link.device_for(m_current_port), m_now());
    m_link.restart();
}

void MainLinkSupervisor::start() {
    restart_link();
}

void MainLinkSupervisor::fill_port_list() {
    set_upload_enabled(false, true);
    refresh_port_entries();
}

void MainLinkSupervisor::send_idle_twice() {
    const Bytes frame = idle_frame();
    m_link.write_frame(frame);
    m_link.write_frame(frame);
}

void MainLinkSupervisor::on_main_poll() {
    const ControllerWatch::Verdict verdict = m_watch.judge(m_link.line_lost(), m_link.first_byte());
    switch (verdict) {
    case ControllerWatch::Verdict::LineLost:
        // The device went away at a write: polling it would only fail again, once a second.
        m_status.line_lost(m_link.lost_error());
        set_upload_enabled(false);
        m_link.set_slow_poll(true);
        return;
    case ControllerWatch::Verdict::Ready:
        m_status.answered(m_now());
        set_upload_enabled(true);
        m_link.set_slow_poll(false);
        return;
    case ControllerWatch::Verdict::Missed:
    case ControllerWatch::Verdict::TimedOut:
        break;
    }
    // A miss and a time-out share this pair of idle frames; a time-out sends a second pair below,
    // four frames in one poll.
    send_idle_twice();
    m_link.set_slow_poll(true);
    if (verdict == ControllerWatch::Verdict::TimedOut) {
        m_status.timed_out();
        set_upload_enabled(false);
        send_idle_twice();
        m_link.set_slow_poll(true);
    }
}

int MainLinkSupervisor::on_port_selected(int index) {
    // An index outside the list, such as -1 for no selection, leaves the link and both port
    // members as they are.
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return current_index();
    // The link itself learns the new name only in restart_link(), so the disconnect frame below
    // still goes to the port being left.
    m_current_port = m_entries[static_cast<std::size_t>(index)].name;
    m_link.request_stop();
    if (m_messages.ask(port_question(m_current_port), kConfirmCaption, MessageService::Icon::Question)) {
        // Still on the previous port; when that port is not open the write simply fails.
        m_link.write_frame(disconnect_frame());
        if (!m_link.open_failed()) {
            m_link.close_port();
            set_upload_enabled(false);
        }
        restart_link();
        m_confirmed_port = m_current_port;
    } else {
        // The link was told to stop before the question, so it must be restarted even though the
        // port stays the same.
        m_current_port = m_confirmed_port;
        m_link.close_port();
        set_upload_enabled(false);
        restart_link();
    }
    return current_index();
}

void MainLinkSupervisor::disconnect() {
    m_link.write_frame(disconnect_frame());
}

void MainLinkSupervisor::before_quit_question() {
    m_link.request_stop();
}

void MainLinkSupervisor::after_quit_answer(bool ok) {
    if (ok) {
        m_link.write_frame(disconnect_frame());
        return;
    }
    m_link.close_port();
    set_upload_enabled(false);
    restart_link();
}

void MainLinkSupervisor::run_upload(const std::function<void(const std::string&)>& run_dialog) {
    m_link.request_stop();
    set_upload_enabled(false);
    // Stored before the restart, so the first poll afterwards is judged from 3001 and not from the
    // count before the dialog.
    m_miss_counter.store(kMissCounterAfterUpload);
    m_link.close_port();
    // Whatever the dialog throws, the link is restarted before the exception goes on to the
    // caller.
    try {
        if (run_dialog)
            run_dialog(m_current_port);
    } catch (...) {
        restart_link();
        throw;
    }
    restart_link();
}

MainLinkSupervisor::~MainLinkSupervisor() {
    // The poll handler captures this and uses m_status and m_watch, which are destroyed before
    // m_link; the port is therefore closed here, while all members still exist.
    shutdown();
}

void MainLinkSupervisor::shutdown() {
    m_link.close_port();
}
