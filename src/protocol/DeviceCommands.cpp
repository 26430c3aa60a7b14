#include "protocol/DeviceCommands.h"

Bytes idle_frame() { return build_frame(cmd::kIdle, {0x10, 0x24}); }
Bytes busy_query_frame() { return build_frame(cmd::kIdle, {0x01, 0x24}); }
Bytes end_of_day_frame() { return build_frame(cmd::kEndOfDay, {}); }
Bytes disconnect_frame() { return build_frame(cmd::kDisconnect, {}); }

Bytes day_header_frame(std::uint8_t day_code, std::string_view day_header_text) {
    const Bytes items = text_to_bytes(day_header_text, 5);
    // items: steps, on hour, off hour, on minute, off minute
    return build_frame(cmd::kDayHeader, {day_code, items[0], items[1], items[3], items[2], items[4]});
}

Bytes task_frame(std::uint8_t day_code, std::string_view task_text) {
    const Bytes items = text_to_bytes(task_text, 10);
    // items: step, hour, minute, second, media, music, mode, zone1, zone2, zone3
    return build_frame(cmd::kTask, {day_code, items[0], items[1], items[2], items[3], items[4], items[6], items[5],
                                    items[7], items[8], items[9]});
}

ReplyClass classify_reply(std::uint8_t first_byte) {
    if (first_byte == kReadyByte)
        return ReplyClass::Ready;
    if (first_byte == kLineFaultByte)
        return ReplyClass::LineFault;
    return ReplyClass::Other;
}

std::string_view frame_name(const Bytes& f) {
    if (f.size() < 4 || f[0] != kFrameStart)
        return "unknown";
    switch (f[2]) {
    case cmd::kIdle:
        if (f.size() == 6 && f[3] == 0x10 && f[4] == 0x24)
            return "idle";
        if (f.size() == 6 && f[3] == 0x01 && f[4] == 0x24)
            return "busy query";
        return "unknown";
    case cmd::kDayHeader:
        return "day header";
    case cmd::kTask:
        return "task";
    case cmd::kEndOfDay:
        return "end of day";
    case cmd::kDisconnect:
        return "disconnect";
    default:
        return "unknown";
    }
}
