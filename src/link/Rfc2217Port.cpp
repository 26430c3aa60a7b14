#include "link/Rfc2217Port.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = Rfc2217Port::Clock;

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

std::string where(const NetworkEndpoint& e) {
    const bool v6 = e.host.find(':') != std::string::npos;
    return (v6 ? "[" + e.host + "]" : e.host) + ":" + std::to_string(e.port);
}

std::string seconds_text(int ms) {
    return std::to_string(ms / 1000) + " seconds";
}

// Waits until fd has the events or the cancel pipe is readable; 1, 0 (time over), -1 (cancelled
// or failed). revents gets fd's events.
int wait_for(int fd, short events, int cancel_fd, Clock::time_point deadline, short* revents = nullptr) {
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {cancel_fd, POLLIN, 0}};
        const int r = ::poll(p, cancel_fd >= 0 ? 2 : 1, remaining_ms(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (cancel_fd >= 0 && (p[1].revents & POLLIN)))
            return -1;
        if (revents)
            *revents = p[0].revents;
        return r > 0 ? 1 : 0;
    }
}

// A name's lookup on a thread of its own, so that a slow name server can be given up on: the
// thread finishes whenever the resolver does and frees what nobody waits for any more.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    bool abandoned = false;
    int result = 0;
    addrinfo* found = nullptr;
};

struct Connection {
    int fd = -1;
    int error = 0;
    std::string cause; // empty when connected
};

Connection connect_to(const NetworkEndpoint& endpoint, int limit_ms, int cancel_fd, const std::atomic<bool>* cancel) {
    Connection c;
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host = endpoint.host, port = std::to_string(endpoint.port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        addrinfo* found = nullptr;
        const int result = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
        std::lock_guard lock(lookup->mutex);
        if (lookup->abandoned) {
            if (result == 0)
                ::freeaddrinfo(found);
            return;
        }
        lookup->result = result;
        lookup->found = result == 0 ? found : nullptr;
        lookup->done = true;
        lookup->done_cv.notify_all();
    }).detach();
    addrinfo* found = nullptr;
    {
        std::unique_lock lock(lookup->mutex);
        const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
        // The lookup cannot be woken by the cancel pipe; a stop is seen within a few milliseconds.
        while (!lookup->done && !(cancel && cancel->load()) && Clock::now() < deadline)
            lookup->done_cv.wait_for(lock, std::chrono::milliseconds(5));
        if (!lookup->done) {
            lookup->abandoned = true;
            c.error = cancel && cancel->load() ? ECANCELED : ETIMEDOUT;
            c.cause = "The name " + endpoint.host + " did not resolve within " + seconds_text(limit_ms) +
                      ". Check this computer's name server, or give the device server's IP address instead.";
            return c;
        }
        if (lookup->result != 0) {
            c.error = EADDRNOTAVAIL;
            c.cause = "The name " + endpoint.host + " does not resolve (" + ::gai_strerror(lookup->result) +
                      "). Check the name, or give the device server's IP address instead.";
            return c;
        }
        found = lookup->found;
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, ::freeaddrinfo);
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    c.error = ETIMEDOUT;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            c.error = errno;
            continue;
        }
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                short revents = 0;
                const int r = wait_for(fd, POLLOUT, cancel_fd, deadline, &revents);
                socklen_t len = sizeof error;
                if (r < 0)
                    error = ECANCELED;
                else if (r == 0)
                    error = ETIMEDOUT;
                else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                    error = errno;
            }
        }
        if (error == 0) {
            c.fd = fd;
            c.error = 0;
            return c;
        }
        ::close(fd);
        c.error = error;
        if (error == ECANCELED || error == ETIMEDOUT)
            break;
    }
    const std::string at = where(endpoint);
    switch (c.error) {
    case ECONNREFUSED:
        c.cause = at + " refused the connection: nothing accepts connections on that port. Check that ser2net "
                       "runs on the device server and that the port is the one of its accepter.";
        break;
    case ETIMEDOUT:
        c.cause = "Nobody answered at " + at + " within " + seconds_text(limit_ms) +
                  ". Check that the device server is switched on and that this computer reaches it (network "
                  "cable, firewall, tunnel).";
        break;
    case ENETUNREACH:
    case EHOSTUNREACH:
        c.cause = at + " cannot be reached from this computer (" + std::strerror(c.error) +
                  "). Check the network between them (address, route, tunnel).";
        break;
    default:
        c.cause = "The connection to " + at + " failed: " + std::strerror(c.error) + ".";
        break;
    }
    return c;
}

// A connection that dies without a word (a cable pulled at the far building, a box switched off)
// is found within seconds, not hours: keep-alive probes while nothing is sent, and a limit on
// how long sent bytes may stay unacknowledged.
void set_socket_options(int fd) {
    const int one = 1;
    const int idle_s = 2;
    const int interval_s = 1;
    const int probes = 3;
    const unsigned user_timeout_ms = 5000;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout_ms, sizeof user_timeout_ms);
}

