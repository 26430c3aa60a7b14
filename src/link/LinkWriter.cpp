/*
 * Carries one frame through a fixed order: the subclass's write and wait, the debug log, the
 * caller's callback, then the pacer's pause.
 */
#include "link/LinkWriter.h"

#include "settings/LogCategories.h"

namespace {

const char* outcome_name(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::CompletedAtOnce:
        return "completed at once";
    case WriteOutcome::CompletedWithinWait:
        return "completed within the wait";
    case WriteOutcome::NotCompleted:
        return "not completed within the wait";
    case WriteOutcome::LineLost:
        return "not written: the line is gone";
    }
    return "?";
}

} // namespace

WriteOutcome LinkWriter::write_frame(const std::vector<std::uint8_t>& frame, const BeforePause& before_pause) {
    const WriteOutcome outcome = write_with_wait(frame, kWriteWaitMs);
    qCDebug(log_link).noquote()
        << "wrote"
        << QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())).toHex(' ')
        << "-" << outcome_name(outcome);
    if (before_pause)
        before_pause(outcome);
    // Only CompletedAtOnce skips the pause: a LineLost write, which sent nothing, still pauses for
    // kWritePauseMs (50 ms), so a loop of failing writes stays slow.
    if (outcome != WriteOutcome::CompletedAtOnce)
        m_pacer.pause_ms(kWritePauseMs);
    return outcome;
}
