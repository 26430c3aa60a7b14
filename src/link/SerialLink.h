#pragma once
// One serial connection to the controller (the main link or the upload link): its port, its
// 1024-byte receive buffer and its reader thread, which opens the port and then reads what has
// arrived, cycle after cycle, handing each cycle to the owner's poll handler on the interface
// thread and waiting until that handler has run.
// Threading: construct, configure, restart, stop, close and destroy on the interface thread (the
// thread that constructed the link); write_frame(), fill_and_read(), first_byte() and the flags
// are safe from any thread.

#include "link/LineTransport.h"
#include "link/LinkWriter.h"
#include "link/PortDiscovery.h"
#include "link/PortErrors.h"
#include "services/Services.h"
#include "settings/AppSettings.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QObject;

// What a link tells the operator when its port cannot be set up (caption "TIP"). The main link
// and the upload link word these differently. "%s" in open_failed stands for the port name. The
// message adds the device path and the cause after this first line (PortErrors.h).
struct LinkTexts {
    std::string open_failed;
    std::string settings_rejected;

    static LinkTexts main_link();
    static LinkTexts upload_link();
};

class SerialLink : public LinkWriter {
public:
    static constexpr std::size_t kBufferSize = 1024;
    static constexpr int kReadWaitMs = 15;
    static constexpr int kSlowPollMs = 1000;
    static constexpr int kCyclePauseMs = 1;

    struct ReadResult {
        bool completed_at_once; // false: the read failed or did not complete at once
        std::size_t count;      // bytes placed at the start of the buffer
        std::uint8_t first_byte;
    };

    // `pacer` takes the pauses of the link write; the reader's own waits are real time. The line
    // is the transport for the port's kind (make_line_transport) unless `transport` gives one,
    // which then serves every port.
    SerialLink(const AppSettings& settings, MessageService& messages, Pacer& pacer, LinkTexts texts,
               std::unique_ptr<LineTransport> transport = {});
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // "COM1".."COM5", a device path or a network port; used by the next restart().
    void set_port_name(const std::string& name) { m_port_name = name; }
    const std::string& port_name() const { return m_port_name; }
    // The device behind a port name, as the link opens it.
    std::string device_for(const std::string& port_name) const { return address_of(port_name).address; }
    // What the port name means, as the link opens it; a text that names no port is a serial port
    // without a device, which fails to open.
    PortAddress address_of(const std::string& port_name) const;
    // What a message about a missing device lists as the devices that exist (the system's unless
    // set). Set it before restart().
    void set_port_discovery(std::shared_ptr<const PortDiscovery> discovery) { m_discovery = std::move(discovery); }

    // Runs on the interface thread once per read cycle while the reader waits; it may read the
    // buffer (first_byte()) and write frames. Set it before restart().
    void set_poll_handler(std::function<void()> handler) { m_poll_handler = std::move(handler); }

    // Starts a reader on the current port name. A reader still running is stopped and waited
    // for first, and a port it left open is closed, so there is never more than one reader. A
    // port of another kind than the last gets its own transport here, while nothing uses the line.
    void restart();
    // The reader ends at the end of its current cycle; a hand-off not yet begun is dropped.
    void request_stop();
    // Stops the reader, waits until it has ended (running any message it is waiting to show, so
    // the two never wait on each other), then closes the port. False when closing failed.
    bool close_port();

    bool reader_running() const;
    bool port_open() const { return m_port->is_open(); }
    // Whether a write found the device gone (see LineTransport::lost_error): the link writes
    // nothing more until the port is opened again.
    bool line_lost() const override { return m_port->lost_error() != 0; }
    int lost_error() const { return m_port->lost_error(); }
    // Set when the last open of the port failed, cleared when it succeeded.
    bool open_failed() const { return m_open_failed.load(); }
    // Set when the reader ended because the port could not be opened or set up; cleared by restart().
    bool setup_failed() const { return m_setup_failed.load(); }
    void set_slow_poll(bool on) { m_slow_poll.store(on); }
    bool slow_poll() const { return m_slow_poll.load(); }

    // Fills the buffer with the fill byte and reads what the driver holds into its start, as one
    // step under the buffer's lock; a read that does not complete at once gets kReadWaitMs. A
    // failing queue query (the device has gone) is a failed read.
    ReadResult fill_and_read();
    // Drops everything received and not yet read (the buffer reads as empty afterwards), as one
    // step under the buffer's lock, and returns ready_reads() as of then: whatever counts beyond
    // it arrived after this call.
    std::uint64_t discard_received();
    // How many reads so far, by the reader or anyone else, brought data starting with the ready
    // reply. Counted at the read, so a reply is seen even when a later read refills the buffer
    // before anybody looks at it.
    std::uint64_t ready_reads() const { return m_ready_reads.load(); }
    // First byte of the buffer, under its lock.
    std::uint8_t first_byte() const;
    // Copy of the whole buffer and the count of the latest read, under its lock.
    std::vector<std::uint8_t> buffer_copy() const;
    std::size_t last_read_count() const;

protected:
    WriteOutcome write_with_wait(const std::vector<std::uint8_t>& frame, int wait_ms) override;

private:
    struct Handoff {
        enum class Kind { Poll, Message } kind;
        std::string text;
        std::uint64_t id = 0;
        bool running = false;
    };

    void run_reader(PortAddress port);
    // After the open: the message of a port that could not be set up, or the read cycles.
    void serve_port(LineTransport::OpenResult opened, const PortAddress& port);
    // The message for a port that could not be set up, from the port's last error.
    std::string setup_failure(PortStep step, const PortAddress& port) const;
    ReadResult fill_and_read_locked();
    // Reader side: queue the hand-off to the interface thread and wait until it has run (or, for
    // a poll, until a stop withdraws it). False when it was withdrawn.
    bool hand_off(Handoff::Kind kind, std::string text = {});
    // Interface side: run the pending hand-off, if any and not yet begun.
    void run_pending();
    void wait_for_reader_end();
    // Waits up to ms on the reader thread; returns early when a stop is requested.
    void pause_unless_stopped(int ms);

    const AppSettings m_settings;
    MessageService& m_messages;
    const LinkTexts m_texts;
    std::shared_ptr<const PortDiscovery> m_discovery;
    std::string m_port_name = "COM1";
    std::function<void()> m_poll_handler;

    // Given by the owner (kept for every port), or made for the kind of the port it serves.
    const bool m_transport_given;
    std::unique_ptr<LineTransport> m_port;
    TransportKind m_port_kind;
    mutable std::mutex m_buffer_mutex;
    std::array<std::uint8_t, kBufferSize> m_buffer{};
    std::size_t m_last_count = 0;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_slow_poll{false};
    std::atomic<bool> m_open_failed{false};
    std::atomic<bool> m_setup_failed{false};
    std::atomic<std::uint64_t> m_ready_reads{0};

    // Guards the reader's life and the hand-off; never held while a hand-off runs.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_reader;
    bool m_reader_active = false;
    std::optional<Handoff> m_pending;
    std::uint64_t m_next_id = 0;

    // Lives on the interface thread; queued calls to it run the hand-offs there.
    std::unique_ptr<QObject> m_context;
};
