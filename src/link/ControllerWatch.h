#pragma once
// The judgement of one read cycle of a link that polls the controller: a ready reply clears the
// misses, anything else is one more, and more misses in a row than kMissesBeforeTimeout are a
// time-out; a line found gone at a write is neither, since nothing can answer on it. The main
// window's link and the upload dialog's link judge the same way and act each in its own way.
// Threading: judge() on the thread of the link's poll handler; the counter it keeps is atomic,
// so other threads (an upload's worker, a window priming it) may read and set it meanwhile.

#include <atomic>
#include <cstdint>

class ControllerWatch {
public:
    static constexpr int kMissesBeforeTimeout = 3;

    enum class Verdict { Ready, Missed, TimedOut, LineLost };

    // `misses`: the counter of unanswered cycles in a row, owned by whoever outlives the link.
    explicit ControllerWatch(std::atomic<int>& misses) : m_misses(misses) {}

    Verdict judge(bool line_lost, std::uint8_t first_byte);

private:
    std::atomic<int>& m_misses;
};
