#pragma once
// What a link needs of the line it talks over: open it by an address, read what has arrived
// without waiting, write a frame and learn when its bytes have left, and the cause of a failure.
// A link takes the transport for its port's kind from make_line_transport; tests put a line of
// their own behind a link (one whose writes complete at a real UART's rate, say) without a branch
// in the link.
// Threading: as each implementation states; the serial port's rule is in SerialPort.h.

#include "settings/PortAddress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class WriteOutcome {
    CompletedAtOnce,
    CompletedWithinWait,
    NotCompleted,
    // Nothing was written: the line went away at an earlier read or write (see lost_error()), and
    // it does not come back until the transport is opened again.
    LineLost,
};

// Whether the frame's bytes went out: a write that was lost or did not complete may not have.
inline bool written(WriteOutcome outcome) {
    return outcome == WriteOutcome::CompletedAtOnce || outcome == WriteOutcome::CompletedWithinWait;
}

class LineTransport {
public:
    enum class OpenResult { Opened, OpenFailed, SettingsRejected };

    virtual ~LineTransport() = default;

    virtual OpenResult open(const std::string& address) = 0;
    // True when closed or already closed. Clears a lost line.
    virtual bool close() = 0;
    // Whether the line is held, usable or not.
    virtual bool is_open() const = 0;
    // The errno of the last failed open or set-up; 0 after Opened.
    virtual int last_error() const = 0;
    // The errno of the read or write that showed the line gone (the device unplugged, the far end
    // hung up); 0 while the line is usable. Kept until close() or the next open().
    virtual int lost_error() const = 0;
    // Why the last open did not give Opened, in the transport's own words where the errno alone
    // cannot say it (a name that does not resolve, a setting a server refused); empty when the
    // errno says it all.
    virtual std::string setup_problem() const { return {}; }
    // Gives up an open that waits (for a name, a connection, a server's reply) at once; any
    // thread. An open that does not wait has nothing to give up.
    virtual void cancel_open() {}

    // Bytes waiting to be read; -1 when closed or when the query fails (the line is lost).
    virtual int bytes_waiting() const = 0;
    // Reads at most max bytes that are already there; never waits. The count, or -1 on failure.
    virtual long read_queued(std::uint8_t* buffer, std::size_t max) = 0;
    // Waits up to timeout_ms until something can be read; true when it can.
    virtual bool wait_readable(int timeout_ms) const = 0;
    // Writes the bytes and waits up to wait_ms until they have left (see SerialPort::write).
    virtual WriteOutcome write(const std::vector<std::uint8_t>& bytes, int wait_ms) = 0;
};

// A closed transport for addresses of that kind (a port's PortAddress::transport).
std::unique_ptr<LineTransport> make_line_transport(TransportKind kind);
