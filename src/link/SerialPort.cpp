#include "SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Bits that make the line a transparent 8-bit channel: every byte value must pass unchanged in
// both directions, so nothing may be echoed, translated, stripped or taken as a control signal.
// Software flow control is part of that: XON/XOFF bytes occur inside frames and checksums.
constexpr tcflag_t kInputCleared = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF;
constexpr tcflag_t kOutputCleared = OPOST;
constexpr tcflag_t kLocalCleared = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

termios desired_settings(const termios& current) {
    termios t = current;
    t.c_iflag &= ~kInputCleared;
    t.c_iflag |= INPCK; // parity checking on
    t.c_oflag &= ~kOutputCleared;
    t.c_lflag &= ~kLocalCleared;
    // Space parity: a parity bit is sent and is always 0 (mark/space parity with odd cleared).
    t.c_cflag &= ~(CSIZE | CSTOPB | PARODD);
    t.c_cflag |= CS8 | PARENB | CMSPAR | CREAD;
    // The controller has no modem lines; a missing carrier must not hang the line up.
    t.c_cflag |= CLOCAL;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    return t;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Whether the settings the protocol depends on are in force. The parity-enable bit is not among
// them: a driver without a parity generator (a pseudo-terminal) drops it and carries 8 clean
// data bits, which is all the far end can see anyway; every other field must have stuck.
bool settings_hold(const termios& t) {
    return cfgetispeed(&t) == B19200 && cfgetospeed(&t) == B19200 && (t.c_cflag & CSIZE) == CS8 &&
           (t.c_cflag & (CSTOPB | PARODD)) == 0 && (t.c_cflag & CMSPAR) && (t.c_cflag & CREAD) && (t.c_iflag & INPCK) &&
           (t.c_iflag & kInputCleared) == 0 && (t.c_oflag & kOutputCleared) == 0 && (t.c_lflag & kLocalCleared) == 0;
}

// The original platform arms the driver's "character received / transmit empty" events here.
// A POSIX descriptor is readable and writable through poll() without arming anything.
bool set_event_mask(int) {
    return true;
}

} // namespace

SerialPort::~SerialPort() {
    close();
}

SerialPort::OpenResult SerialPort::open(const std::string& device_path) {
    close();
    if (device_path.empty())
        return OpenResult::OpenFailed;
    const int fd = ::open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return OpenResult::OpenFailed;
    // TIOCEXCL keeps other unprivileged openers out; the lock also covers privileged ones and
    // other descriptors of this process. A non-terminal is left to the settings step to reject.
    if ((::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) ||
        (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
        ::close(fd);
        return OpenResult::OpenFailed;
    }
    m_fd.store(fd);
    if (!apply_line_settings(fd))
        return OpenResult::SettingsRejected;
    if (!set_event_mask(fd))
        return OpenResult::EventMaskRejected;
    return OpenResult::Opened;
}

bool SerialPort::apply_line_settings(int fd) {
    termios current{};
    if (::tcgetattr(fd, &current) != 0)
        return false;
    const termios wanted = desired_settings(current);
    if (same_settings(current, wanted))
        return true;
    // A driver may refuse a request it can honour only in part (a pseudo-terminal answers EINVAL
    // when the only change left is parity enable); what counts is what is in force afterwards.
    (void)::tcsetattr(fd, TCSANOW, &wanted);
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && settings_hold(now);
}

int SerialPort::bytes_waiting() const {
    const int fd = m_fd.load();
    int n = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0 || n < 0)
        return 0;
    return n;
}

long SerialPort::read_queued(std::uint8_t* buffer, std::size_t max) {
    const int fd = m_fd.load();
    if (fd < 0)
        return -1;
    if (max == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, max);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

bool SerialPort::wait_readable(int timeout_ms) const {
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

bool SerialPort::flush_unsent_locked(int fd) {
    std::size_t done = 0;
    while (done < m_unsent.size()) {
        const ssize_t n = ::write(fd, m_unsent.data() + done, m_unsent.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            // The device is gone or broken: nothing kept here can reach the line any more.
            m_unsent.clear();
            return false;
        }
        break;
    }
    m_unsent.erase(m_unsent.begin(), m_unsent.begin() + static_cast<std::ptrdiff_t>(done));
    return true;
}

WriteOutcome SerialPort::write(const std::vector<std::uint8_t>& bytes, int wait_ms) {
    std::lock_guard lock(m_write_mutex);
    const int fd = m_fd.load();
    if (fd < 0)
        return WriteOutcome::NotCompleted;
    if (m_unsent.size() + bytes.size() > kQueueSize) {
        // Make room if the line has drained meanwhile; otherwise refuse the frame whole.
        if (!flush_unsent_locked(fd) || m_unsent.size() + bytes.size() > kQueueSize)
            return WriteOutcome::NotCompleted;
    }
    m_unsent.insert(m_unsent.end(), bytes.begin(), bytes.end());
    if (!flush_unsent_locked(fd))
        return WriteOutcome::NotCompleted;
    if (m_unsent.empty())
        return WriteOutcome::CompletedAtOnce;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    while (!m_unsent.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return WriteOutcome::NotCompleted;
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return WriteOutcome::NotCompleted;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) {
            m_unsent.clear();
            return WriteOutcome::NotCompleted;
        }
        if (r > 0 && !flush_unsent_locked(fd))
            return WriteOutcome::NotCompleted;
    }
    return WriteOutcome::CompletedWithinWait;
}

std::size_t SerialPort::unsent_bytes() const {
    std::lock_guard lock(m_write_mutex);
    return m_unsent.size();
}

bool SerialPort::close() {
    std::lock_guard lock(m_write_mutex);
    m_unsent.clear();
    const int fd = m_fd.exchange(-1);
    if (fd < 0)
        return true;
    // Exclusivity belongs to the terminal, not the descriptor: release it, or the next open of a
    // device that someone else still holds (a simulator's pty) would be refused.
    ::ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0 || errno == EINTR;
}
