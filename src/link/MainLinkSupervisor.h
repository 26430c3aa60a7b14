#pragma once
// The main window's side of the main link: the port list and its confirmed choice, the poll
// handler that watches the controller's replies and decides whether UPLOAD is enabled, and the
// link steps of port change, DISCONNECT, quit and UPLOAD. Widget-free: the window forwards its
// events here and shows what the callbacks report.
// Threading: every member function on the interface thread (the one that constructed it).

#include "link/ControllerStatus.h"
#include "link/ControllerWatch.h"
#include "link/PortDiscovery.h"
#include "link/SerialLink.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One entry of the port list: the name the link opens it by ("COM2" or a device path) and the
// text the list shows ("COM2", or the description of a discovered device).
struct PortEntry {
    std::string name;
    std::string text;
    std::string device; // the device path behind the name

    bool operator==(const PortEntry&) const = default;
};

class MainLinkSupervisor {
public:
    // After the upload dialog the first unanswered cycle already counts as a time-out.
    static constexpr int kMissCounterAfterUpload = 3001;

    // `discovery` finds the devices the port list offers beyond COM1..COM5 (the system's unless
    // given). The link starts on the settings' start port.
    MainLinkSupervisor(const AppSettings& settings, MessageService& messages, Pacer& pacer,
                       std::shared_ptr<const PortDiscovery> discovery = {});
    ~MainLinkSupervisor();
    MainLinkSupervisor(const MainLinkSupervisor&) = delete;
    MainLinkSupervisor& operator=(const MainLinkSupervisor&) = delete;

    // "COM1".."COM5", the first entries of the port list in order.
    static const std::vector<std::string>& port_names();
    // The port list: COM1..COM5, then the discovered devices no COM name maps (by description),
    // then the current port when it is none of those (a path from the settings, or a device that
    // has gone), shown by its path.
    const std::vector<PortEntry>& port_entries() const { return m_entries; }
    // Looks for devices again (the list is about to be shown); true when the entries changed.
    bool refresh_port_entries();

    // Called with the new state whenever UPLOAD is to be enabled or disabled (and once by
    // fill_port_list()).
    void set_upload_enabled_handler(std::function<void(bool)> handler) {
        m_upload_enabled_changed = std::move(handler);
    }

    // Start-up: start the main link's reader on the current port name.
    void start();
    // Start-up, after start(): the list shows port_entries() with current_index() selected (the
    // start port, "COM1" unless the settings name another); UPLOAD is reported disabled.
    void fill_port_list();

    // The list's selection changed to entry `index`: asks "Are you sure you want to open the
    // serias port:..." and moves the link to that port, or goes back to the confirmed port.
    // Returns the index the list must show afterwards.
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
    void set_miss_counter(int value) { m_miss_counter.store(value); }
    void disable_upload() { set_upload_enabled(false, true); }
    // Stops the link and closes its port for good (also done by the destructor).
    void shutdown();

    // The main link's poll handler (one read cycle's data), run by the link on this thread.
    void on_main_poll();

    // Whether the controller answers on which port and device, since when, or how long it has
    // been silent, as of now (ControllerStatus).
    std::string status_text();
    // The clock of status_text(); tests set their own.
    void set_clock(std::function<ControllerStatus::Clock::time_point()> now) { m_now = std::move(now); }

    bool upload_enabled() const { return m_upload_enabled; }
    int miss_counter() const { return m_miss_counter.load(); }
    const std::string& current_port_name() const { return m_current_port; }
    const std::string& confirmed_port_name() const { return m_confirmed_port; }
    int current_index() const { return index_of(m_current_port); }
    SerialLink& link() { return m_link; }

private:
    int index_of(const std::string& port_name) const;
    // An entry shown by its name: a COM name, or a device path kept in the list.
    PortEntry named_entry(const std::string& name) const;
    void set_upload_enabled(bool enabled, bool always_report = false);
    void send_idle_twice();
    void restart_link();

    MessageService& m_messages;
    const AppSettings m_settings;
    std::shared_ptr<const PortDiscovery> m_discovery;
    SerialLink m_link;
    std::vector<PortEntry> m_entries;
    ControllerStatus m_status;
    std::function<ControllerStatus::Clock::time_point()> m_now = [] { return ControllerStatus::Clock::now(); };
    std::function<void(bool)> m_upload_enabled_changed;
    bool m_upload_enabled = false;
    std::atomic<int> m_miss_counter{0};
    ControllerWatch m_watch{m_miss_counter};
    std::string m_current_port;
    std::string m_confirmed_port;
};
