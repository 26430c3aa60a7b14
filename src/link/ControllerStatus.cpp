/*
 * Keeps the link's latest reported state with a few times beside it, and turns them into a
 * sentence when text is asked for. A watch begins as silent; the link's events then move the
 * state, and a new watch starts it over. No timer runs here: durations are measured against the
 * moment the caller passes in.
 */
#include "link/ControllerStatus.h"

#include <algorithm>
#include <cstring>
#include <ctime>

void ControllerStatus::watch(const std::string& port_name, const std::string& device, Clock::time_point now) {
    // Compared before the names below are replaced. A different device under the same port name
    // also drops the last answer.
    if (port_name != m_port_name || device != m_device)
        m_last_answer.reset();
    m_port_name = port_name;
    m_device = device;
    m_state = State::Silent;
    m_watched_since = now;
}

void ControllerStatus::answered(Clock::time_point now) {
    // Only the first answer after another state sets the start: with answers at 14:00:00 and
    // 14:00:05, "since" stays at 14:00:00.
    if (m_state != State::Answering)
        m_answering_since = now;
    m_state = State::Answering;
    m_last_answer = now;
}

void ControllerStatus::timed_out() {
    // A failed port or a lost line keeps its state, so a late time-out cannot hide the reason
    // behind plain silence.
    if (m_state == State::Answering)
        m_state = State::Silent;
}

void ControllerStatus::port_failed() {
    m_state = State::PortFailed;
}

void ControllerStatus::line_lost(int error) {
    m_state = State::LineLost;
    m_lost_error = error;
}

std::string ControllerStatus::where() const {
    // A port chosen by its path names the device itself.
    if (m_port_name == m_device || m_device.empty())
        return m_port_name;
    return m_port_name + " (" + m_device + ")";
}

std::string ControllerStatus::text(Clock::time_point now) const {
    switch (m_state) {
    case State::Answering:
        return "The controller answers on " + where() + ", since " + time_of_day(m_answering_since) + ".";
    case State::PortFailed:
        return where() + " cannot be opened: no controller can answer there.";
    case State::LineLost:
        return "The line to " + where() + " is lost (" + std::strerror(m_lost_error) +
               "): nothing is sent there until the port is chosen again.";
    case State::Silent:
        break;
    }
    if (m_last_answer)
        return "The controller on " + where() + " has been silent for " + duration_text(now - *m_last_answer) +
               " (last answer at " + time_of_day(*m_last_answer) + ").";
    return "No controller has answered on " + where() + " for " + duration_text(now - m_watched_since) + " (since " +
           time_of_day(m_watched_since) + ").";
}

std::string ControllerStatus::duration_text(Clock::duration d) {
    using namespace std::chrono;
    // The system clock can be set back between two events, which makes the difference negative; it
    // then shows as 0 s.
    const long long s = std::max<long long>(0, duration_cast<seconds>(d).count());
    if (s < 60)
        return std::to_string(s) + " s";
    if (s < 3600)
        return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    // From an hour on the seconds are dropped: 7385 s gives 7385 / 3600 = 2 h, and the remaining
    // 185 s / 60 = 3 min.
    return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

std::string ControllerStatus::time_of_day(Clock::time_point t) {
    const std::time_t c = Clock::to_time_t(t);
    std::tm local{};
    localtime_r(&c, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}
