#pragma once
// The main window's side of the main link: the port list and its confirmed choice, the poll
// handler that watches the controller's replies and decides whether UPLOAD is enabled, and the
// link steps of port change, DISCONNECT, quit and UPLOAD. Widget-free: the window forwards its
// events here and shows what the callbacks report.
// Threading: every member function on the interface thread (the one that constructed it).

#include "link/SerialLink.h"

#include <functional>
#include <string>
#include <vector>

class MainLinkSupervisor {
public:
    static constexpr int kMissesBeforeTimeout = 3;
    // After the upload dialog the first unanswered cycle already counts as a time-out.
    static constexpr int kMissCounterAfterUpload = 3001;

    MainLinkSupervisor(const AppSettings& settings, MessageService& messages, Pacer& pacer);
    ~MainLinkSupervisor();
    MainLinkSupervisor(const MainLinkSupervisor&) = delete;
    MainLinkSupervisor& operator=(const MainLinkSupervisor&) = delete;

    // "COM1".."COM5", the entries of the port list in order.
    static const std::vector<std::string>& port_names();

    // Called with the new state whenever UPLOAD is to be enabled or disabled (and once by
    // fill_port_list()).
    void set_upload_enabled_handler(std::function<void(bool)> handler) {
        m_upload_enabled_changed = std::move(handler);
    }

    // Start-up: start the main link's reader on the current port name.
    void start();
    // Start-up, after start(): the list shows port_names() with current_index() selected
    // ("COM1"); UPLOAD is reported disabled.
    void fill_port_list();

    // The list's selection changed to `index`: asks "Are you sure you want to open the serias
    // port:..." and moves the link to that port, or goes back to the confirmed port. Returns the
    // index the list must show afterwards.
    int on_port_selected(int index);
    // DISCONNECT: the disconnect command once on the main link; polling goes on.
    void disconnect();
    // Quit path: before_quit_question() before asking, after_quit_answer() with the answer.
    // OK sends the disconnect command (the window then ends; the destructor closes the port);
    // Cancel closes the port, disables UPLOAD and restarts the link.
    void before_quit_question();
    void after_quit_answer(bool ok);
    // UPLOAD: stops the link, frees the port, runs `run_dialog` with the current port name while
    // the port is free, then restarts the link (also when run_dialog throws).
    void run_upload(const std::function<void(const std::string& port_name)>& run_dialog);
    // The window's own steps of UPLOAD and a refused quit: the counter after the upload dialog,
    // and UPLOAD disabled until the next ready reply (reported even when it already was).
    void set_miss_counter(int value) { m_miss_counter = value; }
    void disable_upload() { set_upload_enabled(false, true); }
    // Stops the link and closes its port for good (also done by the destructor).
    void shutdown();

    // The main link's poll handler (one read cycle's data), run by the link on this thread.
    void on_main_poll();

    bool upload_enabled() const { return m_upload_enabled; }
    int miss_counter() const { return m_miss_counter; }
    const std::string& current_port_name() const { return m_current_port; }
    const std::string& confirmed_port_name() const { return m_confirmed_port; }
    int current_index() const { return index_of(m_current_port); }
    SerialLink& link() { return m_link; }

private:
    static int index_of(const std::string& port_name);
    void set_upload_enabled(bool enabled, bool always_report = false);
    void send_idle_twice();
    void restart_link();

    MessageService& m_messages;
    SerialLink m_link;
    std::function<void(bool)> m_upload_enabled_changed;
    bool m_upload_enabled = false;
    int m_miss_counter = 0;
    std::string m_current_port = "COM1";
    std::string m_confirmed_port = "COM1";
};
