/*
 * Carries serial bytes over a TCP connection to a device server, and estimates when the far line
 * has finished sending them. open() connects and negotiates, and publishes the descriptor to
 * readers and writers only once the settings are confirmed. Incoming bytes pass through pump(),
 * which splits serial data from Telnet commands and queues the answers beside the outgoing data.
 * Outgoing bytes wait in one buffer with a parallel list of chunks, from which the line time is
 * worked out. The first connection error is remembered until close(), and the reading and writing
 * calls report it from there.
 */
#include "link/Rfc2217Port.h"

#include "link/NetworkConnect.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = Rfc2217Port::Clock;
using namespace network;

// What a server said in words before it hung up (ser2net tells why it cannot open its device).
std::string printable_words(const std::vector<std::uint8_t>& bytes) {
    // One byte outside printable ASCII, other than a tab or line break, discards the whole text,
    // so binary data is never quoted to the operator. "busy\r\n" becomes "busy" once the spaces
    // made from the line break are trimmed.
    std::string text;
    for (const std::uint8_t b : bytes) {
        if (b == '\r' || b == '\n' || b == '\t')
            text += ' ';
        else if (b >= 0x20 && b < 0x7f)
            text += static_cast<char>(b);
        else
            return {};
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text.substr(0, 200);
}

} // namespace

Rfc2217Port::Rfc2217Port() {
    // Non-blocking at both ends: open() can drain the pipe until it is empty without hanging, and
    // cancel_open() cannot stall on a full one.
    if (::pipe2(m_cancel_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        m_cancel_pipe[0] = m_cancel_pipe[1] = -1;
}

Rfc2217Port::~Rfc2217Port() {
    close();
    for (const int fd : m_cancel_pipe)
        if (fd >= 0)
            ::close(fd);
}

// Multiplies before dividing to keep the precision: 96 bytes are 1056 bits, which take 55,000
// microseconds at 19200 baud. A single byte comes to 572, rounded down.
Clock::duration Rfc2217Port::line_time(std::size_t bytes) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(bytes * kBitsPerByte * 1'000'000 / kBaudRate));
}

std::string Rfc2217Port::setup_problem() const {
    std::lock_guard lock(m_problem_mutex);
    return m_problem;
}

void Rfc2217Port::set_problem(std::string text) {
    std::lock_guard lock(m_problem_mutex);
    m_problem = std::move(text);
}

void Rfc2217Port::cancel_open() {
    // The flag is set before the byte is written, so whoever the byte wakes already finds the flag
    // set.
    m_cancel.store(true);
    const char token = 1;
    if (m_cancel_pipe[1] >= 0)
        (void)!::write(m_cancel_pipe[1], &token, 1);
}

Rfc2217Port::OpenResult Rfc2217Port::open(const std::string& url) {
    close();
    m_last_error.store(0);
    set_problem({});
    // Bytes left from an earlier cancel would end this open at once, so they are drained before
    // the flag is cleared.
    char drained[16];
    while (m_cancel_pipe[0] >= 0 && ::read(m_cancel_pipe[0], drained, sizeof drained) > 0) {
    }
    m_cancel.store(false);
    const std::optional<NetworkEndpoint> endpoint = parse_network_address(url);
    if (!endpoint) {
        m_last_error.store(EINVAL);
        set_problem(url + " is not a network port (rfc2217://HOST:PORT).");
        return OpenResult::OpenFailed;
    }
    Connection c = connect_to(*endpoint, network::kStepLimitMs, m_cancel_pipe[0], &m_cancel);
    if (c.fd < 0) {
        m_last_error.store(c.error);
        set_problem(c.cause);
        return OpenResult::OpenFailed;
    }
    set_socket_options(c.fd);
    // Held before the negotiation, so that close() can release the connection even when the
    // settings are rejected. Until m_fd is set as well, reads and writes treat the port as not
    // open.
    m_held_fd.store(c.fd);
    return negotiate(c.fd, *endpoint);
}

