#pragma once
// The upload session: the link monitor's poll handler, START UPLOAD and its worker, which sends
// the checked weekdays to the controller (busy query, day header, one frame per task, end of
// day), the progress display, and the readiness flags that all of them share. Widget-free: the
// session reaches its window only through UploadView and its serial line only through
// UploadLine, so the windows, the command line and the tests run the same session.
// Threading: on_upload_poll, start_upload, send_disconnect, reset_progress and the destructor on
// the interface thread; the worker runs run_session on its own thread; the flags are atomic and
// may be read from any thread.

#include "link/ControllerWatch.h"
#include "link/DayFrames.h"
#include "link/DeviceSenders.h"
#include "link/LinkWriter.h"
#include "link/UploadOutcome.h"
#include "services/Services.h"
#include "store/ScheduleDatabase.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class SerialLink;
class UploadRecorder;
struct Weekday;

// The controller's readiness and the state of the running upload, for one port. Its owner hands
// the same set to every session on that port, so that what one opening of the upload dialog
// learnt holds in the next (the main window owns the program's set); tests make their own.
struct UploadFlags {
    std::atomic<bool> busy{true}; // not ready until the first ready reply
    std::atomic<int> miss_counter{0};
    std::atomic<bool> uploading{false};
    std::atomic<bool> completed{false};
    std::atomic<bool> failed{false};
    std::atomic<int> progress_total{0};
    // The operator has been told that the line is gone; cleared once the line works again.
    std::atomic<bool> lost_line_told{false};
};

// What the session needs of the upload link. The line check and the poll handler read into and
// from one receive buffer; each fill-and-read and each look at the first byte is whole.
class UploadLine {
public:
    struct Read {
        bool completed_at_once; // false: the read failed or did not complete at once
        std::uint8_t first_byte;
    };
    virtual ~UploadLine() = default;
    // Every frame and every pause of the session go through this writer and its pacer.
    virtual LinkWriter& writer() = 0;
    // Fills the receive buffer with the fill byte and reads what has arrived into its start.
    virtual Read fill_and_read() = 0;
    // First byte of the receive buffer: the data of the latest read, whoever made it.
    virtual std::uint8_t first_byte() const = 0;
    // How many reads so far, whoever made them (the monitor or a line check), brought data
    // starting with the ready reply.
    virtual std::uint64_t ready_reads() const = 0;
    // Drops what was received and not yet read, and returns ready_reads() as of then.
    virtual std::uint64_t discard_received() = 0;
    virtual void set_slow_poll(bool on) = 0;
};

// The upload link itself as the session's line.
class SerialUploadLine : public UploadLine {
public:
    explicit SerialUploadLine(SerialLink& link) : m_link(link) {}
    LinkWriter& writer() override;
    Read fill_and_read() override;
    std::uint8_t first_byte() const override;
    std::uint64_t ready_reads() const override;
    std::uint64_t discard_received() override;
    void set_slow_poll(bool on) override;

private:
    SerialLink& m_link;
};

// The window of a session. Every call returns only when it has taken effect, and the messages
// (show_message, ask) only once the operator has dismissed them; the window implementation runs
// each call on its interface thread. An empty caption is the application's name.
class UploadView : public MessageService {
public:
    // The static under the day boxes ("Monday's task is to download..." and so on).
    virtual void set_status_text(const std::string& text) = 0;
    // The progress bar's range and position.
    virtual void set_progress(int lower, int upper, int pos) = 0;
    // The text beside the bar ("Current progress of your upload:  33%").
    virtual void set_progress_text(const std::string& text) = 0;
    // The whole window, buttons and day boxes.
    virtual void set_dialog_enabled(bool enabled) = 0;
    // START UPLOAD alone.
    virtual void set_start_enabled(bool enabled) = 0;
};

// The progress bar as the session keeps it.
struct UploadProgress {
    int lower = 0;
    int upper = 116;
    int step = 1;
    int pos = 0;
    std::string text;
};

class UploadSession {
public:
    static constexpr const char* kUploadCompleted = "Upload Completed!";
    static constexpr const char* kUploadCompletedCaption = "Tip";
    static constexpr const char* kConnectionTimedOut =
        "Connection timed out!Please click the OK button to try to reconnect";
    static constexpr const char* kMachineBusy = "The machine is busy, please try again later!";
    static constexpr const char* kConnectionLost =
        "Connection has been disconnected, please check the line connection and then re-download!";
    static constexpr const char* kDownloadFailed = "Download failed, please re-download!";
    static constexpr const char* kSelectDays = "PLEASE SELECT THE CHECK BOXES TO UPLOAD WEEKS TASK";