// Sends all of it within the deadline; false when the socket fails or the time is over.
bool send_all(int fd, const std::vector<std::uint8_t>& bytes, int cancel_fd, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (wait_for(fd, POLLOUT, cancel_fd, deadline) != 1)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// What a server said in words before it hung up (ser2net tells why it cannot open its device).
std::string printable_words(const std::vector<std::uint8_t>& bytes) {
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
    if (::pipe2(m_cancel_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        m_cancel_pipe[0] = m_cancel_pipe[1] = -1;
}

Rfc2217Port::~Rfc2217Port() {
    close();
    for (const int fd : m_cancel_pipe)
        if (fd >= 0)
            ::close(fd);
}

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
    m_cancel.store(true);
    const char token = 1;
    if (m_cancel_pipe[1] >= 0)
        (void)!::write(m_cancel_pipe[1], &token, 1);
}

Rfc2217Port::OpenResult Rfc2217Port::open(const std::string& url) {
    close();
    m_last_error.store(0);
    set_problem({});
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
    Connection c = connect_to(*endpoint, kStepLimitMs, m_cancel_pipe[0], &m_cancel);
    if (c.fd < 0) {
        m_last_error.store(c.error);
        set_problem(c.cause);
        return OpenResult::OpenFailed;
    }
    set_socket_options(c.fd);
    m_held_fd.store(c.fd);
    return negotiate(c.fd, *endpoint);
}

Rfc2217Port::OpenResult Rfc2217Port::negotiate(int fd, const NetworkEndpoint& endpoint) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kStepLimitMs);
    const std::string at = where(endpoint);
    std::lock_guard lock(m_receive_mutex);
    m_stream = TelnetStream();
    m_negotiation = ComPortNegotiation();
    m_received.clear();
    std::vector<std::uint8_t> said; // data before the settings hold: never the controller's
    const auto failed = [&](int error, std::string text) {
        m_last_error.store(error);
        set_problem(std::move(text));
        return OpenResult::SettingsRejected;
    };
    if (!send_all(fd, m_negotiation.greeting(), m_cancel_pipe[0], deadline))
        return failed(errno != 0 ? errno : EIO, "The connection to " + at + " failed before the line was set up.");
    std::uint8_t buffer[512];
    while (!m_negotiation.settled()) {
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
                                         seconds_text(kStepLimitMs) + " (still awaited: " + m_negotiation.awaited() +
                                         "). Check that its accepter speaks RFC 2217 (ser2net: telnet(rfc2217)).");
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            const std::string words = printable_words(said);
            return failed(n == 0 ? ECONNRESET : errno,
                          "The device server at " + at +
                              " closed the connection before the line was set up; ser2net does so when it "
                              "cannot open the serial device behind that port or another client holds it." +
                              (words.empty() ? std::string() : " It said: \"" + words + "\""));
        }
        std::vector<TelnetStream::Command> commands;
        m_stream.feed(buffer, static_cast<std::size_t>(n), said, commands);
        for (const TelnetStream::Command& command : commands) {
            const std::vector<std::uint8_t> answer = m_negotiation.answer(command);
            if (!answer.empty() && !send_all(fd, answer, m_cancel_pipe[0], deadline))
                return failed(errno != 0 ? errno : EIO,
                              "The connection to " + at + " failed before the line was set up.");
        }
    }
    // What arrived before the purge was confirmed may be from before this session.
    m_received.clear();
    m_fd.store(fd);
    return OpenResult::Opened;
}

void Rfc2217Port::lose(int error) const {
    int none = 0;
    m_lost_error.compare_exchange_strong(none, error != 0 ? error : EIO);
}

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
            queue_locked(std::move(answer), 0);
            if (!flush_locked(fd))
                lose(errno);
        }
        if (static_cast<std::size_t>(n) < sizeof buffer)
            return;
    }
}

int Rfc2217Port::bytes_waiting() const {
    if (m_fd.load() < 0)
        return -1;
    std::lock_guard lock(m_receive_mutex);
    pump();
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
        ok = n < 0 && errno == EAGAIN;
        break;
    }
    m_unsent.erase(m_unsent.begin(), m_unsent.begin() + static_cast<std::ptrdiff_t>(done));
    // The serial bytes of every chunk the socket took whole start their time on the far line now,
    // or when that line has sent what it had before.
    const auto now = Clock::now();
    while (done > 0 && !m_chunks.empty()) {
        Chunk& head = m_chunks.front();
        const std::size_t taken = std::min(done, head.encoded);
        head.encoded -= taken;
        done -= taken;
        if (head.encoded == 0) {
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
    const auto refused = [&] {
        std::this_thread::sleep_until(deadline);
        return WriteOutcome::NotCompleted;
    };
    std::vector<std::uint8_t> encoded = telnet::escaped(bytes);
    {
        std::lock_guard lock(m_send_mutex);
        if (m_unsent.size() + encoded.size() > kQueueSize) {
            if (!flush_locked(fd)) {
                lose(errno);
                return refused();
            }
            if (m_unsent.size() + encoded.size() > kQueueSize)
                return refused();
        }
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
            if (m_unsent.empty()) {
                taken = true;
                line_free = m_far_line_free;
            } else if (!flush_locked(fd)) {
                lose(errno);
                return refused();
            }
        }
        if (taken) {
            if (line_free > deadline) {
                std::this_thread::sleep_until(deadline);
                return WriteOutcome::NotCompleted;
            }
            std::this_thread::sleep_until(line_free);
            return WriteOutcome::CompletedWithinWait;
        }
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
    std::lock_guard write_lock(m_write_mutex);
    std::lock_guard receive_lock(m_receive_mutex);
    std::lock_guard send_lock(m_send_mutex);
    m_unsent.clear();
    m_chunks.clear();
    m_received.clear();
    m_far_line_free = {};
    m_lost_error.store(0);
    m_fd.store(-1);
    const int fd = m_held_fd.exchange(-1);
    if (fd < 0)
        return true;
    return ::close(fd) == 0 || errno == EINTR;
}

NetworkReach network_reach(const std::string& url, int limit_ms) {
    const std::optional<NetworkEndpoint> endpoint = parse_network_address(url);
    if (!endpoint)
        return {false, url + " is not a network port (rfc2217://HOST:PORT)."};
    Connection c = connect_to(*endpoint, limit_ms, -1, nullptr);
    if (c.fd < 0)
        return {false, c.cause};
    ::close(c.fd);
    return {true, {}};
}