Rfc2217Port::OpenResult Rfc2217Port::negotiate(int fd, const NetworkEndpoint& endpoint) {
    // One deadline covers the whole negotiation: answers that trickle in do not extend it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(network::kStepLimitMs);
    const std::string at = endpoint_text(endpoint);
    std::lock_guard lock(m_receive_mutex);
    // Parser and negotiation start afresh, since a half-read command or a confirmed setting from
    // an earlier connection must not count for this one.
    m_stream = TelnetStream();
    m_negotiation = ComPortNegotiation();
    m_received.clear();
    std::vector<std::uint8_t> said; // data before the settings hold: never the controller's
    const auto failed = [&](int error, std::string text) {
        m_last_error.store(error);
        set_problem(std::move(text));
        return OpenResult::SettingsRejected;
    };
    std::uint8_t buffer[512];
    std::vector<TelnetStream::Command> commands;
    // The server hung up (a send that fails finds that too): what it said before is read whole,
    // since ser2net says in words why it does not serve the port.
    const auto closed = [&](int error) {
        // Commands in these last bytes are parsed only to keep them out of the words; nobody is
        // left to answer.
        std::vector<TelnetStream::Command> ignored;
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            m_stream.feed(buffer, static_cast<std::size_t>(n), said, ignored);
        const std::string words = printable_words(said);
        return failed(error != 0 ? error : ECONNRESET,
                      "The device server at " + at +
                          " closed the connection before the line was set up; ser2net does so when it cannot open "
                          "the serial device behind that port or another client holds it." +
                          (words.empty() ? std::string() : " It said: \"" + words + "\""));
    };
    if (!send_all(fd, m_negotiation.greeting(), m_cancel_pipe[0], deadline))
        return closed(errno);
    while (!m_negotiation.settled()) {
        // Checked before each wait, so a refusal in the last batch is reported at once instead of
        // running into the timeout.
        if (m_negotiation.refusal())
            return failed(0, "The device server at " + at +
                                 " refused a line setting the controller needs: " + *m_negotiation.refusal() +
                                 ". The controller needs 19200 baud, 8 data bits, space parity, 1 stop bit "
                                 "(ser2net: 19200s81 in the connector).");
        const int r = wait_for(fd, POLLIN, m_cancel_pipe[0], deadline);
        if (r < 0)
            return failed(ECANCELED, "The line setup on " + at + " was cancelled.");
        if (r == 0)
            return failed(ETIMEDOUT, "The device server at " + at + " took the connection but did not answer within " +
                                         seconds_text(network::kStepLimitMs) +
                                         " (still awaited: " + m_negotiation.awaited() +
                                         "). Check that its accepter speaks RFC 2217 (ser2net: telnet(rfc2217)).");
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return closed(n == 0 ? ECONNRESET : errno);
        commands.clear();
        m_stream.feed(buffer, static_cast<std::size_t>(n), said, commands);
        for (const TelnetStream::Command& command : commands) {
            const std::vector<std::uint8_t> answer = m_negotiation.answer(command);
            if (!answer.empty() && !send_all(fd, answer, m_cancel_pipe[0], deadline))
                return closed(errno);
        }
    }
    // What arrived before the purge was confirmed may be from before this session.
    m_received.clear();
    // Published last: bytes_waiting(), read_queued(), wait_readable() and write() all test m_fd
    // first, so none of them touches the stream during the negotiation.
    m_fd.store(fd);
    return OpenResult::Opened;
}

// Only the first error is stored; later ones are mostly its consequences. A 0 becomes EIO because
// 0 in m_lost_error means the line is intact.
void Rfc2217Port::lose(int error) const {
    int none = 0;
    m_lost_error.compare_exchange_strong(none, error != 0 ? error : EIO);
}

