/*
 * Plays the far end of the serial line and records what the program under test does with it. Bytes
 * pass through a pseudo-terminal driven from its master side, or through a simulator process whose
 * tab-separated output is parsed into frames. Port names reach the program through an ini file
 * that can be rewritten during a test. The logging pacer, messages and writer append to one
 * EventLog, so pauses, prompts and writes can be compared in the order they happened, and its
 * mutex lets a worker append while the test reads.
 */
#include "LinkTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

Pty::Pty(Mode mode) {
    // Non-blocking mode is what lets drain_master stop at an empty line and write_master see
    // EAGAIN. O_NOCTTY keeps the terminal from becoming the test process's controlling one.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // The slave can be opened only after grantpt and unlockpt. ptsname returns a static buffer, so
    // the path is copied at once.
    m_slave_path = ::ptsname(m_master);
    m_slave = ::open(m_slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (mode == Mode::Raw) {
        // cfmakeraw edits existing settings, so they are fetched first. It turns echo off; with
        // echo on, bytes written to the master would come back in read_master.
        termios t{};
        ::tcgetattr(m_slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
}

Pty::~Pty() {
    ::close(m_slave);
    ::close(m_master);
}

void Pty::write_master(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        // A write may take only part of the bytes, so done advances by what was accepted. A full
        // line gives EAGAIN and is retried after a millisecond, with no time limit: the call
        // returns once everything is accepted.
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("pty master write failed");
        else
            ::usleep(1000);
    }
}

int Pty::slave_waiting() const {
    int n = 0;
    // -1 marks a failed query, as distinct from 0 for an empty line.
    return ::ioctl(m_slave, FIONREAD, &n) == 0 ? n : -1;
}

Bytes Pty::read_master(std::size_t n, int timeout_ms) {
    Bytes out;
    // The deadline runs from the call and covers the whole read, so fewer than n bytes, or none,
    // may come back.
    QDeadlineTimer deadline(timeout_ms);
    while (out.size() < n && !deadline.hasExpired()) {
        pollfd p{m_master, POLLIN, 0};
        // The remaining time can reach 0 after the loop's check; at least 1 ms is waited.
        if (::poll(&p, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        std::uint8_t buf[4096];
        // Takes no more than is still wanted: with n = 6 and 4 bytes held, at most 2 are read and
        // the rest stay for the next call.
        const ssize_t got = ::read(m_master, buf, std::min(sizeof buf, n - out.size()));
        if (got > 0)
            out.insert(out.end(), buf, buf + got);
    }
    return out;
}

Bytes Pty::drain_master() {
    Bytes out;
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t got = ::read(m_master, buf, sizeof buf);
        if (got <= 0)
            return out;
        out.insert(out.end(), buf, buf + got);
    }
}

PortMap::PortMap(const std::map<std::string, std::string>& devices) {
    set(devices);
}

void PortMap::set(const std::map<std::string, std::string>& devices) {
    QSettings ini(m_dir.path() + "/" + AppSettings::file_name(), QSettings::IniFormat);
    for (int n = 1; n <= 5; ++n) {
        const std::string name = "COM" + std::to_string(n);
        const auto it = devices.find(name);
        // All five names are written on every call, so a port left out loses its earlier device:
        // given only COM2, COM1 becomes missing-COM1 inside the directory. The start entry
        // differs, as an absent one leaves the earlier value in place.
        const std::string device = it != devices.end() ? it->second : path("missing-" + name);
        ini.setValue("ports/" + QString::fromStdString(name), QString::fromStdString(device));
    }
    if (const auto it = devices.find("start"); it != devices.end())
        ini.setValue("ports/start", QString::fromStdString(it->second));
    ini.sync();
}

std::vector<PortRecord> FakeEnumerator::ports() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

void FakeEnumerator::set(std::vector<PortRecord> records) {
    std::lock_guard lock(m_mutex);
    m_records = std::move(records);
}

Controller::Controller(const std::string& link_path, const QStringList& extra) : m_link_path(link_path) {
    QStringList args{"--link", QString::fromStdString(link_path)};
    args += extra;
    // Keeps stderr out of the output that frames() parses.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(VESTOMARK_CTLSIM), args);
    if (!m_process.waitForStarted(5000))
        return;
    // A link that leads to a device (a stale one from an earlier run leads nowhere).
    const auto linked = [&] {
        const QFileInfo info(QString::fromStdString(link_path));
        return info.isSymLink() && info.exists();
    };
    QDeadlineTimer deadline(5000);
    // A running process has not necessarily made its device yet, so the link is polled for up to 5
    // s. A timeout throws nothing; the test has to check started().
    while (!linked() && !deadline.hasExpired())
        QThread::msleep(5);
    m_started = linked();
}

void end_process(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
}

Controller::~Controller() {
    end_process(m_process);
}

void Controller::kill() {
    frames(); // keep what it logged
    m_process.kill();
    m_process.waitForFinished(5000);
}

std::vector<Controller::Frame> Controller::frames() {
    // QProcess fills its buffer only in an event loop or a wait call; zero-length waits pull in
    // what has arrived without blocking.
    while (m_process.waitForReadyRead(0)) {
    }
    m_pending += m_process.readAllStandardOutput();
    // Only complete lines are taken. A partial last line stays in m_pending until a later call
    // brings its end.
    for (qsizetype nl = m_pending.indexOf('\n'); nl >= 0; nl = m_pending.indexOf('\n')) {
        const QList<QByteArray> parts = m_pending.left(nl).split('\t');
        m_pending.remove(0, nl + 1);
        // Shorter lines are dropped. Tabs beyond the second belong to the name: "12", "FE", "a",
        // "b" gives ms 12, hex "FE" and name "a", tab, "b".
        if (parts.size() >= 3)
            m_frames.push_back({parts[0].toLongLong(), parts[1].toStdString(), parts.mid(2).join('\t').toStdString()});
    }
    return m_frames;
}

int Controller::count(const std::string& name) {
    int n = 0;
    for (const auto& f : frames())
        n += f.name == name;
    return n;
}

std::string Controller::last_name() {
    const auto f = frames();
    return f.empty() ? std::string() : f.back().name;
}

void EventLog::add(std::string event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
}

std::vector<std::string> EventLog::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

void EventLog::clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

void LoggedPacer::pause_ms(int ms) {
    m_log.add("pause " + std::to_string(ms));
    FakePacer::pause_ms(ms);
}

void LoggedMessages::show_message(const std::string& text, const std::string& caption, Icon icon) {
    m_log.add("message " + text);
    FakeMessages::show_message(text, caption, icon);
}

bool LoggedMessages::ask(const std::string& text, const std::string& caption, Icon icon) {
    m_log.add("ask " + text);
    return FakeMessages::ask(text, caption, icon);
}

void RecordingWriter::queue_outcomes(std::initializer_list<WriteOutcome> outcomes) {
    std::lock_guard lock(m_mutex);
    // Appends, so outcomes queued earlier are still used first.
    m_outcomes.insert(m_outcomes.end(), outcomes.begin(), outcomes.end());
}

std::vector<Bytes> RecordingWriter::frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

WriteOutcome RecordingWriter::write_with_wait(const Bytes& frame, int) {
    WriteOutcome outcome = WriteOutcome::CompletedAtOnce;
    {
        std::lock_guard lock(m_mutex);
        // The frame is kept whatever outcome is scripted, so failed attempts and repeats show up
        // in frames() too.
        m_frames.push_back(frame);
        if (!m_outcomes.empty()) {
            outcome = m_outcomes.front();
            m_outcomes.pop_front();
        }
    }
    // Logged after the writer's own lock is released, so the two mutexes are never held together.
    m_log.add("write " + bytes_to_hex(frame));
    return outcome;
}

Bytes hex_bytes(const std::string& spaced_hex) {
    Bytes out;
    // Repeated spaces are skipped, and a part that is not hexadecimal becomes 0.
    for (const QString& part : QString::fromStdString(spaced_hex).split(' ', Qt::SkipEmptyParts))
        out.push_back(static_cast<std::uint8_t>(part.toUInt(nullptr, 16)));
    return out;
}

void add_day(ScheduleDatabase& db, int day, int steps) {
    const std::string week = format_item(day);
    // An UPDATE changes nothing when the week has no row, so the database must already hold one
    // for this day.
    db.execute("UPDATE PreSendTable SET AllSteps = ?1, H_PowerOn = '0x06,', M_PowerOn = '0x1e,', "
               "H_PowerOff = '0x16,', M_PowerOff = '0x00,' WHERE week = ?2",
               {format_item(steps), week});
    // ?2 fills step, Minutes and Music alike, so step 3 plays music 3 at minute 3. With steps at 0
    // only the header changes.
    for (int s = 1; s <= steps; ++s)
        db.execute("INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
                   "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', "
                   "'0x0c,', '0x01,', ?1, '', ?2, ?3, '0x08,', ?2, '0x00,', '0x05,', ?2, '0x02,', "
                   "'0x01,0x00,0x80,', '', '', '')",
                   {week, format_item(s), static_cast<long long>(s)});
}
