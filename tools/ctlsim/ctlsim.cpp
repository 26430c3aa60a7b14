// vestomark-ctlsim: plays the broadcast controller on a pseudo-terminal, for tests and demos.
// It logs every frame it receives and answers idle commands and busy queries by scenario.

#include "protocol/DeviceCommands.h"
#include "protocol/HexText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Plays the controller's side of the serial line with a single-threaded poll loop. Setup opens a
// pseudo-terminal, keeps its slave side open and makes the line raw, and only then publishes the
// device under the link path. The loop gathers bytes from the master side, cuts them into frames,
// logs them and decides by option and running count whether a reply goes out now, later or not at
// all. A signal and the vanish option end the loop the same way, through a stop flag and a wake
// pipe, so both lead to the removal of the link.
const char* const kHelp = R"(Usage: vestomark-ctlsim --link PATH [options]

Plays the broadcast controller on a pseudo-terminal. The terminal's device is made
reachable as a symbolic link at PATH (a stale link there is replaced; any other
file is left alone and the simulator refuses to start). Point a port name at PATH
in vestomark.ini, e.g. [ports] COM1=PATH.

Every frame received is logged as one line: milliseconds since start, the bytes in
hex, the command's name, and "BAD CHECKSUM" when the checksum fails. Bytes that
cannot start a frame are logged as "garbage", a frame cut short as "incomplete".

Options:
  --link PATH         where to put the symbolic link (required)
  --mode MODE         ready  answer each idle command and busy query with FD 00 (default)
                      silent never answer
                      fault  answer with 00 (a line fault)
  --answer-after N    leave the first N idle commands and busy queries unanswered
  --stop-after N      answer nothing after the N-th frame received
  --busy-answers N    answer the first N busy queries, then nothing at all (a
                      controller that goes silent during an upload)
  --ignore-busy       answer idle commands but never a busy query (a controller
                      that cannot take a day)
  --reply-delay MS    send each reply MS milliseconds after its frame arrived (a
                      controller busy with something else answers late)
  --vanish-after KIND:N  end at once after the N-th frame of that kind (task, busy
                      query as busy, day header as header, idle), once it is
                      answered: an adapter pulled at that moment
  --answer-all        answer every frame with a valid checksum (day headers, tasks,
                      end of day, disconnect) as well, like a controller that
                      acknowledges what it stores
  --flood             send the mode's reply bytes without pause, at the line's
                      rate (FD 00 for ready, 00 for fault, 55 for silent)
  --log FILE          write the log to FILE instead of standard output
  --help              show this text
  --version           show the version

Ends on SIGINT or SIGTERM and removes its link.
)";

enum class Mode { Ready, Silent, Fault };

// For stop_after and busy_answers a negative value means no limit, because 0 is a real one:
// --stop-after 0 answers nothing from the start.
struct Options {
    std::string link;
    Mode mode = Mode::Ready;
    long answer_after = 0;
    long stop_after = -1;
    long busy_answers = -1;
    bool answer_all = false;
    bool ignore_busy = false;
    long reply_delay_ms = 0;
    std::string vanish_kind; // a frame name, empty: never
    long vanish_after = 0;
    bool flood = false;
    std::string log;
};

// Written from a signal handler, hence the type; the loop reads it before and after each poll.
volatile std::sig_atomic_t g_stop = 0;
// Polled beside the master. Without it, a signal that lands just after the loop has looked at
// g_stop would be missed by a poll that has no timeout.
int g_wake_pipe[2] = {-1, -1};

// Also called directly to make the device vanish. The flag is set before the write, so whoever is
// woken finds it set. A failed write on a full pipe does no harm, since the pipe is then readable
// already; nothing drains it, because the loop ends.
void on_signal(int) {
    g_stop = 1;
    const char c = 0;
    (void)!::write(g_wake_pipe[1], &c, 1);
}