// The caller holds m_receive_mutex, which guards the parser, the negotiation and the received
// bytes. It never waits: MSG_DONTWAIT ends the loop when the socket is empty.
void Rfc2217Port::pump() const {
    const int fd = m_fd.load();
    if (fd < 0 || m_lost_error.load() != 0)
        return;
    std::uint8_t buffer[2048];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            // The server hung up (ser2net stopped, the box restarted) or the connection broke.
            lose(n == 0 ? ECONNRESET : errno);
            return;
        }
        std::vector<TelnetStream::Command> commands;
        m_stream.feed(buffer, static_cast<std::size_t>(n), m_received, commands);
        for (const TelnetStream::Command& command : commands) {
            std::vector<std::uint8_t> answer = m_negotiation.answer(command);
            if (answer.empty())
                continue;
            std::lock_guard send_lock(m_send_mutex);
            // An answer counts as 0 serial bytes, as it takes no time on the far line. It goes
            // through the same queue as the data, so it cannot land in the middle of a half-sent
            // frame.
            queue_locked(std::move(answer), 0);
            if (!flush_locked(fd))
                lose(errno);
        }
        // A read that did not fill the buffer has most likely emptied the socket; anything that
        // came since is found by the next call.
        if (static_cast<std::size_t>(n) < sizeof buffer)
            return;
    }
}

int Rfc2217Port::bytes_waiting() const {
    if (m_fd.load() < 0)
        return -1;
    std::lock_guard lock(m_receive_mutex);
    pump();
    // Bytes received before a loss are still offered; -1 appears only once they have been read.
    if (!m_received.empty())
        return static_cast<int>(std::min<std::size_t>(m_received.size(), INT_MAX));
    return m_lost_error.load() != 0 ? -1 : 0;
}

long Rfc2217Port::read_queued(std::uint8_t* buffer, std::size_t max) {
    if (m_fd.load() < 0)
        return -1;
    std::lock_guard lock(m_receive_mutex);
    pump();
    const std::size_t n = std::min(max, m_received.size());
    std::copy_n(m_received.begin(), n, buffer);
    m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(n));
    // With max 0 the result is 0 even on a lost line, since nothing was asked for.
    if (n == 0 && max > 0 && m_lost_error.load() != 0)
        return -1;
    return static_cast<long>(n);
}

bool Rfc2217Port::wait_readable(int timeout_ms) const {
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        {
            // The buffer is looked at before the socket: an earlier pump() may have taken the
            // bytes already, and poll would then wait for nothing. The lock ends with this block,
            // so other readers are not held up during the wait.
            std::lock_guard lock(m_receive_mutex);
            pump();
            if (!m_received.empty())
                return true;
            if (m_lost_error.load() != 0)
                return false;
        }
        // Telnet commands alone wake this too; only serial data counts.
        if (wait_for(fd, POLLIN, -1, deadline) != 1)
            return false;
    }
}

// The caller holds m_send_mutex. The chunk's encoded size must equal the bytes appended, because
// flush_locked() matches chunks to sent bytes by count alone.
void Rfc2217Port::queue_locked(std::vector<std::uint8_t> encoded, std::size_t data) const {
    m_chunks.push_back({encoded.size(), data});
    m_unsent.insert(m_unsent.end(), encoded.begin(), encoded.end());
}

