#include "link/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Bits that make the line a transparent 8-bit channel: every byte value must pass unchanged in
// both directions, so nothing may be echoed, translated, stripped or taken as a control signal.
// Software flow control is part of that: XON/XOFF bytes occur inside frames and checksums.
// Input parity checking is too: with INPCK Linux hands over a byte that arrived with a parity
// error as 0x00 (or drops it, with IGNPAR), and 0x00 is the controller's line-fault reply, so
// one noise hit would end an upload. The program never reads parity error reports, so the
// bytes as received are what it needs; the parity bit itself is still sent (space).
constexpr tcflag_t kInputCleared =
    IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF;
constexpr tcflag_t kOutputCleared = OPOST;
constexpr tcflag_t kLocalCleared = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

termios desired_settings(const termios& current) {
    termios t = current;
    t.c_iflag &= ~kInputCleared;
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

// Unix98 pseudo-terminal slaves (/dev/pts/N) have these character-device majors.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

bool is_pseudo_terminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= kPtySlaveMajorFirst && m <= kPtySlaveMajorLast;
}

} // namespace

bool SerialPort::line_settings_hold(const termios& t, bool pseudo_terminal) {
    // A pseudo-terminal has no parity generator: it drops the parity-enable bit and carries 8
    // clean data bits, which is all its far end can see anyway. A real driver that drops it (or
    // space parity) would send every frame with the wrong parity bit, so there it must stick.
    return cfgetispeed(&t) == B19200 && cfgetospeed(&t) == B19200 && (t.c_cflag & CSIZE) == CS8 &&
           (t.c_cflag & (CSTOPB | PARODD)) == 0 && (t.c_cflag & CMSPAR) && (t.c_cflag & CREAD) &&
           ((t.c_cflag & PARENB) || pseudo_terminal) && (t.c_iflag & kInputCleared) == 0 &&
           (t.c_oflag & kOutputCleared) == 0 && (t.c_lflag & kLocalCleared) == 0;
}

SerialPort::~SerialPort() {
    close();
}

SerialPort::OpenResult SerialPort::open(const std::string& device_path) {
    close();
    m_last_error.store(0);
    if (device_path.empty())
        return OpenResult::OpenFailed;
    const int fd = ::open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_last_error.store(errno);
        return OpenResult::OpenFailed;
    }
    // TIOCEXCL keeps other unprivileged openers out; the lock also covers privileged ones and
    // other descriptors of this process. A non-terminal is left to the settings step to reject.
    if ((::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) ||
        (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
        m_last_error.store(errno);
        ::close(fd);
        return OpenResult::OpenFailed;
    }
    m_held_fd.store(fd);
    if (!apply_line_settings(fd))
        return OpenResult::SettingsRejected;
    // A POSIX descriptor is readable and writable through poll() without arming any event.
    m_fd.store(fd);
    return OpenResult::Opened;
}

bool SerialPort::apply_line_settings(int fd) {
    termios current{};
    if (::tcgetattr(fd, &current) != 0) {
        m_last_error.store(errno);
        return false;
    }
    const termios wanted = desired_settings(current);
    const bool pty = is_pseudo_terminal(fd);
    if (same_settings(current, wanted))
        return line_settings_hold(current, pty);
    // A driver may refuse a request it can honour only in part (a pseudo-terminal answers EINVAL
    // when the only change left is parity enable); what counts is what is in force afterwards.
    (void)::tcsetattr(fd, TCSANOW, &wanted);
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && line_settings_hold(now, pty);
}

int SerialPort::bytes_waiting() const {
    const int fd = m_fd.load();
    int n = 0;
    // A vanished device (an unplugged adapter, a pty whose far end is gone) answers EIO here.
    if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0 || n < 0)
        return -1;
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

long SerialPort::untransmitted(int fd) const {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
        return errno == ENOTTY ? 0 : -1;
    if (queued > 0)
        return queued;
    // The output queue is empty; a UART driver also says whether its shift register is.
    unsigned int lsr = 0;
    if (::ioctl(fd, TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT))
        return 1;
    return 0;
}

void SerialPort::lose(int error) const {
    int none = 0;
    m_lost_error.compare_exchange_strong(none, error != 0 ? error : EIO);
}

WriteOutcome SerialPort::write(const std::vector<std::uint8_t>& bytes, int wait_ms) {
    std::lock_guard lock(m_write_mutex);
    const int fd = m_fd.load();
    if (fd < 0)
        return WriteOutcome::NotCompleted;
    // The device went away at an earlier write: writing on would only fail again, each time with
    // its message, until somebody closes the port.
    if (m_lost_error.load() != 0)
        return WriteOutcome::LineLost;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    // A write that fails outright takes as long as one that does not complete, so the protocol's
    // rhythm does not speed up on a dead line.
    const auto refused = [&] {
        std::this_thread::sleep_until(deadline);
        return WriteOutcome::NotCompleted;
    };
    // The device failed the call outright (errno says why): it is gone.
    const auto failed = [&] {
        lose(errno);
        return refused();
    };
    if (m_unsent.size() + bytes.size() > kQueueSize) {
        // Make room if the line has drained meanwhile; otherwise refuse the frame whole.
        if (!flush_unsent_locked(fd))
            return failed();
        if (m_unsent.size() + bytes.size() > kQueueSize)
            return refused();
    }
    m_unsent.insert(m_unsent.end(), bytes.begin(), bytes.end());
    if (!flush_unsent_locked(fd))
        return failed();

    // A write has completed when its bytes have left the port, not when the driver took them:
    // at 19200 baud a 15-byte frame is on the wire for about 8.6 ms. Drain is polled rather than
    // waited for (tcdrain), so the wait never runs past its deadline.
    bool first_look = true;
    for (;;) {
        if (m_unsent.empty()) {
            const long left_in_driver = untransmitted(fd);
            if (left_in_driver < 0)
                return failed();
            if (left_in_driver == 0)
                return first_look ? WriteOutcome::CompletedAtOnce : WriteOutcome::CompletedWithinWait;
        }
        first_look = false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return WriteOutcome::NotCompleted;
        if (m_unsent.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, kDrainPollMs)));
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return failed();
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) {
            m_unsent.clear();
            errno = EIO;
            return failed();
        }
        if (r > 0 && !flush_unsent_locked(fd))
            return failed();
    }
}

std::size_t SerialPort::unsent_bytes() const {
    std::lock_guard lock(m_write_mutex);
    return m_unsent.size();
}

bool SerialPort::close() {
    std::lock_guard lock(m_write_mutex);
    m_unsent.clear();
    m_lost_error.store(0);
    m_fd.store(-1);
    const int fd = m_held_fd.exchange(-1);
    if (fd < 0)
        return true;
    // Exclusivity belongs to the terminal, not the descriptor: release it, or the next open of a
    // device that someone else still holds (a simulator's pty) would be refused.
    ::ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0 || errno == EINTR;
}
