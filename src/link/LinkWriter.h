#pragma once
// The link write that every frame goes through: the write, a wait of up to kWriteWaitMs when it
// does not complete at once, the caller's reaction to the outcome, then a pause of kWritePauseMs
// unless it completed at once. Subclasses supply only the write with its wait (the serial link,
// or a recording fake in tests), so every writer keeps the same pattern.
// Threading: as the subclass's write_with_wait(); the pattern itself keeps no state.

#include "link/LineTransport.h"
#include "services/Services.h"

#include <cstdint>
#include <functional>
#include <vector>

inline constexpr int kWriteWaitMs = 20;
inline constexpr int kWritePauseMs = 50;

class LinkWriter {
public:
    using BeforePause = std::function<void(WriteOutcome)>;

    explicit LinkWriter(Pacer& pacer) : m_pacer(pacer) {}
    virtual ~LinkWriter() = default;

    // Writes one whole frame. `before_pause` runs once the outcome is known, before the pause;
    // no lock of the writer is held while it runs, so it may show a message and wait for it.
    WriteOutcome write_frame(const std::vector<std::uint8_t>& frame, const BeforePause& before_pause = {});

    Pacer& pacer() const { return m_pacer; }
    // Whether the line has gone away (writes give WriteOutcome::LineLost until it is reopened).
    virtual bool line_lost() const { return false; }

protected:
    // Starts writing the frame and waits up to wait_ms for it to complete.
    virtual WriteOutcome write_with_wait(const std::vector<std::uint8_t>& frame, int wait_ms) = 0;

private:
    Pacer& m_pacer;
};