bool Rfc2217Port::flush_locked(int fd) const {
    std::size_t done = 0;
    bool ok = true;
    while (done < m_unsent.size()) {
        const ssize_t n = ::send(fd, m_unsent.data() + done, m_unsent.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket buffer is no failure: the rest stays queued for the next flush.
        ok = n < 0 && errno == EAGAIN;
        break;
    }
    m_unsent.erase(m_unsent.begin(), m_unsent.begin() + static_cast<std::ptrdiff_t>(done));
    // The serial bytes of every chunk the socket took whole start their time on the far line now,
    // or when that line has sent what it had before.
    const auto now = Clock::now();
    while (done > 0 && !m_chunks.empty()) {
        Chunk& head = m_chunks.front();
        // If 3 bytes go out of a chunk of 5, it stays at the front with 2 left and gains no line
        // time until those have gone too.
        const std::size_t taken = std::min(done, head.encoded);
        head.encoded -= taken;
        done -= taken;
        if (head.encoded == 0) {
            // Chunks follow one another on the line: 96 bytes handed over while it is busy for 10
            // ms more end 65 ms from now, not 55.
            if (head.data > 0)
                m_far_line_free = std::max(now, m_far_line_free) + line_time(head.data);
            m_chunks.pop_front();
        }
    }
    if (!ok) {
        // A broken connection: nothing kept here can reach the line any more.
        m_unsent.clear();
        m_chunks.clear();
    }
    return ok;
}

WriteOutcome Rfc2217Port::write(const std::vector<std::uint8_t>& bytes, int wait_ms) {
    std::lock_guard write_lock(m_write_mutex);
    const int fd = m_fd.load();
    if (fd < 0)
        return WriteOutcome::NotCompleted;
    if (m_lost_error.load() != 0)
        return WriteOutcome::LineLost;
    const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    // Sleeps out the remaining wait, so a failed write takes as long as one that ran out of time.
    const auto refused = [&] {
        std::this_thread::sleep_until(deadline);
        return WriteOutcome::NotCompleted;
    };
    std::vector<std::uint8_t> encoded = telnet::escaped(bytes);
    {
        std::lock_guard lock(m_send_mutex);
        // The limit counts encoded bytes: 1000 waiting and 30 new ones exceed 1024, so a flush
        // first tries to make room. If that is not enough the frame is refused whole, never queued
        // in part.
        if (m_unsent.size() + encoded.size() > kQueueSize) {
            if (!flush_locked(fd)) {
                lose(errno);
                return refused();
            }
            if (m_unsent.size() + encoded.size() > kQueueSize)
                return refused();
        }
        // The size before escaping sets the line time: a doubled 0xFF is two bytes on the socket
        // but one on the far line.
        queue_locked(std::move(encoded), bytes.size());
        if (!flush_locked(fd)) {
            lose(errno);
            return refused();
        }
    }
    for (;;) {
        Clock::time_point line_free{};
        bool taken = false;
        {
            std::lock_guard lock(m_send_mutex);
            // The queue can also be emptied by pump() flushing a Telnet answer, so its state is
            // read afresh under the lock in each round.
            if (m_unsent.empty()) {
                taken = true;
                line_free = m_far_line_free;
            } else if (!flush_locked(fd)) {
                lose(errno);
                return refused();
            }
        }
        if (taken) {
            // The bytes are on their way here, but the far line needs longer than the caller
            // waits. On an idle line and with the default 20 ms, 34 bytes (19.5 ms) can fit, while
            // 35 (just over 20 ms) cannot.
            if (line_free > deadline) {
                std::this_thread::sleep_until(deadline);
                return WriteOutcome::NotCompleted;
            }
            std::this_thread::sleep_until(line_free);
            return WriteOutcome::CompletedWithinWait;
        }
        // What the socket has not taken stays queued, and a later write or Telnet answer sends it
        // first.
        if (Clock::now() >= deadline)
            return WriteOutcome::NotCompleted;
        short revents = 0;
        if (wait_for(fd, POLLOUT, -1, deadline, &revents) == 1 && (revents & (POLLERR | POLLHUP))) {
            lose(ECONNRESET);
            return refused();
        }
    }
}

bool Rfc2217Port::close() {
    // Locks go in the order write, receive, send. write() takes the first and last, and pump()
    // takes send while receive is held, so keeping this order prevents a deadlock. It also means
    // close() waits for a running write to end.
    std::lock_guard write_lock(m_write_mutex);
    std::lock_guard receive_lock(m_receive_mutex);
    std::lock_guard send_lock(m_send_mutex);
    m_unsent.clear();
    m_chunks.clear();
    m_received.clear();
    m_far_line_free = {};
    m_lost_error.store(0);
    m_fd.store(-1);
    // The exchange hands the descriptor to one caller only, so a repeated close() finds -1 and
    // returns true.
    const int fd = m_held_fd.exchange(-1);
    if (fd < 0)
        return true;
    // Linux has released the descriptor even when close(2) reports EINTR, so it counts as closed
    // and must not be retried.
    return ::close(fd) == 0 || errno == EINTR;
}
