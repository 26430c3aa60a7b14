/*
 * Hands command frames to the link's writer and shows the operator a message when a write does not
 * complete. All commands but the disconnect share send_reporting_failure, which returns the frame
 * with its outcome; the disconnect reports for itself because its success shows a text too.
 */
#include "link/DeviceSenders.h"

#include "protocol/DeviceCommands.h"

SentFrame DeviceSenders::send_reporting_failure(Bytes frame, const char* failure_text) {
    const WriteOutcome outcome = m_writer.write_frame(frame, [&](WriteOutcome o) {
        if (o == WriteOutcome::NotCompleted)
            m_messages.show_message(failure_text);
    });
    // The frame is moved out only after the write has used it, so the caller gets back the bytes
    // that were handed to the writer.
    return {std::move(frame), outcome};
}

void DeviceSenders::send_idle() {
    const Bytes frame = idle_frame();
    send_reporting_failure(frame, kIdleNotSent);
    send_reporting_failure(frame, kIdleNotSent);
}

SentFrame DeviceSenders::send_busy_query() {
    return send_reporting_failure(busy_query_frame(), kBusyQueryNotSent);
}

SentFrame DeviceSenders::send_day_frame(Bytes frame) {
    return send_reporting_failure(std::move(frame), kInstructionNotSent);
}

SentFrame DeviceSenders::send_task_frame(Bytes frame) {
    // The outcome is not looked at before the pause, so a failed write is followed by it as well.
    SentFrame sent = send_reporting_failure(std::move(frame), kInstructionNotSent);
    // The controller needs time to store each task: always a further pause.
    m_writer.pacer().pause_ms(kWritePauseMs);
    return sent;
}

void DeviceSenders::send_disconnect() {
    m_writer.write_frame(disconnect_frame(), [&](WriteOutcome outcome) {
        // Any outcome other than these two shows nothing.
        if (outcome == WriteOutcome::CompletedAtOnce)
            m_messages.show_message(kDisconnectSent);
        else if (outcome == WriteOutcome::NotCompleted)
            m_messages.show_message(kDisconnectNotSent);
    });
}
