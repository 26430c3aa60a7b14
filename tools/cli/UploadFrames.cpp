#include "UploadFrames.h"

#include "link/UploadSession.h"
#include "protocol/DeviceCommands.h"
#include "schedule/DayModel.h"

#include <mutex>

namespace {

class NoPauses : public Pacer {
public:
    void pause_ms(int) override {}
};

// Takes every frame whole; "within the wait" so that no sender reports anything about it.
class RecordingWriter : public LinkWriter {
public:
    explicit RecordingWriter(Pacer& pacer) : LinkWriter(pacer) {}
    std::vector<Bytes> frames() const {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    // Counted as they are written, so that asking costs nothing however many frames went out.
    std::uint64_t busy_queries() const {
        std::lock_guard lock(m_mutex);
        return m_busy_queries;
    }

protected:
    WriteOutcome write_with_wait(const Bytes& frame, int) override {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(frame);
        if (frame == m_busy_query)
            ++m_busy_queries;
        return WriteOutcome::CompletedWithinWait;
    }

private:
    mutable std::mutex m_mutex;
    const Bytes m_busy_query = busy_query_frame();
    std::vector<Bytes> m_frames;
    std::uint64_t m_busy_queries = 0;
};

// A controller that is there: it answers every busy query with a ready reply, and every line
// check completes at once and finds the line alive.
class AliveLine : public UploadLine {
public:
    explicit AliveLine(RecordingWriter& writer) : m_writer(writer) {}
    LinkWriter& writer() override { return m_writer; }
    Read fill_and_read() override { return {true, kFillByte}; }
    std::uint8_t first_byte() const override { return kFillByte; }
    std::uint64_t ready_reads() const override { return m_writer.busy_queries(); }
    std::uint64_t discard_received() override { return ready_reads(); }
    void set_slow_poll(bool) override {}

private:
    RecordingWriter& m_writer;
};

class CollectingView : public UploadView {
public:
    void show_message(const std::string& text, const std::string&, Icon) override {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(text);
    }
    bool ask(const std::string&, const std::string&, Icon) override { return true; }
    void set_status_text(const std::string&) override {}
    void set_progress(int, int, int) override {}
    void set_progress_text(const std::string&) override {}
    void set_dialog_enabled(bool) override {}
    void set_start_enabled(bool) override {}
    std::vector<std::string> messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
};

} // namespace

DryRun dry_run_upload(ScheduleDatabase& db, const std::vector<std::uint8_t>& days) {
    NoPauses pacer;
    RecordingWriter writer(pacer);
    AliveLine line(writer);
    CollectingView view;
    UploadFlags flags;
    flags.busy.store(false); // a controller that has answered
    std::vector<std::string> names;
    for (const std::uint8_t d : days)
        if (const Weekday* day = find_weekday(d))
            names.emplace_back(day->name);
    DryRun out;
    {
        UploadSession session(flags, line, db, view);
        session.start_upload(names);
        session.wait_for_worker();
    }
    out.frames = writer.frames();
    out.messages = view.messages();
    out.completed = flags.completed.load();
    return out;
}
