#include "link/DeviceSenders.h"

#include "protocol/DeviceCommands.h"

namespace {
std::uint8_t day_code_of(std::string_view day_code_text) {
    return static_cast<std::uint8_t>(item_value(day_code_text).value_or(0) & 0xFF);
}
} // namespace

void DeviceSenders::send_reporting_failure(const Bytes& frame, const char* failure_text) {
    m_writer.write_frame(frame, [&](WriteOutcome outcome) {
        if (outcome == WriteOutcome::NotCompleted)
            m_messages.show_message(failure_text);
    });
}

void DeviceSenders::send_idle() {
    const Bytes frame = idle_frame();
    send_reporting_failure(frame, kIdleNotSent);
    send_reporting_failure(frame, kIdleNotSent);
}

void DeviceSenders::send_busy_query() {
    send_reporting_failure(busy_query_frame(), kBusyQueryNotSent);
}

void DeviceSenders::send_day_header(std::string_view day_code_text, std::string_view header_text) {
    send_reporting_failure(day_header_frame(day_code_of(day_code_text), header_text), kInstructionNotSent);
}

void DeviceSenders::send_task(std::string_view day_code_text, std::string_view task_text) {
    send_reporting_failure(task_frame(day_code_of(day_code_text), task_text), kInstructionNotSent);
    // The controller needs time to store each task: always a further pause.
    m_writer.pacer().pause_ms(kWritePauseMs);
}

void DeviceSenders::send_end_of_day() {
    send_reporting_failure(end_of_day_frame(), kInstructionNotSent);
}

void DeviceSenders::send_disconnect() {
    m_writer.write_frame(disconnect_frame(), [&](WriteOutcome outcome) {
        if (outcome == WriteOutcome::CompletedAtOnce)
            m_messages.show_message(kDisconnectSent);
        else if (outcome == WriteOutcome::NotCompleted)
            m_messages.show_message(kDisconnectNotSent);
    });
}
