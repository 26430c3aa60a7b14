/*
 * Turns the outcome of one poll into a verdict and keeps the shared miss count.
 */
#include "link/ControllerWatch.h"

#include "protocol/DeviceCommands.h"

ControllerWatch::Verdict ControllerWatch::judge(bool line_lost, std::uint8_t first_byte) {
    if (line_lost)
        return Verdict::LineLost;
    if (first_byte == kReadyByte) {
        m_misses.store(0);
        return Verdict::Ready;
    }
    // fetch_add returns the old count, hence the + 1: misses 1 to 3 give Missed, the fourth and
    // later ones TimedOut.
    return m_misses.fetch_add(1) + 1 > kMissesBeforeTimeout ? Verdict::TimedOut : Verdict::Missed;
}
