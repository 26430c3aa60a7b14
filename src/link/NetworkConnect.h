#pragma once
// The connection to a network port's server: the name's lookup and the TCP connection, each
// within a limit and given up at once when a cancel pipe becomes readable, with the cause of a
// failure in words a technician can act on; and the few socket helpers the RFC 2217 client and
// the listing of ports share.
// Pure functions over file descriptors; safe from any thread.

#include "settings/PortAddress.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace network {

using Clock = std::chrono::steady_clock;

// The name's lookup, the connection and the negotiation each get this long.
inline constexpr int kStepLimitMs = 3000;

struct Connection {
    int fd = -1;       // the connected socket (non-blocking), or -1
    int error = 0;     // the errno of the failure; ECANCELED when given up
    std::string cause; // empty when connected
};

// Resolves and connects; `cancel_fd` (-1: none) and `cancel` give the wait up.
Connection connect_to(const NetworkEndpoint& endpoint, int limit_ms, int cancel_fd, const std::atomic<bool>* cancel);

// Keep-alive probes and a limit on unacknowledged data, so that a connection that dies without a
// word is found within seconds; no delay of small writes.
void set_socket_options(int fd);

// Waits until fd has the events or the cancel pipe (-1: none) is readable: 1, 0 when the time is
// over, -1 when cancelled or failed. revents gets fd's events.
int wait_for(int fd, short events, int cancel_fd, Clock::time_point deadline, short* revents = nullptr);

// Sends all of it within the deadline; false when the socket fails or the time is over.
bool send_all(int fd, const std::vector<std::uint8_t>& bytes, int cancel_fd, Clock::time_point deadline);

// "annex-b:7001", "[fd00::7]:7001".
std::string endpoint_text(const NetworkEndpoint& endpoint);
// "3 seconds".
std::string seconds_text(int ms);

} // namespace network

// Whether something accepts a TCP connection at a network port's address, for a listing of the
// ports: nothing is sent on the connection. `cause` says why not, in the words of an open.
struct NetworkReach {
    bool answers = false;
    std::string cause;
};
NetworkReach network_reach(const std::string& url, int limit_ms = network::kStepLimitMs);
