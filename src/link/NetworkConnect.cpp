/*
 * Turns a host and port into a connected, non-blocking TCP socket, or into an errno and a sentence
 * for the user. connect_to() runs getaddrinfo() on a detached thread and waits on a shared Lookup,
 * then tries the found addresses in order under one deadline. Its connect wait and send_all() both
 * rest on wait_for(), which polls the socket and the cancel pipe together. The caller owns the
 * descriptor of a returned Connection and must close it, as network_reach() does at once.
 */
#include "link/NetworkConnect.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using network::Clock;

// A name's lookup on a thread of its own, so that a slow name server can be given up on: the
// thread finishes whenever the resolver does and frees what nobody waits for any more.
struct Lookup {
    // Guards the fields below. The thread and the waiting caller each hold a shared_ptr to the
    // Lookup, so it lasts until the later of the two is finished.
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    // Set by the caller when it gives up; the thread must then free its own result.
    bool abandoned = false;
    int result = 0;
    // Belongs to the caller once done is set; null when the lookup failed.
    addrinfo* found = nullptr;
};

} // namespace

namespace network {

std::string seconds_text(int ms) {
    return std::to_string(ms / 1000) + " seconds";
}

int remaining_ms(Clock::time_point deadline) {
    // Rounded up, so 0.4 ms left becomes 1 and poll() does not return early. The clamp matters as
    // well: a negative time-out would make poll() wait forever.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

std::string endpoint_text(const NetworkEndpoint& e) {
    const bool v6 = e.host.find(':') != std::string::npos;
    return (v6 ? "[" + e.host + "]" : e.host) + ":" + std::to_string(e.port);
}

// Waits until fd has the events or the cancel pipe is readable; 1, 0 (time over), -1 (cancelled
// or failed). revents gets fd's events.
int wait_for(int fd, short events, int cancel_fd, Clock::time_point deadline, short* revents) {
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {cancel_fd, POLLIN, 0}};
        const int r = ::poll(p, cancel_fd >= 0 ? 2 : 1, remaining_ms(deadline));
        // A signal restarts the wait with the time that is left, so interruptions do not stretch
        // the deadline.
        if (r < 0 && errno == EINTR)
            continue;
        // A cancel wins even when fd became ready in the same call.
        if (r < 0 || (cancel_fd >= 0 && (p[1].revents & POLLIN)))
            return -1;
        if (revents)
            *revents = p[0].revents;
        // 1 can also mean POLLERR or POLLHUP, which poll() reports unasked, so it does not prove
        // success; connect_to() asks SO_ERROR for that.
        return r > 0 ? 1 : 0;
    }
}

Connection connect_to(const NetworkEndpoint& endpoint, int limit_ms, int cancel_fd, const std::atomic<bool>* cancel) {
    Connection c;
    auto lookup = std::make_shared<Lookup>();
    // Host and port are captured by copy because the thread may outlive this call and its
    // endpoint.
    std::thread([lookup, host = endpoint.host, port = std::to_string(endpoint.port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // Leaves out address families for which this computer has no address configured.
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
        // A finished lookup is used even when the stop or the deadline came at the same moment.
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
    // Frees the address list on every return below; the loop only borrows it.
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, ::freeaddrinfo);
    // The connection gets a fresh limit after the lookup's: with 3000 ms the whole call can take
    // about 6 seconds. All addresses share it, so a slow first one leaves less for the next.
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
                // In the last branch getsockopt() replaces EINPROGRESS with the connection's real
                // outcome, which is 0 when it succeeded.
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
        // After a stop or a time-out further addresses are not tried. Another error, such as a
        // refusal, moves on to the next one, and the last error met decides the cause below.
        if (error == ECANCELED || error == ETIMEDOUT)
            break;
    }
    const std::string at = endpoint_text(endpoint);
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
    // 2 s of silence and then 3 probes 1 s apart come to about 5 s, the same as the 5000 ms
    // allowed for unacknowledged data.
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
        // MSG_NOSIGNAL makes a connection closed by the peer an error here instead of a SIGPIPE
        // that could end the process. MSG_DONTWAIT leaves the waiting to wait_for(), where
        // deadline and cancel apply.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // A send may take only part of the bytes; the next round goes on from there. When
            // false is returned, some may already have gone out.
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

} // namespace network

using namespace network;

NetworkReach network_reach(const std::string& url, int limit_ms) {
    const std::optional<NetworkEndpoint> endpoint = parse_network_address(url);
    if (!endpoint)
        return {false, url + " is not a network port (rfc2217://HOST:PORT)."};
    // Nothing can cancel this call, so it may last up to twice limit_ms, once for the name and
    // once for the connection.
    Connection c = connect_to(*endpoint, limit_ms, -1, nullptr);
    if (c.fd < 0)
        return {false, c.cause};
    ::close(c.fd);
    return {true, {}};
}
