#pragma once
// One serial device opened exclusively with the controller's line settings, over POSIX termios.
// Threading: write() may run on one thread at the same time as open(), bytes_waiting() and
// read_queued() on another (writes serialise among themselves): until the line settings hold the
// port counts as closed for them. close() must not overlap any other call.

#include "link/LineTransport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct termios;

class SerialPort : public LineTransport {
public:
    // The driver's output queue that the controller's protocol assumes; also the most that a
    // write keeps for later when the line does not take it (see write()).
    static constexpr std::size_t kQueueSize = 1024;
    static constexpr int kBaudRate = 19200;

    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens an existing device for reading and writing, exclusively, without waiting, and sets
    // 19200 baud, 8 data bits, space parity, 1 stop bit, raw binary transfer (received bytes are
    // handed over exactly as they arrived, also those with a parity error).
    // Everything else (flow control wiring, special characters, time-outs) stays as the driver
    // has it. After SettingsRejected the device stays held (open, and closed only by close()),
    // but nothing is read or written on it: no byte goes out on a line without its settings.
    OpenResult open(const std::string& device_path) override;
    // Why the last open() did not give Opened: the errno of the failed open or lock (EACCES, ENOENT,
    // EBUSY, EWOULDBLOCK, ...), or of reading the line settings (ENOTTY: not a terminal); 0 after
    // Opened, for an empty path, and when the settings were read but did not take.
    int last_error() const override { return m_last_error.load(); }
    // The errno of the first read, queue query or write that failed outright on the open device
    // (EIO from a vanished adapter or a hung-up pty); such a device never comes back on the same
    // descriptor. 0 while none has.
    int lost_error() const override { return m_lost_error.load(); }
    // Whether a device is held, usable or not.
    bool is_open() const override { return m_held_fd.load() >= 0; }

    // Bytes the driver holds for reading; -1 when closed or when the query fails (the device
    // has gone), which callers treat as a failed read.
    int bytes_waiting() const override;
    // Reads at most max bytes that are already queued; never waits for data. Returns the count
    // read (0 when nothing is queued) or -1 when the read failed.
    long read_queued(std::uint8_t* buffer, std::size_t max) override;
    // Waits up to timeout_ms until something can be read; true when it can.
    bool wait_readable(int timeout_ms) const override;

    // Writes the bytes without blocking. The write has completed when every byte has left the
    // port (as tcdrain() decides: the driver's output queue empty and, where the driver reports
    // it, the transmitter too): CompletedAtOnce when that holds right after the write call,
    // CompletedWithinWait when it comes to hold within wait_ms, NotCompleted otherwise. Bytes the
    // driver did not take within the wait are kept, in order and whole, and go out first with
    // the next write; close() drops them. When the kept bytes would grow beyond kQueueSize the
    // new bytes are refused whole, so a frame is never cut. A write that fails outright (a
    // vanished device) returns NotCompleted after the whole wait, like any write that does not
    // complete; only a closed port gives NotCompleted at once. Once the device is lost every
    // write gives LineLost at once and writes nothing.
    WriteOutcome write(const std::vector<std::uint8_t>& bytes, int wait_ms = 20) override;
    // Bytes of earlier writes still waiting to go out.
    std::size_t unsent_bytes() const;

    // Closes the device (dropping unsent bytes); true when closed or already closed.
    bool close() override;

    // Whether the line settings the controller needs are in force. Only a pseudo-terminal may
    // drop the parity-enable bit; on any other device space parity must stick.
    static bool line_settings_hold(const termios& t, bool pseudo_terminal);

protected:
    // Bytes written but not yet transmitted by the driver: its output queue, or 1 while its
    // transmitter still shifts out the last byte; 0 when all has gone; -1 when the query fails.
    // A pseudo-terminal reports 0 as soon as its far end holds the bytes.
    virtual long untransmitted(int fd) const;

private:
    static constexpr int kDrainPollMs = 1;

    bool apply_line_settings(int fd);
    // Keeps the first cause that showed the device gone.
    void lose(int error) const;
    // Writes as much of m_unsent as the driver takes now; false on a hard error.
    bool flush_unsent_locked(int fd);

    // The descriptor while the device is held, and the same descriptor published for reads and
    // writes only once its line settings hold.
    std::atomic<int> m_held_fd{-1};
    std::atomic<int> m_fd{-1};
    std::atomic<int> m_last_error{0};
    mutable std::atomic<int> m_lost_error{0};
    mutable std::mutex m_write_mutex;
    std::vector<std::uint8_t> m_unsent;
};
