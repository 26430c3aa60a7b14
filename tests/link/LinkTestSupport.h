#pragma once
// Fixtures for the serial link's tests: a pseudo-terminal pair, the controller simulator as a
// child process, a settings directory that points the port names at devices, and a recording
// link writer whose frames, messages and pauses land in one ordered log.

#include "Fakes.h"
#include "link/LinkWriter.h"
#include "link/PortDiscovery.h"
#include "link/UploadSession.h"
#include "protocol/HexText.h"
#include "settings/AppSettings.h"
#include "store/ScheduleDatabase.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A pty whose master the test holds; the slave stays open so the line never hangs up. A Raw
// pty can take data before the program opens it; a Cooked one keeps the terminal defaults
// (echo, line editing, CR/LF translation, XON/XOFF) that the program must switch off itself.
class Pty {
public:
    enum class Mode { Raw, Cooked };
    explicit Pty(Mode mode = Mode::Raw);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& slave_path() const { return m_slave_path; }
    int slave_fd() const { return m_slave; }
    void write_master(const Bytes& bytes);
    // Bytes the slave side holds for reading (they reach it a moment after the master writes).
    int slave_waiting() const;
    // Everything the master can read within timeout_ms after the first byte arrives (up to n bytes).
    Bytes read_master(std::size_t n, int timeout_ms = 2000);
    // Drains what the master holds now.
    Bytes drain_master();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slave_path;
};

// Port names mapped to device paths through vestomark.ini in a temporary directory.
class PortMap {
public:
    // Each port name not given maps to a path that does not exist; a "start" entry is written as
    // the start port.
    explicit PortMap(const std::map<std::string, std::string>& devices = {});
    AppSettings settings() const { return AppSettings::load(m_dir.path().toStdString()); }
    // A path inside the directory, for a simulator's link.
    std::string path(const std::string& name) const {
        return (m_dir.path() + "/" + QString::fromStdString(name)).toStdString();
    }
    void set(const std::map<std::string, std::string>& devices);

private:
    QTemporaryDir m_dir;
};

// Serial devices as the test says they are; they may change while a discovery uses them.
class FakeEnumerator : public PortEnumerator {
public:
    explicit FakeEnumerator(std::vector<PortRecord> records = {}) : m_records(std::move(records)) {}
    std::vector<PortRecord> ports() const override;
    void set(std::vector<PortRecord> records);

private:
    mutable std::mutex m_mutex;
    std::vector<PortRecord> m_records;
};

// Ends a child process of the test: asked first (SIGTERM), killed when it does not end.
void end_process(QProcess& process);

// The controller simulator, running until destroyed.
class Controller {
public:
    struct Frame {
        long long ms;
        std::string hex;
        std::string name;
    };
    // extra: e.g. {"--mode", "silent"}; link_path: where its device appears.
    Controller(const std::string& link_path, const QStringList& extra = {});
    ~Controller();
    bool started() const { return m_started; }
    // Ends the simulator at once, as a pulled cable or a dead adapter would: its device goes away.
    void kill();
    std::vector<Frame> frames();
    int count(const std::string& name);
    std::string last_name();

private:
    QProcess m_process;
    std::string m_link_path;
    QByteArray m_pending;
    std::vector<Frame> m_frames;
    bool m_started = false;
};

// A session's window that answers every question with OK and keeps the messages; shows nothing else.
// The messages may be read once the session's worker has finished.
class QuietView : public UploadView {
public:
    void show_message(const std::string& text, const std::string&, Icon) override { messages.push_back(text); }
    bool ask(const std::string&, const std::string&, Icon) override { return true; }
    void set_status_text(const std::string&) override {}
    void set_progress(int, int, int) override {}
    void set_progress_text(const std::string&) override {}
    void set_dialog_enabled(bool) override {}
    void set_start_enabled(bool) override {}
    std::vector<std::string> messages;
};

// One ordered record of frames written, messages shown and pauses taken.
class EventLog {
public:
    void add(std::string event);
    std::vector<std::string> events() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class LoggedPacer : public FakePacer {
public:
    explicit LoggedPacer(EventLog& log) : m_log(log) {}
    void pause_ms(int ms) override;

private:
    EventLog& m_log;
};

class LoggedMessages : public FakeMessages {
public:
    explicit LoggedMessages(EventLog& log) : m_log(log) {}
    void show_message(const std::string& text, const std::string& caption, Icon icon) override;
    bool ask(const std::string& text, const std::string& caption, Icon icon) override;

private:
    EventLog& m_log;
};

// A link writer that writes nowhere: it logs "write <hex>" and returns scripted outcomes
// (CompletedAtOnce once the script runs out). The write pattern around it is the product's.
class RecordingWriter : public LinkWriter {
public:
    RecordingWriter(Pacer& pacer, EventLog& log) : LinkWriter(pacer), m_log(log) {}
    void queue_outcomes(std::initializer_list<WriteOutcome> outcomes);
    std::vector<Bytes> frames() const;
    // Whether the line counts as gone (the writes still return their scripted outcomes).
    std::atomic<bool> lost{false};
    bool line_lost() const override { return lost.load(); }

protected:
    WriteOutcome write_with_wait(const Bytes& frame, int wait_ms) override;

private:
    EventLog& m_log;
    mutable std::mutex m_mutex;
    std::deque<WriteOutcome> m_outcomes;
    std::vector<Bytes> m_frames;
};

// A day's header (on 06:30, off 22:00) and its tasks 1..steps: step s at s:0s:00, media 05,
// music s, mode 02, zones 01 00 80.
void add_day(ScheduleDatabase& db, int day, int steps);

// "FE 01 0C 0B" -> bytes.
Bytes hex_bytes(const std::string& spaced_hex);