// Takes a whole number of 0 or more and leaves out untouched on failure. An empty text, trailing
// characters ("12x") and a value too large for long are refused; errno is cleared first because
// strtol does not reset it on success.
bool parse_count(const char* text, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0)
        return false;
    out = v;
    return true;
}

// 0: run, 1: help or version shown, 2: usage error.
int parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches none of its branches and ends as an
        // unexpected argument.
        const bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 1;
        } else if (a == "--version") {
            std::printf("vestomark-ctlsim %s\n", VESTOMARK_VERSION);
            return 1;
        } else if (a == "--flood") {
            o.flood = true;
        } else if (a == "--ignore-busy") {
            o.ignore_busy = true;
        } else if (a == "--reply-delay" && has_value) {
            if (!parse_count(argv[++i], o.reply_delay_ms)) {
                std::fprintf(stderr, "vestomark-ctlsim: --reply-delay needs a whole number\n");
                return 2;
            }
        } else if (a == "--vanish-after" && has_value) {
            const std::string v = argv[++i];
            // "busy:3" gives colon 4, kind "busy" and the count read from offset 5. Without a
            // colon the whole text becomes the kind, and the npos test below must come first so
            // that no offset is computed from it.
            const auto colon = v.find(':');
            const std::string kind = v.substr(0, colon);
            const std::map<std::string, std::string> names{
                {"task", "task"}, {"busy", "busy query"}, {"header", "day header"}, {"idle", "idle"}};
            // N of 0 is refused because the count is raised before it is compared, so it would
            // never match.
            if (colon == std::string::npos || !names.count(kind) ||
                !parse_count(v.c_str() + colon + 1, o.vanish_after) || o.vanish_after == 0) {
                std::fprintf(stderr, "vestomark-ctlsim: --vanish-after needs KIND:N (task, busy, header or idle)\n");
                return 2;
            }
            // Stored as the name frame_name gives, since on_frame compares the two texts: "busy"
            // becomes "busy query".
            o.vanish_kind = names.at(kind);
        } else if (a == "--answer-all") {
            o.answer_all = true;
        } else if (a == "--link" && has_value) {
            o.link = argv[++i];
        } else if (a == "--log" && has_value) {
            o.log = argv[++i];
        } else if (a == "--mode" && has_value) {
            const std::string m = argv[++i];
            if (m == "ready")
                o.mode = Mode::Ready;
            else if (m == "silent")
                o.mode = Mode::Silent;
            else if (m == "fault")
                o.mode = Mode::Fault;
            else {
                std::fprintf(stderr, "vestomark-ctlsim: unknown mode '%s'\n", m.c_str());
                return 2;
            }
        } else if (a == "--answer-after" && has_value) {
            if (!parse_count(argv[++i], o.answer_after)) {
                std::fprintf(stderr, "vestomark-ctlsim: --answer-after needs a whole number\n");
                return 2;
            }
        } else if (a == "--stop-after" && has_value) {
            if (!parse_count(argv[++i], o.stop_after)) {
                std::fprintf(stderr, "vestomark-ctlsim: --stop-after needs a whole number\n");
                return 2;
            }
        } else if (a == "--busy-answers" && has_value) {
            if (!parse_count(argv[++i], o.busy_answers)) {
                std::fprintf(stderr, "vestomark-ctlsim: --busy-answers needs a whole number\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "vestomark-ctlsim: unexpected argument '%s' (see --help)\n", a.c_str());
            return 2;
        }
    }
    // Checked after the loop, so that --help and --version work without a link.
    if (o.link.empty()) {
        std::fprintf(stderr, "vestomark-ctlsim: --link PATH is required (see --help)\n");
        return 2;
    }
    return 0;
}

// The same line settings the program asks for; on a pty this above all makes the line raw, so
// that nothing the simulator sends is echoed back to it or translated.
void set_line(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    ::cfmakeraw(&t);
    // These flags must follow cfmakeraw, which turns parity off. PARENB with CMSPAR and without
    // PARODD means space parity: the parity bit is always 0.
    t.c_cflag &= ~(CSTOPB | PARODD);
    t.c_cflag |= CS8 | PARENB | CMSPAR | CREAD | CLOCAL;
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    ::tcsetattr(fd, TCSANOW, &t);
}

