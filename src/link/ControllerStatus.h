#pragma once
// What the main window says of the controller, for UPLOAD's tooltip: whether it answers on which
// port and device and since when, how long it has been silent, or that the port cannot be opened.
// The supervisor reports the link's events; the window asks for the text now and then, so the
// times in it move on without anybody doing anything.
// Threading: one thread (the interface thread).

#include <chrono>
#include <optional>
#include <string>

class ControllerStatus {
public:
    using Clock = std::chrono::system_clock;

    // The link starts (again) on this port. A controller that answered on the same port before
    // keeps its last answer; on another port nothing has been heard yet.
    void watch(const std::string& port_name, const std::string& device, Clock::time_point now);
    // A ready reply came.
    void answered(Clock::time_point now);
    // The controller missed its replies long enough to count as gone (UPLOAD disabled).
    void timed_out();
    // The port could not be opened or set up; nothing can answer until the link starts again.
    void port_failed();
    // A write found the device gone (errno `error`); nothing is written to it until the link
    // starts again.
    void line_lost(int error);

    bool answering() const { return m_state == State::Answering; }
    std::string text(Clock::time_point now) const;

    // "5 s", "1 min 5 s", "2 h 3 min".
    static std::string duration_text(Clock::duration d);
    // The local time of day, "14:03:07".
    static std::string time_of_day(Clock::time_point t);

private:
    enum class State { Silent, Answering, PortFailed, LineLost };
    std::string where() const;

    std::string m_port_name;
    std::string m_device;
    State m_state = State::Silent;
    Clock::time_point m_watched_since{};
    Clock::time_point m_answering_since{};
    std::optional<Clock::time_point> m_last_answer;
    int m_lost_error = 0;
};
