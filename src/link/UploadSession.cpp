#include "link/UploadSession.h"

#include "link/SerialLink.h"
#include "link/UploadRecord.h"
#include "protocol/DeviceCommands.h"
#include "protocol/HexText.h"
#include "protocol/Weekdays.h"
#include "settings/LogCategories.h"
#include "store/DatabaseError.h"
#include "store/FrameRecords.h"
#include "store/ScheduleStore.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace {
QLatin1String text_of(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

LinkWriter& SerialUploadLine::writer() {
    return m_link;
}

UploadLine::Read SerialUploadLine::fill_and_read() {
    const SerialLink::ReadResult r = m_link.fill_and_read();
    return {r.completed_at_once, r.first_byte};
}

std::uint8_t SerialUploadLine::first_byte() const {
    return m_link.first_byte();
}

std::uint64_t SerialUploadLine::ready_reads() const {
    return m_link.ready_reads();
}

std::uint64_t SerialUploadLine::discard_received() {
    return m_link.discard_received();
}

void SerialUploadLine::set_slow_poll(bool on) {
    m_link.set_slow_poll(on);
}

namespace {

constexpr std::array<const char*, 7> kDayStatusTexts{
    "Monday's task is to download...",   "Tuesday's task is to download...", "Wednesday's task is to download...",
    "Thursday's task is to download...", "Friday's task is to download...",  "Saturday's task is to download...",
    "Sunday's task is to download...",
};

} // namespace

UploadSession::UploadSession(UploadFlags& flags, UploadLine& line, ScheduleDatabase& db, UploadView& view)
    : m_flags(flags), m_line(line), m_db(db), m_view(view), m_senders(line.writer(), view),
      m_watch(flags.miss_counter) {}

UploadSession::~UploadSession() {
    if (m_worker.joinable())
        m_worker.join();
}

// ---- link monitor ----

void UploadSession::on_upload_poll() {
    if (m_flags.completed.load()) {
        // OK and Cancel, but the answer changes nothing.
        m_view.ask(kUploadCompleted, kUploadCompletedCaption, MessageService::Icon::Information);
        m_flags.completed.store(false);
        pacer().pause_ms(kAfterCompletedMs);
    }
    // During a session this is often what the worker's last line check read.
    const std::uint8_t first = m_line.first_byte();
    const ControllerWatch::Verdict verdict = m_watch.judge(m_line.writer().line_lost(), first);
    if (verdict == ControllerWatch::Verdict::LineLost) {
        on_lost_line();
        return;
    }
    m_flags.lost_line_told.store(false);
    if (verdict == ControllerWatch::Verdict::Ready) {
        m_flags.busy.store(false);
        m_line.set_slow_poll(false);
        m_view.set_start_enabled(true);
    } else {
        // A running session owns the line: idle commands would come between its frames.
        if (!m_flags.uploading.load())
            m_senders.send_idle();
        m_line.set_slow_poll(true);
        if (verdict == ControllerWatch::Verdict::TimedOut) {
            m_view.set_start_enabled(false);
            m_view.show_message(kConnectionTimedOut);
            m_flags.busy.store(true);
            m_flags.miss_counter.store(0);
        }
    }
    if (first == kLineFaultByte) {
        m_flags.busy.store(true);
        m_flags.miss_counter.store(0);
    }
}

void UploadSession::on_lost_line() {
    if (m_flags.lost_line_told.exchange(true))
        return;
    m_view.set_start_enabled(false);
    m_line.set_slow_poll(true);
    // A running session fails on its own next step and tells the operator there.
    if (m_flags.uploading.load())
        return;
    m_flags.busy.store(true);
    m_flags.miss_counter.store(0);
    m_view.show_message(kConnectionLost);
}

// ---- START UPLOAD and the worker ----

bool UploadSession::start_upload(const std::vector<std::string>& checked_day_names) {
    // One session at a time, whichever window started it.
    if (m_flags.uploading.exchange(true))
        return false;
    m_view.set_dialog_enabled(false);
    // A previous worker has cleared the uploading flag as its last step: it is ending or ended.
    if (m_worker.joinable())
        m_worker.join();
    m_worker_active.store(true);
    try {
        m_worker = std::thread(&UploadSession::run_worker, this, checked_day_names);
    } catch (const std::system_error&) {
        m_worker_active.store(false);
        m_flags.uploading.store(false);
        m_view.set_dialog_enabled(true);
        return false;
    }
    m_view.set_dialog_enabled(true);
    return true;
}

void UploadSession::run_worker(std::vector<std::string> checked_day_names) {
    run_session(checked_day_names);
    m_senders.send_idle();
    m_flags.uploading.store(false);
    {
        std::lock_guard lock(m_worker_mutex);
        m_worker_active.store(false);
    }
    m_worker_done.notify_all();
}

void UploadSession::wait_for_worker(const std::function<void()>& serve) {
    std::unique_lock lock(m_worker_mutex);
    while (m_worker_active.load()) {
        if (serve) {
            lock.unlock();
            serve();
            lock.lock();
            m_worker_done.wait_for(lock, std::chrono::milliseconds(2), [this] { return !m_worker_active.load(); });
        } else {
            m_worker_done.wait(lock, [this] { return !m_worker_active.load(); });
        }
    }
    lock.unlock();
    if (m_worker.joinable())
        m_worker.join();
}

void UploadSession::send_disconnect() {
    m_senders.send_disconnect();
}

void UploadSession::set_outcome(UploadOutcome outcome) {
    m_outcome.store(outcome);
    qCDebug(log_upload).noquote() << "session ended:" << text_of(outcome_record_text(outcome));
    // Every way a session ends sets its outcome once: the moment its entry is complete.
    if (m_recorder)
        m_recorder->session_ended(outcome);
}

void UploadSession::record_frame(const Bytes& frame) {
    if (m_recorder)
        m_recorder->frame_sent(frame);
}

// ---- the session ----

std::vector<const Weekday*> UploadSession::checked_days(const std::vector<std::string>& checked_day_names) {
    std::vector<const Weekday*> days;
    for (const Weekday& day : kWeekdays)
        if (std::find(checked_day_names.begin(), checked_day_names.end(), day.name) != checked_day_names.end())
            days.push_back(&day);
    return days;
}

std::string UploadSession::status_text(const Weekday& day) {
    return kDayStatusTexts[static_cast<std::size_t>(day.code - 1)];
}

void UploadSession::run_session(const std::vector<std::string>& checked_day_names) {
    if (m_recorder)
        m_recorder->session_started();
    if (m_flags.busy.load()) {
        set_outcome(UploadOutcome::MachineBusy);
        m_view.show_message(kMachineBusy);
        m_view.set_dialog_enabled(true);
        return;
    }
    const std::vector<const Weekday*> days = checked_days(checked_day_names);
    qCDebug(log_upload) << "session started with" << days.size() << "day(s)";
    // With no day checked the bar is still reset once.
    if (days.empty())
        reset_progress();
    for (const Weekday* day : days) {
        if (m_flags.failed.load())
            break;
        m_view.set_status_text(status_text(*day));
        transfer_day(*day);
        reset_progress();
    }
    m_view.set_status_text(kSelectDays);
    if (m_flags.failed.load()) {
        set_outcome(UploadOutcome::Failed);
        m_senders.send_disconnect();
        m_view.show_message(kDownloadFailed);
    } else {
        set_outcome(UploadOutcome::Completed);
        m_senders.send_idle();
        // The monitor's next poll tells the operator, so the message comes from the window's own
        // rhythm and not in the middle of the worker's closing idle command.
        m_flags.completed.store(true);
    }
    m_flags.failed.store(false);
    m_view.set_dialog_enabled(true);
}

void UploadSession::fail_day_busy() {
    m_view.show_message(kMachineBusy);
    m_flags.failed.store(true);
}

bool UploadSession::sent(const SentFrame& frame) {
    if (frame.written())
        return true;
    // The sender showed its own message when the write failed (none when the line was already
    // known to be gone).
    m_flags.failed.store(true);
    return false;
}

void UploadSession::transfer_day(const Weekday& day) {
    // Only an answer to this day's busy query may count for the day: a reply to an earlier idle
    // command can still wait in the driver, unread, while the controller ignores the query.
    const std::uint64_t ready_before = m_line.discard_received();
    if (!sent(m_senders.send_busy_query()))
        return;
    // The monitor sees the answer (or its absence) meanwhile and keeps the busy flag.
    pacer().pause_ms(kAfterBusyQueryMs);
    if (m_flags.busy.load()) {
        fail_day_busy();
        return;
    }
    const std::optional<DayFrames> frames = read_day(day.code);
    if (!frames) {
        qCWarning(log_upload).noquote() << "the stored day" << text_of(day.name)
                                        << "cannot be read; nothing of it is sent";
        // Nothing of this day goes out: a header built from an unreadable row would announce a
        // day that is not there.
        m_flags.failed.store(true);
        return;
    }
    qCDebug(log_upload).noquote() << "sending" << text_of(day.name) << "with" << frames->announced_steps << "task(s)";
    if (m_recorder)
        m_recorder->day_started(day.code);
    const SentFrame header = m_senders.send_day_frame(frames->header);
    record_frame(header.frame);
    if (!sent(header))
        return;
    pacer().pause_ms(kAfterDayHeaderMs);
    const bool tasks_sent = send_tasks(*frames);
    pacer().pause_ms(kBeforeEndOfDayMs);
    if (!tasks_sent)
        return;
    if (!controller_answered_since(ready_before)) {
        m_flags.failed.store(true);
        return;
    }
    const SentFrame end = m_senders.send_day_frame(frames->end_of_day);
    record_frame(end.frame);
    if (sent(end) && m_recorder)
        m_recorder->day_received();
}

bool UploadSession::send_tasks(const DayFrames& frames) {
    m_flags.progress_total.store(frames.announced_steps + 1);
    m_flags.miss_counter.store(0);
    m_view.set_dialog_enabled(false);
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames.announced_steps); ++i) {
        const bool lost = line_check();
        if (m_flags.busy.load()) {
            fail_day_busy();
            return false;
        }
        if (lost) {
            m_flags.failed.store(true);
            m_view.show_message(kConnectionLost);
            m_view.set_dialog_enabled(true);
            return false;
        }
        // A step without a task that can be sent ends the day here.
        if (i >= frames.tasks.size()) {
            m_flags.failed.store(true);
            return false;
        }
        const SentFrame frame = m_senders.send_task_frame(frames.tasks[i]);
        record_frame(frame.frame);
        // A write that did not complete leaves the day short of a task: the next line check
        // tells a lost line from a stalled one, and the day fails either way.
        if (!frame.written()) {
            if (line_check() || m_line.writer().line_lost())
                m_view.show_message(kConnectionLost);
            m_flags.failed.store(true);
            m_view.set_dialog_enabled(true);
            return false;
        }
        step_progress();
        show_progress();
    }
    return true;
}