bool make_link(const std::string& target, const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself. With stat, a stale link whose device is gone would seem
    // absent, and symlink would then fail because the name exists.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "vestomark-ctlsim: %s exists and is not a symbolic link; not replacing it\n",
                         path.c_str());
            return false;
        }
        ::unlink(path.c_str());
    }
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "vestomark-ctlsim: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Removes the link only while it still points to this run's device, so a link that another
// simulator has since put at the same path stays. readlink does not terminate its text, hence the
// explicit length.
void remove_link(const std::string& target, const std::string& path) {
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target)
        ::unlink(path.c_str());
}

class Simulator {
public:
    // Keeps a reference to the options, which must outlive the simulator. The silent mode's byte
    // reaches the line through flood only, as on_frame answers nothing in that mode.
    Simulator(const Options& o, int master, std::FILE* log) : m_o(o), m_master(master), m_log(log) {
        if (o.mode == Mode::Ready)
            m_reply = {kReadyByte, 0x00};
        else if (o.mode == Mode::Fault)
            m_reply = {kLineFaultByte};
        else
            m_reply = {0x55};
    }

    int run() {
        std::vector<std::uint8_t> chunk(4096);
        while (!g_stop) {
            pollfd fds[2] = {{m_master, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
            // With nothing pending the poll may sleep until input or a signal. A partial frame
            // needs a regular wake-up, or its time-out would go unnoticed on a quiet line.
            int timeout = m_pending.empty() ? -1 : 100;
            if (m_o.flood)
                timeout = kFloodTickMs;
            if (!m_replies.empty()) {
                // The earliest delayed reply shortens the wait: due at 1250 with the clock at 1200
                // gives 50 ms, even if a partial frame asked for 100. An overdue one gives 0, and
                // poll returns at once.
                const long long wait = std::max(0LL, m_replies.front() - now_ms());
                timeout = timeout < 0 ? static_cast<int>(wait) : std::min(timeout, static_cast<int>(wait));
            }
            const int r = ::poll(fds, 2, timeout);
            // An interrupted poll is no failure; it goes on to the stop check below.
            if (r < 0 && errno != EINTR)
                return 1;
            if (g_stop)
                break;
            // Input is looked at before a hang-up, so that bytes still buffered are read. The
            // pauses keep the loop from spinning while the error or hang-up lasts.
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(m_master, chunk.data(), chunk.size());
                if (n > 0) {
                    m_pending.insert(m_pending.end(), chunk.begin(), chunk.begin() + n);
                    m_last_input = now_ms();
                    parse();
                } else if (n < 0 && errno == EIO) {
                    // No slave side open; the simulator keeps one open, so this is transient.
                    ::usleep(50 * 1000);
                }
            } else if (fds[0].revents & POLLHUP) {
                ::usleep(50 * 1000);
            }
            if (m_o.flood)
                flood();
            send_due_replies();
            // Runs after parse, so whatever is left is an unfinished frame. The time counts from
            // the last bytes received, not from the frame's start, so a slow sender that keeps
            // sending is not cut off.
            if (!m_pending.empty() && now_ms() - m_last_input > kIncompleteMs)
                drop_incomplete();
        }
        return 0;
    }

private:
    static constexpr long long kIncompleteMs = 500;
    static constexpr int kFloodTickMs = 5;
    // Integer division: 1745 bytes a second.
    static constexpr long long kLineBytesPerSecond = 19200 / 11;
    // The length byte counts one byte more than the payload.
    static constexpr std::size_t kMaxLength = 1 + kMaxPayload;

public:
    static long long now_ms() {
        using namespace std::chrono;
        // Set by the first call, which is why main calls this before anything else. The steady
        // clock keeps delays and log times unaffected by changes to the system time.
        static const auto start = steady_clock::now();
        return duration_cast<milliseconds>(steady_clock::now() - start).count();
    }

private:
    void log_line(const Bytes& bytes, const std::string& what) {
        // Flushed line by line, so that a test following the log sees a frame as soon as it is
        // handled.
        std::fprintf(m_log, "%lld\t%s\t%s\n", now_ms(), bytes_to_hex(bytes).c_str(), what.c_str());
        std::fflush(m_log);
    }

    void take_garbage(std::size_t n) {
        if (n == 0)
            return;
        log_line(Bytes(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n)), "garbage");
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
    }

