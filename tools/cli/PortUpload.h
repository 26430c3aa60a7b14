#pragma once
// One port's upload for the command line: the upload dialog's session on a real port, unattended,
// with its own upload flags, upload station, database connection and view. A session on a port starts
// (start_session) and ends (end) here and nowhere else. The link's reader thread polls the
// controller and hands each read cycle to the interface thread; a command drives one or several
// ports from that thread, serving the hand-offs of all their links (serve_ports) and moving each
// port on (advance) in between.
// Threading: the interface thread; the session's worker and the link's reader run on their own.

#include "Commands.h"
#include "link/UploadStation.h"
#include "store/ScheduleDatabase.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// How an upload's status reaches standard error.
enum class StderrStyle {
    Live,  // a terminal: one line a port, rewritten in place, with the messages above them
    Log,   // not a terminal: the day each port starts and every message, one line each
    Trace, // --verbose: every status line, progress step and message, one line each
};

// Standard error as the ports of one command share it: whole lines and, in the live style, the
// ports' own lines below them, redrawn whenever one changes. Any thread.
class StderrLines {
public:
    explicit StderrLines(bool verbose = false);
    StderrStyle style() const { return m_style; }
    // A whole line (or several); in the live style above the ports' lines.
    void line(const std::string& text);
    // A port's own line for the live style, shown once it has a text, in the order added.
    int add_live_line();
    // Empty text hides the line.
    void set_live_line(int id, const std::string& text);

private:
    void erase_live_locked();
    void draw_live_locked();

    std::mutex m_mutex;
    const StderrStyle m_style;
    std::size_t m_columns = 0; // of the terminal; 0 when unknown
    std::vector<std::string> m_live;
    int m_drawn = 0; // live lines on the terminal now, just above the cursor
};

// The upload dialog's face on standard error: in the log and trace styles the status and progress
// lines and every message, each line after the port's prefix ("COM2: "; empty for a lone port); in
// the live style the port's line says what it does, and the messages stand above. Every message is
// said in the terminal's words (see terminal_text). The session's worker and the link monitor
// call it; the port drives its line from the interface thread.
class StderrUploadView : public UploadView {
public:
    StderrUploadView(StderrLines& out, std::string port, bool prefixed, std::size_t day_count);

    void show_message(const std::string& text, const std::string& caption, Icon icon) override;
    // The only question of a session is the monitor's "Upload Completed!"; its answer is unused,
    // and the outcome is printed from the session itself.
    bool ask(const std::string&, const std::string&, Icon) override { return true; }
    void set_status_text(const std::string& text) override;
    void set_progress(int lower, int upper, int pos) override;
    void set_progress_text(const std::string& text) override;
    void set_dialog_enabled(bool) override {}
    void set_start_enabled(bool) override {}

    void waiting(double seconds);
    void session_started();
    // The port's last live line ("COM1: 7 days sent"); empty hides it.
    void ended(const std::string& text);
    // "stopped while sending WEDNESDAY (day 3 of 7)", or empty when no day was begun.
    std::string stopped_text() const;

private:
    void show_live_locked();
    std::string day_text_locked() const;

    StderrLines& m_out;
    const std::string m_port;
    const std::string m_prefix;
    const std::size_t m_day_count;
    const int m_live;
    mutable std::mutex m_mutex;
    std::string m_status;
    std::string m_day; // the day being sent
    std::size_t m_day_number = 0;
    int m_percent = 0;
    std::string m_waiting; // the live line before the session
    bool m_session_started = false;
    bool m_time_out_told = false;
};

class PortUpload {
public:
    enum class State {
        Waiting,    // polling, no ready reply yet
        Uploading,  // the session's worker runs
        Ready,      // ended: the controller answered (a probe, which sends nothing)
        NotReady,   // ended: no ready reply within the wait
        OpenFailed, // ended: the port could not be opened or set up
        Done,       // ended: the session ran; outcome() says how
    };

    // port: "COM1".."COM5", a device path or a network port. days: the day names to send once the controller is
    // ready; nullopt for a probe, which ends at the ready reply. db: this port's own connection
    // (for a probe one never connected: it reads nothing). The context must outlive the port.
    PortUpload(const CliContext& ctx, StderrLines& out, std::string port, bool prefixed,
               std::optional<std::vector<std::string>> days, std::unique_ptr<ScheduleDatabase> db);
    // Waits for a worker still running, then stops the reader and closes the port.
    ~PortUpload();
    PortUpload(const PortUpload&) = delete;
    PortUpload& operator=(const PortUpload&) = delete;

    // The days go out from the source rather than from the port's connection, and are recorded
    // with those origins (a due upload: each day from its own programme). Before open().
    void send_from(UploadSession::DaySource source, std::map<std::uint8_t, DayOrigin> origins);
    // Every day goes out from the port's connection and is recorded as the programme's. Before open().
    void record_programme(const std::string& programme);
    // Opens the port and starts polling the controller; it has wait_seconds to give a ready reply.
    void open(double wait_seconds);
    // Moves the port on once the interface thread has served its links: a ready controller gets
    // the session (a probe ends there), a finished worker ends it, and the port ends when its
    // reader could not open it or the wait is over. True once it has ended.
    bool advance();

    State state() const { return m_state; }
    const std::string& port() const { return m_port; }
    // "COM1 (/dev/ttyS0)", or the address alone for a port given by its path or URL.
    std::string port_and_device() const;
    // How the port ended as its outcome line tells it: the session's own ending ("Upload
    // Completed!", the failure text), or what kept it from a session.
    std::string outcome() const;
    // kExitDone, kExitFailed or kExitNotReady, by how the port ended.
    int exit_code() const;

private:
    void start_session();
    void end(State state);
    // The port's live line once it has ended.
    std::string live_ending() const;

    StderrLines& m_out;
    const std::string m_port;
    const std::optional<std::vector<std::string>> m_days;
    std::unique_ptr<ScheduleDatabase> m_db;
    StderrUploadView m_view;
    UploadFlags m_flags; // not ready until the controller answers
    // Every session on the port appends its entry to the upload record (a probe sends nothing).
    UploadStation m_station;
    State m_state = State::Waiting;
    double m_wait_seconds = 0;
    std::chrono::steady_clock::time_point m_deadline;
};

// Opens every port, then serves the interface thread for all of them, moving each on, until every
// one has ended.
void serve_ports(const std::vector<std::unique_ptr<PortUpload>>& ports, double wait_seconds);

// The worst of the ports' exit codes: kExitFailed when any failed (could not be opened, or its
// session failed), else kExitLineHeld when another program held a line, else kExitNotReady when
// any controller did not become ready, else kExitDone.
int worst_exit_code(const std::vector<int>& codes);
