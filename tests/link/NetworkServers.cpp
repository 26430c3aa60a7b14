#include "NetworkServers.h"

#include "LinkTestSupport.h"

#include "link/TelnetStream.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Returns a bound socket that does not listen yet; callers that serve on it call listen
// themselves. The port field stays 0, so the kernel picks a free port and getsockname reads it
// back.
int loopback_listener(unsigned* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no loopback port");
    *port = ntohs(a.sin_port);
    return fd;
}

// Whether something listens on 127.0.0.1:port, as the kernel's table of TCP sockets says (no
// connection is made, so the server opens nothing).
bool listening(unsigned port) {
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // After simplifying, field 1 is the local address and field 3 the state, where 0A means
        // LISTEN. The size check passes over the empty last line.
        if (f.size() > 3 && f[1] == local && f[3] == "0A")
            return true;
    }
    return false;
}

} // namespace

unsigned free_loopback_port() {
    // The socket never carried a connection, so closing it frees the number at once. Nothing
    // reserves it afterwards, so the caller should bind it soon.
    unsigned port = 0;
    ::close(loopback_listener(&port));
    return port;
}

Ser2net::Ser2net(const std::string& device_path) {
    m_port = free_loopback_port();
    const QString config = m_dir.filePath("ser2net.yaml");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("connection: &controller\n"
               "  accepter: telnet(rfc2217),tcp,127.0.0.1," +
               QByteArray::number(m_port) +
               "\n"
               "  connector: serialdev," +
               QByteArray::fromStdString(device_path) + ",19200s81,local\n");
    // Flushes the configuration to disk before ser2net reads it.
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -n: stay in the foreground, -u: no UUCP lock files, -P: a pid file of its own.
    m_process.start("ser2net", {"-n", "-u", "-c", config, "-P", m_dir.filePath("ser2net.pid")});
    if (!m_process.waitForStarted(5000))
        return;
    QDeadlineTimer deadline(10000);
    // A started process may not have opened its port yet, so the kernel's table is polled until
    // the listener shows up or 10 s pass.
    while (!listening(m_port) && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        QThread::msleep(5);
    m_started = listening(m_port);
}

Ser2net::~Ser2net() {
    end_process(m_process);
}

std::string Ser2net::url() const {
    return "rfc2217://127.0.0.1:" + std::to_string(m_port);
}

void Ser2net::stop() {
    m_process.kill();
    // Waiting here lets the destructor find the process already ended.
    m_process.waitForFinished(5000);
}

FakeComPortServer::FakeComPortServer(std::uint8_t parity) : m_parity(parity) {
    // The listener and its port must exist before the thread starts, because serve() polls the
    // socket. Clients that connect before the first poll wait in the backlog.
    m_listener = loopback_listener(&m_port);
    ::listen(m_listener, 4);
    m_thread = std::thread(&FakeComPortServer::serve, this);
}

FakeComPortServer::~FakeComPortServer() {
    // The order matters: the thread uses the listener until it is joined, so the socket is closed
    // last. Both polls in serve() time out after 20 ms, which is how soon an idle thread sees the
    // flag.
    m_stop.store(true);
    m_thread.join();
    ::close(m_listener);
}

std::string FakeComPortServer::url() const {
    return "rfc2217://127.0.0.1:" + std::to_string(m_port);
}

void FakeComPortServer::serve() {
    using namespace telnet;
    while (!m_stop.load()) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Opens the negotiation unasked: binary in both directions, and a request that the client
        // enable the COM port option.
        const std::vector<std::uint8_t> hello{kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kDo, kComPort};
        (void)!::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
        // A new parser for each connection, so a command cut off by a disconnect cannot spill into
        // the next one.
        TelnetStream stream;
        while (!m_stop.load()) {
            pollfd c{fd, POLLIN, 0};
            if (::poll(&c, 1, 20) <= 0)
                continue;
            std::uint8_t buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // 0 means the client closed; the outer loop then waits for another.
            if (n <= 0)
                break;
            std::vector<std::uint8_t> data;
            std::vector<TelnetStream::Command> commands;
            stream.feed(buffer, static_cast<std::size_t>(n), data, commands);
            for (const auto& command : commands) {
                // Only COM port subnegotiations with a command byte get a reply. Other verbs and
                // plain data are read and dropped.
                if (command.verb != kSb || command.option != kComPort || command.payload.empty())
                    continue;
                std::vector<std::uint8_t> value(command.payload.begin() + 1, command.payload.end());
                // Command 3 is SET-PARITY; every other value is echoed back as the confirmed
                // setting.
                if (command.payload[0] == 3)
                    value = {m_parity};
                // A server's reply code is the request's plus 100: a parity request, 3, is
                // answered with 103 followed by m_parity.
                std::vector<std::uint8_t> reply{kIac, kSb, kComPort,
                                                static_cast<std::uint8_t>(command.payload[0] + 100)};
                // A 255 byte inside the value would otherwise be read as IAC and break the reply.
                const std::vector<std::uint8_t> escaped_value = escaped(value);
                reply.insert(reply.end(), escaped_value.begin(), escaped_value.end());
                reply.insert(reply.end(), {kIac, kSe});
                (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    }
}

SilentListener::SilentListener() {
    // No accept follows, so clients stay in the backlog, connected but unanswered, until the
    // socket is closed.
    m_fd = loopback_listener(&m_port);
    ::listen(m_fd, 4);
}

SilentListener::~SilentListener() {
    ::close(m_fd);
}

std::string SilentListener::url() const {
    return "rfc2217://127.0.0.1:" + std::to_string(m_port);
}