    // Takes as many whole frames as the buffer holds. On return the buffer is empty or begins with
    // a start byte, which drop_incomplete relies on.
    void parse() {
        for (;;) {
            std::size_t start = 0;
            while (start < m_pending.size() && m_pending[start] != kFrameStart)
                ++start;
            take_garbage(start);
            // The length byte has not arrived yet; a lone start byte stays for the next read.
            if (m_pending.size() < 2)
                return;
            const std::size_t length = m_pending[1];
            // Only the start byte is given up, not what follows, because a real frame may begin
            // within the next bytes.
            if (length < 1 || length > kMaxLength) {
                take_garbage(1); // a start byte that cannot begin a frame
                continue;
            }
            // Start byte, length byte and checksum come on top of the counted bytes: a length of 1
            // makes a frame of 4 bytes.
            const std::size_t size = length + 3;
            if (m_pending.size() < size)
                return;
            const Bytes frame(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(size));
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(size));
            on_frame(frame);
        }
    }

    // A frame start that never got its whole frame: it and what followed up to the next start
    // byte go out as one line, and parsing resumes there.
    void drop_incomplete() {
        // Begins behind the first byte, itself a start byte, so that at least one byte goes and
        // the buffer shrinks.
        std::size_t n = 1;
        while (n < m_pending.size() && m_pending[n] != kFrameStart)
            ++n;
        log_line(Bytes(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n)), "incomplete");
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        // Whole frames may have been waiting behind a length that promised too much; they are
        // handled now. What still remains gets a fresh 500 ms.
        parse();
        m_last_input = now_ms();
    }

    void on_frame(const Bytes& frame) {
        const Bytes body(frame.begin(), frame.end() - 1);
        // The checksum covers everything before the last byte. A frame that fails it is logged but
        // neither counted nor answered, so the N of the options counts good frames only.
        const bool good = frame_checksum(body) == frame.back();
        const std::string name(frame_name(frame));
        log_line(frame, good ? name : name + "\tBAD CHECKSUM");
        if (!good)
            return;
        ++m_frames;
        // Whatever this frame gets, the device is gone right after it.
        struct VanishAfter {
            // Decided here, acted on in the destructor, so that it holds for every return below
            // and comes after an immediate reply. The count rises only for frames of the chosen
            // kind.
            bool now;
            ~VanishAfter() {
                if (now)
                    on_signal(0);
            }
        } vanish{name == m_o.vanish_kind && ++m_of_vanish_kind == m_o.vanish_after};
        const bool poll = name == "idle" || name == "busy query";
        if (!poll && !m_o.answer_all)
            return;
        // Counted before the test: with --answer-after 2 the first two polls give 1 > 2 and 2 > 2
        // and stay unanswered, and the third is answered. Once the busy queries exceed
        // --busy-answers, idle commands go unanswered too.
        m_polls += poll;
        m_busy_queries += name == "busy query";
        const bool answering = m_o.mode != Mode::Silent && m_polls > m_o.answer_after &&
                               (m_o.stop_after < 0 || m_frames <= m_o.stop_after) &&
                               (m_o.busy_answers < 0 || m_busy_queries <= m_o.busy_answers) &&
                               !(m_o.ignore_busy && name == "busy query");
        if (!answering)
            return;
        // The delay is the same for every reply, so appending keeps the queue in order of time and
        // its front is the next one due.
        if (m_o.reply_delay_ms > 0)
            m_replies.push_back(now_ms() + m_o.reply_delay_ms);
        else
            (void)!::write(m_master, m_reply.data(), m_reply.size());
    }

    void send_due_replies() {
        // Sends everything due in one pass, one reply per entry, so replies that fell due together
        // are not merged.
        while (!m_replies.empty() && m_replies.front() <= now_ms()) {
            m_replies.pop_front();
            (void)!::write(m_master, m_reply.data(), m_reply.size());
        }
    }

    // At the line's own pace (19200 baud, 11 bits a byte with parity), as a real controller
    // could: what the pty does not take now is dropped, as on a line nobody reads.
    void flood() {
        const long long now = now_ms();
        // Rounded down: 5 ms owe 5 * 1745 / 1000 = 8 bytes. Within the same millisecond nothing is
        // owed and the start time stays as it is.
        const long long owed = (now - m_flood_since) * kLineBytesPerSecond / 1000;
        if (owed <= 0)
            return;
        m_flood_since = now;
        Bytes burst;
        // The phase carries over between bursts, so a two-byte reply split at the end of one burst
        // goes on with its second byte in the next.
        while (static_cast<long long>(burst.size()) < owed)
            burst.push_back(m_reply[m_flood_phase++ % m_reply.size()]);
        (void)!::write(m_master, burst.data(), burst.size());
    }

    const Options& m_o;
    // Owned by main, like the log; the simulator closes neither.
    int m_master;
    std::FILE* m_log;
    Bytes m_reply;
    Bytes m_pending;
    // When each delayed reply is due, in order.
    std::deque<long long> m_replies;
    long long m_last_input = 0;
    long m_frames = 0;
    long m_polls = 0;
    long m_busy_queries = 0;
    long m_of_vanish_kind = 0;
    long long m_flood_since = 0;
    std::size_t m_flood_phase = 0;
};

} // namespace

