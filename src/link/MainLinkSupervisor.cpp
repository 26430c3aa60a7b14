#include "link/MainLinkSupervisor.h"

#include "protocol/DeviceCommands.h"

#include <algorithm>

namespace {
std::string port_question(const std::string& port_name) {
    return "Are you sure you want to open the serias port:\"" + port_name + "\"?";
}
} // namespace

MainLinkSupervisor::MainLinkSupervisor(const AppSettings& settings, MessageService& messages, Pacer& pacer)
    : m_messages(messages), m_link(settings, messages, pacer, LinkTexts::main_link()) {
    m_link.set_poll_handler([this] { on_main_poll(); });
}

const std::vector<std::string>& MainLinkSupervisor::port_names() {
    static const std::vector<std::string> names{"COM1", "COM2", "COM3", "COM4", "COM5"};
    return names;
}

int MainLinkSupervisor::index_of(const std::string& port_name) {
    const auto& names = port_names();
    const auto it = std::find(names.begin(), names.end(), port_name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

void MainLinkSupervisor::set_upload_enabled(bool enabled, bool always_report) {
    const bool changed = enabled != m_upload_enabled;
    m_upload_enabled = enabled;
    if ((changed || always_report) && m_upload_enabled_changed)
        m_upload_enabled_changed(enabled);
}

void MainLinkSupervisor::restart_link() {
    m_link.set_port_name(m_current_port);
    m_link.restart();
}

void MainLinkSupervisor::start() {
    restart_link();
}

void MainLinkSupervisor::fill_port_list() {
    set_upload_enabled(false, true);
    m_current_port = port_names().front();
}

void MainLinkSupervisor::send_idle_twice() {
    const Bytes frame = idle_frame();
    m_link.write_frame(frame);
    m_link.write_frame(frame);
}

void MainLinkSupervisor::on_main_poll() {
    if (m_link.first_byte() == kReadyByte) {
        m_miss_counter = 0;
        set_upload_enabled(true);
        m_link.set_slow_poll(false);
        return;
    }
    ++m_miss_counter;
    send_idle_twice();
    m_link.set_slow_poll(true);
    if (m_miss_counter > kMissesBeforeTimeout) {
        set_upload_enabled(false);
        send_idle_twice();
        m_link.set_slow_poll(true);
    }
}

int MainLinkSupervisor::on_port_selected(int index) {
    const auto& names = port_names();
    if (index < 0 || index >= static_cast<int>(names.size()))
        return current_index();
    m_current_port = names[static_cast<std::size_t>(index)];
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
    m_miss_counter = kMissCounterAfterUpload;
    m_link.close_port();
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
    shutdown();
}

void MainLinkSupervisor::shutdown() {
    m_link.close_port();
}