bool UploadSession::controller_answered_since(std::uint64_t ready_reads_before) {
    if (m_line.ready_reads() != ready_reads_before)
        return true;
    // A short day may end before the monitor's next read: the answer to the busy query can
    // still be waiting in the driver.
    m_line.fill_and_read();
    return m_line.ready_reads() != ready_reads_before;
}

bool UploadSession::line_check() {
    const UploadLine::Read read = m_line.fill_and_read();
    // Nothing arrived leaves the fill byte first: the line is alive.
    return !read.completed_at_once || read.first_byte == kLineFaultByte;
}

// ---- progress ----

std::string UploadSession::progress_text(int pos, int lower, int upper) {
    char buf[64];
    const double span = upper - lower;
    std::snprintf(buf, sizeof buf, "Current progress of your upload:%4.0f%%",
                  span != 0 ? static_cast<double>(pos) / span * 100.0 : 0.0);
    return buf;
}

void UploadSession::reset_progress() {
    m_progress = UploadProgress{};
    m_progress.upper = kProgressUpperAfterReset;
    m_view.set_progress(m_progress.lower, m_progress.upper, m_progress.pos);
    m_view.set_progress_text({});
}

void UploadSession::step_progress() {
    m_progress.lower = 0;
    m_progress.upper = m_flags.progress_total.load() - 1;
    m_progress.pos += m_progress.step;
    // A bar stepped past its end starts over, as progress bars do.
    if (m_progress.pos > m_progress.upper)
        m_progress.pos = m_progress.lower;
    m_view.set_progress(m_progress.lower, m_progress.upper, m_progress.pos);
}

void UploadSession::show_progress() {
    m_progress.text = progress_text(m_progress.pos, m_progress.lower, m_progress.upper);
    m_view.set_progress_text(m_progress.text);
}