// Exits with 0 after a signal, a vanish or a shown help text, 1 when setup or polling fails and 2
// for a usage error.
int main(int argc, char** argv) {
    Simulator::now_ms(); // the log's times count from here
    Options o;
    if (const int r = parse_options(argc, argv, o); r != 0)
        return r == 1 ? 0 : 2;

    std::FILE* log = stdout;
    if (!o.log.empty()) {
        log = std::fopen(o.log.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "vestomark-ctlsim: cannot write %s: %s\n", o.log.c_str(), std::strerror(errno));
            return 1;
        }
    }

    // Non-blocking, so that a reply nobody reads cannot stall the loop once the terminal's buffer
    // is full.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "vestomark-ctlsim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string slave_name = ::ptsname(master);
    // Held open for the whole run, never read: without an open slave the master reports EIO
    // and hangs up whenever the program closes its port to reopen it.
    const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        std::fprintf(stderr, "vestomark-ctlsim: cannot open %s: %s\n", slave_name.c_str(), std::strerror(errno));
        return 1;
    }
    set_line(slave);

    // The pipe must exist before the handlers are installed, since on_signal writes to it. Both
    // ends are non-blocking, so the handler cannot hang.
    if (::pipe(g_wake_pipe) != 0)
        return 1;
    ::fcntl(g_wake_pipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_wake_pipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // If the log goes to a pipe whose reader leaves, the write fails instead of killing the
    // process with its link still in place.
    std::signal(SIGPIPE, SIG_IGN);

    // Made last, so that a program that finds the link meets a raw line and a simulator that can
    // be stopped cleanly.
    if (!make_link(slave_name, o.link))
        return 1;
    // Goes to standard error, as standard output may be carrying the log.
    std::fprintf(stderr, "vestomark-ctlsim: %s -> %s\n", o.link.c_str(), slave_name.c_str());

    Simulator sim(o, master, log);
    const int rc = sim.run();

    remove_link(slave_name, o.link);
    ::close(slave);
    ::close(master);
    if (log != stdout)
        std::fclose(log);
    return rc;
}
