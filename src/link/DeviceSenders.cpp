/*
 * Builds each controller command as a frame, passes it to the link writer and shows a message that
 * depends on the outcome. Most commands go through send_reporting_failure(), which speaks only on
 * failure; the disconnect also reports success.
 */
#include "link/DeviceSenders.h"

#include "protocol/DeviceCommands.h"

void DeviceSenders::send_reporting_failure(const Bytes& frame, const char* failure_text) {
    // The callback runs inside write_frame(), so the captured references are still valid, and the
    // message comes before the writer's pause.
    m_writer.write_frame(frame, [&](WriteOutcome outcome) {
        if (outcome == WriteOutcome::NotCompleted)
            m_messages.show_message(failure_text);
    });
}

void DeviceSenders::send_idle() {
    const Bytes frame = idle_frame();
    // Each write reports for itself, so two failures show the message twice.
    send_reporting_failure(frame, kIdleNotSent);
    send_reporting_failure(frame, kIdleNotSent);
}

void DeviceSenders::send_busy_query() {
    send_reporting_failure(busy_query_frame(), kBusyQueryNotSent);
}

Bytes DeviceSenders::send_day_header(std::uint8_t day_code, const DayHeaderBytes& header) {
    Bytes frame = day_header_frame(day_code, header);
    send_reporting_failure(frame, kInstructionNotSent);
    return frame;
}

// The pause here adds to the writer's own: 50 ms after a write that completed at once, 100 ms
// otherwise.
Bytes DeviceSenders::send_task(std::uint8_t day_code, const TaskBytes& task) {
    Bytes frame = task_frame(day_code, task);
    send_reporting_failure(frame, kInstructionNotSent);
    // The controller needs time to store each task: always a further pause.
    m_writer.pacer().pause_ms(kWritePauseMs);
    return frame;
}

Bytes DeviceSenders::send_end_of_day() {
    Bytes frame = end_of_day_frame();
    send_reporting_failure(frame, kInstructionNotSent);
    return frame;
}

void DeviceSenders::send_disconnect() {
    // An outcome that is neither of the two tested shows nothing.
    m_writer.write_frame(disconnect_frame(), [&](WriteOutcome outcome) {
        if (outcome == WriteOutcome::CompletedAtOnce)
            m_messages.show_message(kDisconnectSent);
        else if (outcome == WriteOutcome::NotCompleted)
            m_messages.show_message(kDisconnectNotSent);
    });
}
