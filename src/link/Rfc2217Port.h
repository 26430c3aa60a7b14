#pragma once
// A device server's serial port over the network ("rfc2217://HOST:PORT", ser2net on a box beside
// the controller), by the Telnet COM port control protocol (RFC 2217): the connection is set to
// binary mode both ways and the far port to 19200 baud, 8 data bits, space parity, 1 stop bit and
// no flow control, each setting checked against the value the server confirms, and its buffers
// are purged before anything is sent.
// A network write has no drain to wait for: nothing tells when the far UART has sent the bytes.
// So a write completes once the socket has accepted every byte and the bytes' time on the far
// line has passed (11 bits a byte at 19200 baud, after whatever that line still had to send):
// the protocol's pauses then start when the bytes have left the far port, as on a local line.
// What this cannot see: the network's delay on the way there and a far line that sends late.
// Threading: as SerialPort's; cancel_open() may also run on any thread at any time.

#include "link/LineTransport.h"
#include "link/TelnetStream.h"
#include "settings/PortAddress.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class Rfc2217Port : public LineTransport {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kBaudRate = 19200;
    static constexpr int kBitsPerByte = 11; // start bit, 8 data bits, parity, stop bit
    // The most that a write keeps for later when the socket does not take it (as SerialPort).
    static constexpr std::size_t kQueueSize = 1024;

    Rfc2217Port();
    ~Rfc2217Port() override;
    Rfc2217Port(const Rfc2217Port&) = delete;
    Rfc2217Port& operator=(const Rfc2217Port&) = delete;

    // Resolves the name, connects and negotiates, each step within network::kStepLimitMs and given up at
    // once on cancel_open(). OpenFailed when no connection was made, SettingsRejected when the
    // server did not confirm the settings (the connection stays held until close()).
    OpenResult open(const std::string& url) override;
    bool close() override;
    bool is_open() const override { return m_held_fd.load() >= 0; }
    int last_error() const override { return m_last_error.load(); }
    int lost_error() const override { return m_lost_error.load(); }
    std::string setup_problem() const override;
    void cancel_open() override;

    int bytes_waiting() const override;
    long read_queued(std::uint8_t* buffer, std::size_t max) override;
    bool wait_readable(int timeout_ms) const override;
    // Sends the bytes (0xFF doubled) and waits up to wait_ms until the socket has taken them and
    // their time on the far line has passed: CompletedWithinWait then, NotCompleted otherwise.
    // Kept bytes, the refusal of a frame that would not fit, a failure's full wait and LineLost
    // are as for SerialPort::write.
    WriteOutcome write(const std::vector<std::uint8_t>& bytes, int wait_ms = 20) override;

    // How long that many bytes take on the far line.
    static Clock::duration line_time(std::size_t bytes);

private:
    struct Chunk {
        std::size_t encoded; // bytes of it still to go onto the socket
        std::size_t data;    // serial bytes in it (0 for a telnet answer)
    };

    OpenResult negotiate(int fd, const NetworkEndpoint& endpoint);
    void set_problem(std::string text);
    // Reads what the socket holds into the received data; notes a closed or broken connection.
    void pump() const;
    void queue_locked(std::vector<std::uint8_t> encoded, std::size_t data) const;
    // Sends what the socket takes now; false on a hard error.
    bool flush_locked(int fd) const;
    void lose(int error) const;

    std::atomic<int> m_held_fd{-1};
    std::atomic<int> m_fd{-1}; // published once the settings are confirmed
    std::atomic<int> m_last_error{0};
    mutable std::atomic<int> m_lost_error{0};
    std::atomic<bool> m_cancel{false};
    int m_cancel_pipe[2] = {-1, -1}; // a byte in it wakes an open that waits
    mutable std::mutex m_problem_mutex;
    std::string m_problem;

    mutable std::mutex m_receive_mutex;
    mutable TelnetStream m_stream;
    mutable ComPortNegotiation m_negotiation;
    mutable std::vector<std::uint8_t> m_received;

    std::mutex m_write_mutex; // one write at a time
    mutable std::mutex m_send_mutex;
    mutable std::vector<std::uint8_t> m_unsent;
    mutable std::deque<Chunk> m_chunks;
    mutable Clock::time_point m_far_line_free{};
};
