#pragma once
// The commands the upload link sends to the controller, each with its write pattern and the
// message it shows when a write does not complete (captioned with the application's name).
// Threading: one sender object per link; calls from several threads are fine as long as the
// writer and the message service allow it (the serial link's writes do).

#include "link/LinkWriter.h"
#include "protocol/DeviceCommands.h"
#include "services/Services.h"

#include <string_view>

// A frame of a day as it went out: its bytes and whether they were written.
struct SentFrame {
    Bytes frame;
    WriteOutcome outcome;
    bool written() const { return ::written(outcome); }
};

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
    SentFrame send_busy_query();
    // A day's header or end of day, as DayFrames builds them.
    SentFrame send_day_frame(Bytes frame);
    // A day's task frame, followed by the pause the controller needs to store it.
    SentFrame send_task_frame(Bytes frame);
    void send_disconnect();

private:
    // A write that did not complete shows its message; a line already lost said so when it went
    // and writes nothing, so it shows none.
    SentFrame send_reporting_failure(Bytes frame, const char* failure_text);

    LinkWriter& m_writer;
    MessageService& m_messages;
};
