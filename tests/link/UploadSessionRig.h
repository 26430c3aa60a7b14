#pragma once
// A recording view and a scripted line for the upload session, the events each records, and a rig
// that runs a session on a test database through them.

#include "LinkTestSupport.h"
#include "TestDb.h"
#include "link/UploadSession.h"
#include "protocol/DeviceCommands.h"
#include "store/ScheduleDatabase.h"

#include <QtTest>

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

using Events = std::vector<std::string>;
using Setup = std::function<void(ScheduleDatabase&)>;
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(WriteOutcome)

// Frames written out by hand (checksum included), independent of the product's builders.
inline std::string frame(std::uint8_t command, const Bytes& payload) {
    Bytes b{0xFE, static_cast<std::uint8_t>(payload.size() + 1), command};
    for (auto x : payload)
        b.push_back(x);
    unsigned sum = 0;
    for (auto x : b)
        sum += x;
    b.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return "write " + bytes_to_hex(b);
}

inline const std::string kIdle = "write FE 03 09 10 24 3E";
inline const std::string kBusyQuery = "write FE 03 09 01 24 2F";
inline const std::string kEndOfDay = "write FE 01 0B 0A";
inline const std::string kDisconnect = "write FE 01 0C 0B";
inline const std::string kBusyMessage = "message The machine is busy, please try again later!";
inline const std::string kFailedMessage = "message Download failed, please re-download!";
inline const std::string kSentMessage = "message 发送成功！";
inline const std::string kSelectStatus = "status PLEASE SELECT THE CHECK BOXES TO UPLOAD WEEKS TASK";
inline const std::string kTimedOut = "message Connection timed out!Please click the OK button to try to reconnect";
inline const std::string kLost =
    "message Connection has been disconnected, please check the line connection and then re-download!";
inline const Events kReset{"progress 0..116 @0", "progress text "};
inline const Events kStart{"dialog off", "dialog on"};
// The worker's two closing idle commands and a successful session's two before them.
inline const Events kSuccessEnd{kSelectStatus, kIdle, kIdle, "dialog on", kIdle, kIdle};
inline const Events kFailureEnd{kSelectStatus, kDisconnect, kSentMessage, kFailedMessage, "dialog on", kIdle, kIdle};

// The task of a day's step s in these fixtures: s:0s:00, media 05, music s, mode 02, zones 01 00 80.
inline std::string task_write(std::uint8_t day, std::uint8_t step) {
    return frame(0x01, {day, step, 8, step, 0, 0x05, 0x02, step, 0x01, 0x00, 0x80});
}

inline std::string header_write(std::uint8_t day, std::uint8_t steps) {
    return frame(0x0A, {day, steps, 6, 30, 22, 0});
}

inline Events concat(std::initializer_list<Events> parts) {
    Events out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline QString joined(const Events& events) {
    QStringList out;
    for (const auto& e : events)
        out << QString::fromStdString(e);
    return out.join("\n");
}

// The window, recorded. Calls from any thread but the one that made it (the worker's) wait while
// the view is held, as a worker waits for a busy interface thread.
class RecordingView : public UploadView {
public:
    explicit RecordingView(EventLog& log) : m_log(log), m_ui(std::this_thread::get_id()) {}
    void hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_cv.notify_all();
    }

    void show_message(const std::string& text, const std::string& caption, Icon) override {
        add("message " + text + (caption.empty() ? "" : " | " + caption));
    }
    bool ask(const std::string& text, const std::string& caption, Icon icon) override {
        add("ask " + text + " | " + caption + (icon == Icon::Information ? " | information" : ""));
        return false;
    }
    void set_status_text(const std::string& text) override { add("status " + text); }
    void set_progress(int lower, int upper, int pos) override {
        add("progress " + std::to_string(lower) + ".." + std::to_string(upper) + " @" + std::to_string(pos));
    }
    void set_progress_text(const std::string& text) override { add("progress text " + text); }
    void set_dialog_enabled(bool on) override { add(on ? "dialog on" : "dialog off"); }
    void set_start_enabled(bool on) override { add(on ? "start on" : "start off"); }

private:
    void add(std::string event) {
        if (std::this_thread::get_id() != m_ui) {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return !m_held; });
        }
        m_log.add(std::move(event));
    }
    EventLog& m_log;
    const std::thread::id m_ui;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
};

// The upload link, recorded: each line check takes the next scripted read (nothing arrived, by
// default) and may run a hook first, e.g. the monitor's polls that happen meanwhile.
class FakeLine : public UploadLine {
public:
    FakeLine(RecordingWriter& writer, EventLog& log) : m_writer(writer), m_log(log) {}
    void script(std::initializer_list<Read> reads) { m_reads.insert(m_reads.end(), reads); }
    void on_check(int n, std::function<void()> hook) {
        m_hook_at = n;
        m_hook = std::move(hook);
    }
    std::atomic<std::uint8_t> buffer{0x05};
    std::atomic<bool> slow{false};

    LinkWriter& writer() override { return m_writer; }
    Read fill_and_read() override {
        if (++m_checks == m_hook_at && m_hook)
            m_hook();
        Read r{true, 0x05};
        if (stale_reply.exchange(false))
            r.first_byte = kReadyByte;
        else if (!m_reads.empty()) {
            r = m_reads.front();
            m_reads.pop_front();
        }
        buffer = r.first_byte;
        m_ready_checks += r.first_byte == kReadyByte;
        m_log.add(std::string("check ") + (r.completed_at_once ? "" : "late ") + bytes_to_hex({r.first_byte}));
        return r;
    }
    std::uint8_t first_byte() const override { return buffer; }
    // A controller that is there answers each busy query with a ready reply, which some read
    // (the monitor's, most often) takes; a silent one does not.
    std::uint64_t ready_reads() const override {
        std::uint64_t n = m_ready_checks;
        if (answers_busy_queries)
            for (const Bytes& frame : m_writer.frames())
                n += frame == busy_query_frame();
        return n;
    }
    // What was received before is gone, a reply already waiting included.
    std::uint64_t discard_received() override {
        stale_reply = false;
        return ready_reads();
    }
    void set_slow_poll(bool on) override { slow = on; }
    std::atomic<bool> answers_busy_queries{true};
    // A ready reply to an earlier command waits in the driver: the next read takes it.
    std::atomic<bool> stale_reply{false};

private:
    RecordingWriter& m_writer;
    EventLog& m_log;
    std::atomic<std::uint64_t> m_ready_checks{0};
    std::deque<Read> m_reads;
    int m_checks = 0;
    int m_hook_at = 0;
    std::function<void()> m_hook;
};

struct Rig {
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    EventLog log;
    LoggedPacer pacer{log};
    RecordingWriter writer{pacer, log};
    FakeLine line{writer, log};
    RecordingView view{log};
    UploadFlags flags;
    std::unique_ptr<UploadSession> session;

    explicit Rig(bool ready = true) {
        db.connect(file.path());
        flags.busy = !ready;
        open();
    }
    // A new opening of the window: a new session on the same flags.
    void open() {
        session.reset();
        session = std::make_unique<UploadSession>(flags, line, db, view);
    }
    // START UPLOAD, then the whole worker; the worker's first step waits until START UPLOAD has
    // returned, as it would wait for the window.
    Events upload(const std::vector<std::string>& days) {
        log.clear();
        view.hold();
        const bool started = session->start_upload(days);
        view.release();
        session->wait_for_worker();
        if (!started)
            return {"not started"};
        return log.events();
    }
};
