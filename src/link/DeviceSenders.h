#pragma once
// The commands the upload link sends to the controller, each with its write pattern and the
// message it shows when a write does not complete (captioned with the application's name).
// Threading: one sender object per link; calls from several threads are fine as long as the
// writer and the message service allow it (the serial link's writes do).

#include "link/LinkWriter.h"
#include "protocol/DeviceCommands.h"
#include "services/Services.h"

#include <string_view>

class DeviceSenders {
public:
    // Texts the operator sees; the two Chinese ones are UTF-8 here.
    static constexpr const char* kIdleNotSent = "Debug Information: Idle command is not sent successfully!";
    static constexpr const char* kBusyQueryNotSent = "未发送！";
    static constexpr const char* kInstructionNotSent =
        " The instruction is not sent successfully, please check the serial port settings";
    static constexpr const char* kDisconnectNotSent =
        "The instruction is not sent successfully, please check the serial port settings";
    static constexpr const char* kDisconnectSent = "发送成功！";

    DeviceSenders(LinkWriter& writer, MessageService& messages) : m_writer(writer), m_messages(messages) {}

    // Two identical idle frames, each with its own write pattern.
    void send_idle();
    void send_busy_query();
    // day_code: 0x01 (Monday) to 0x07 (Sunday). The frames of a day return the bytes written.
    Bytes send_day_header(std::uint8_t day_code, const DayHeaderBytes& header);
    Bytes send_task(std::uint8_t day_code, const TaskBytes& task);
    Bytes send_end_of_day();
    void send_disconnect();

private:
    void send_reporting_failure(const Bytes& frame, const char* failure_text);

    LinkWriter& m_writer;
    MessageService& m_messages;
};