    // The protocol's own pauses (the write pattern adds its 50 ms pauses, see LinkWriter).
    static constexpr int kAfterBusyQueryMs = 500;
    static constexpr int kAfterDayHeaderMs = 300;
    static constexpr int kBeforeEndOfDayMs = 50;
    static constexpr int kAfterCompletedMs = 500;
    static constexpr int kProgressUpperAfterReset = 116;

    // db: the window's own connection, used by the worker while a session runs and by nobody
    // else meanwhile. All four must outlive the session.
    UploadSession(UploadFlags& flags, UploadLine& line, ScheduleDatabase& db, UploadView& view);
    // Joins a finished worker. A worker still running must be waited for first (wait_for_worker),
    // because it may be waiting for the interface thread.
    ~UploadSession();
    UploadSession(const UploadSession&) = delete;
    UploadSession& operator=(const UploadSession&) = delete;

    // The link monitor's handler of one read cycle.
    void on_upload_poll();

    // START UPLOAD with the captions of the checked day boxes ("MONDAY".."SUNDAY", any order).
    // Starts the worker and returns true; does nothing and returns false while a session runs.
    bool start_upload(const std::vector<std::string>& checked_day_names);
    // Whether this session's worker has not yet finished.
    bool worker_running() const { return m_worker_active.load(); }
    // Waits until the worker has finished. `serve` runs again and again meanwhile, so a caller on
    // the interface thread can carry out the calls the worker is waiting for.
    void wait_for_worker(const std::function<void()>& serve = {});

    // DISCONNECT of the window.
    void send_disconnect();

    // How the last session ended; None before the first has ended. Read it once the worker has
    // finished.
    UploadOutcome outcome() const { return m_outcome.load(); }

    // The worker's steps, public so that a front end or a test can drive them one by one.
    void run_session(const std::vector<std::string>& checked_day_names);
    void transfer_day(const Weekday& day);
    // True when the line is lost: the read did not complete at once, or its first byte is 0x00.
    bool line_check();

    void reset_progress();
    void step_progress();
    void show_progress();

    // The checked days, Monday first.
    static std::vector<const Weekday*> checked_days(const std::vector<std::string>& checked_day_names);
    // "Monday's task is to download..." and so on.
    static std::string status_text(const Weekday& day);
    // "Current progress of your upload:%4.0f%%" for that position and range.
    static std::string progress_text(int pos, int lower, int upper);

    // The day's frames: from the day source when one is set, else from the session's connection.
    std::optional<DayFrames> read_day(std::uint8_t day_code) {
        return m_day_source ? m_day_source(day_code) : read_day_frames(m_db, day_code);
    }
    // Where the worker reads each day's frames instead of the session's connection (a due upload
    // sends each day from its own programme); it runs on the worker's thread. Set it while no
    // worker runs; an empty one gives the connection back.
    using DaySource = std::function<std::optional<DayFrames>(std::uint8_t day_code)>;
    void set_day_source(DaySource source) { m_day_source = std::move(source); }

    // Every session from now on is recorded there (nullptr: none is); the recorder must outlive
    // the sessions. Set it while no worker runs.
    void set_recorder(UploadRecorder* recorder) { m_recorder = recorder; }

private:
    // False when the day must stop: the worker has failed the session and told why.
    bool send_tasks(const DayFrames& frames);
    // A frame of the day did not go out: the day cannot count, and the session fails.
    bool sent(const SentFrame& frame);
    // The line is gone for good: say it once (a running session says it itself).
    void on_lost_line();
    void run_worker(std::vector<std::string> checked_day_names);
    void fail_day_busy();
    // Whether a ready reply has been read since the day's busy query: a controller that went
    // silent (cable pulled, device hung) must not count as having taken the day.
    bool controller_answered_since(std::uint64_t ready_reads_before);
    void set_outcome(UploadOutcome outcome);
    void record_frame(const Bytes& frame);
    Pacer& pacer() { return m_line.writer().pacer(); }

    UploadFlags& m_flags;
    UploadLine& m_line;
    ScheduleDatabase& m_db;
    UploadView& m_view;
    DeviceSenders m_senders;
    ControllerWatch m_watch;
    UploadProgress m_progress;
    UploadRecorder* m_recorder = nullptr;
    DaySource m_day_source;

    std::atomic<UploadOutcome> m_outcome{UploadOutcome::None};

    std::thread m_worker;
    std::atomic<bool> m_worker_active{false};
    std::mutex m_worker_mutex;
    std::condition_variable m_worker_done;
};
