/*
 * Runs the subclass's write, hands its outcome to the caller's callback, then pauses unless the
 * write completed at once.
 */
#include "link/LinkWriter.h"

WriteOutcome LinkWriter::write_frame(const std::vector<std::uint8_t>& frame, const BeforePause& before_pause) {
    const WriteOutcome outcome = write_with_wait(frame, kWriteWaitMs);
    if (before_pause)
        before_pause(outcome);
    if (outcome != WriteOutcome::CompletedAtOnce)
        m_pacer.pause_ms(kWritePauseMs);
    return outcome;
}
