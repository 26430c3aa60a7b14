#include "link/UploadSession.h"

#include "protocol/Weekdays.h"
#include "protocol/DeviceCommands.h"
#include "protocol/HexText.h"
#include "link/SerialLink.h"
#include "store/Statements.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <system_error>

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

void SerialUploadLine::set_slow_poll(bool on) {
    m_link.set_slow_poll(on);
}

namespace {

constexpr std::array<const char*, 7> kDayStatusTexts{
    "Monday's task is to download...",   "Tuesday's task is to download...", "Wednesday's task is to download...",
    "Thursday's task is to download...", "Friday's task is to download...",  "Saturday's task is to download...",
    "Sunday's task is to download...",
};

constexpr std::array<const char*, 5> kHeaderFields{"AllSteps", "H_PowerOn", "H_PowerOff", "M_PowerOn", "M_PowerOff"};
constexpr std::array<const char*, 8> kTaskFields{"step",  "Hours", "Minutes", "Second",
                                                 "media", "Music", "mode",    "zone"};

// Whether the text starts with n items that are not empty (a field of a well-kept row).
bool holds_items(std::string_view text, int n) {
    std::string rest(text);
    for (int i = 0; i < n; ++i) {
        auto [item, remainder] = take_item(rest);
        if (item.empty())
            return false;
        rest = std::move(remainder);
    }
    return true;
}

// The week value of the queries: the day code text with its comma.
std::string week_of(std::string_view day_code_text) {
    std::string week(day_code_text);
    if (week.empty() || week.back() != ',')
        week += ',';
    return week;
}

// The fields of the first row a query finds, concatenated; nullopt when the query fails, finds
// no row or a field is unreadable. The result set is released on every path.
template <std::size_t N>
std::optional<std::string> read_row_text(ScheduleDatabase& db, std::string_view statement,
                                         const std::vector<SqlValue>& values,
                                         const std::array<const char*, N>& fields) {
    try {
        ResultSet& rs = db.query(statement, values);
        struct Release {
            ResultSet& rs;
            ~Release() { rs.release(); }
        } release{rs};
        if (rs.at_end())
            return std::nullopt;
        std::string text;
        for (const char* field : fields) {
            const std::string value = rs.get(field);
            if (!holds_items(value, std::string_view(field) == "zone" ? 3 : 1))
                return std::nullopt;
            text += value;
        }
        return text;
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

} // namespace

UploadSession::UploadSession(UploadFlags& flags, UploadLine& line, ScheduleDatabase& db, UploadView& view)
    : m_flags(flags), m_line(line), m_db(db), m_view(view), m_senders(line.writer(), view) {}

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
    if (first == kReadyByte) {
        m_flags.busy.store(false);
        m_flags.miss_counter.store(0);
        m_line.set_slow_poll(false);
        m_view.set_start_enabled(true);
    } else {
        const int misses = m_flags.miss_counter.fetch_add(1) + 1;
        // A running session owns the line: idle commands would come between its frames.
        if (!m_flags.uploading.load())
            m_senders.send_idle();
        m_line.set_slow_poll(true);
        if (misses > kMissesBeforeTimeout) {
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

std::string UploadSession::outcome() const {
    std::lock_guard lock(m_outcome_mutex);
    return m_outcome;
}

void UploadSession::set_outcome(const char* text) {
    std::lock_guard lock(m_outcome_mutex);
    m_outcome = text;
}

// ---- the session ----

std::string UploadSession::checked_days_text(const std::vector<std::string>& checked_day_names) {
    std::string text;
    for (const Weekday& day : kWeekdays)
        for (const std::string& name : checked_day_names)
            if (name == day.name) {
                text += day.code_text;
                break;
            }
    return text;
}

std::string UploadSession::status_text(std::string_view day_item) {
    for (std::size_t i = 0; i < kWeekdays.size(); ++i)
        if (std::string(day_item) + "," == kWeekdays[i].code_text)
            return kDayStatusTexts[i];
    return {};
}

void UploadSession::run_session(const std::vector<std::string>& checked_day_names) {
    if (m_flags.busy.load()) {
        set_outcome(kMachineBusy);
        m_view.show_message(kMachineBusy);
        m_view.set_dialog_enabled(true);
        return;
    }
    std::string days = checked_days_text(checked_day_names);
    for (int i = 0; i < 7 && !m_flags.failed.load(); ++i) {
        auto [item, rest] = take_item(days);
        days = std::move(rest);
        if (const std::string status = status_text(item); !status.empty())
            m_view.set_status_text(status);
        if (!item.empty())
            transfer_day(item);
        reset_progress();
        if (days.empty())
            break;
    }
    m_view.set_status_text(kSelectDays);
    if (m_flags.failed.load()) {
        set_outcome(kDownloadFailed);
        m_senders.send_disconnect();
        m_view.show_message(kDownloadFailed);
    } else {
        set_outcome(kUploadCompleted);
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

void UploadSession::transfer_day(const std::string& day_code_text) {
    const std::string week = week_of(day_code_text);
    const std::uint64_t ready_before = m_line.ready_reads();
    m_senders.send_busy_query();
    // The monitor sees the answer (or its absence) meanwhile and keeps the busy flag.
    pacer().pause_ms(kAfterBusyQueryMs);
    if (m_flags.busy.load()) {
        fail_day_busy();
        return;
    }
    const std::optional<std::string> header = read_day_header_text(week);
    if (!header) {
        // Nothing of this day goes out: a header built from empty text would announce a day that
        // is not there.
        m_flags.failed.store(true);
        return;
    }
    m_senders.send_day_header(day_code_text, *header);
    pacer().pause_ms(kAfterDayHeaderMs);

    // A count that does not convert sends no task: the header said 0 steps for it as well. The
    // header carries the count in one byte, and no day holds more.
    const long long steps = std::clamp(read_step_count(week).value_or(0), 0LL, 255LL);
    m_flags.progress_total.store(static_cast<int>(steps + 1));
    m_flags.miss_counter.store(0);
    m_view.set_dialog_enabled(false);
    for (long long step = 1; step <= steps; ++step) {
        const bool lost = line_check();
        if (m_flags.busy.load()) {
            fail_day_busy();
            break;
        }
        if (lost) {
            m_flags.failed.store(true);
            m_view.show_message(kConnectionLost);
            m_view.set_dialog_enabled(true);
            break;
        }
        const std::optional<std::string> task = read_task_text(week, static_cast<int>(step));
        if (!task) {
            m_flags.failed.store(true);
            break;
        }
        m_senders.send_task(day_code_text, *task);
        step_progress();
        show_progress();
    }
    pacer().pause_ms(kBeforeEndOfDayMs);
    if (!m_flags.failed.load() && !controller_answered_since(ready_before))
        m_flags.failed.store(true);
    if (!m_flags.failed.load())
        m_senders.send_end_of_day();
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

std::optional<long long> UploadSession::read_step_count(std::string_view day_code_text) {
    const std::optional<std::string> header = read_day_header_text(week_of(day_code_text));
    if (!header)
        return std::nullopt;
    return first_item_value(*header);
}

std::optional<std::string> UploadSession::read_day_header_text(std::string_view week) {
    return read_row_text(m_db, sql::kDayRow, {std::string(week)}, kHeaderFields);
}

std::optional<std::string> UploadSession::read_task_text(std::string_view week, int step) {
    return read_row_text(m_db, sql::kOneTask, {std::string(week), static_cast<long long>(step)}, kTaskFields);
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
