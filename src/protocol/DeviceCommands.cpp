/*
 * Builds each outgoing frame by passing a command byte and its payload to build_frame, which adds
 * the envelope. In the other direction, classify_reply sorts a reply by its first byte, and
 * frame_name labels a whole frame by its command byte, without checking length byte or checksum.
 */
#include "protocol/DeviceCommands.h"

Bytes idle_frame() {
    return build_frame(cmd::kIdle, {0x10, 0x24});
}
Bytes busy_query_frame() {
    return build_frame(cmd::kIdle, {0x01, 0x24});
}
Bytes end_of_day_frame() {
    return build_frame(cmd::kEndOfDay, {});
}
Bytes disconnect_frame() {
    return build_frame(cmd::kDisconnect, {});
}

Bytes day_header_frame(std::uint8_t day_code, const DayHeaderBytes& h) {
    return build_frame(cmd::kDayHeader, {day_code, h.step_count, h.power_on_hour, h.power_on_minute, h.power_off_hour,
                                         h.power_off_minute});
}

// These eleven bytes fill kMaxPayload exactly, so one more field would make build_frame throw.
Bytes task_frame(std::uint8_t day_code, const TaskBytes& t) {
    return build_frame(cmd::kTask, {day_code, t.step, t.hour, t.minute, t.second, t.media, t.mode, t.track, t.zones[0],
                                    t.zones[1], t.zones[2]});
}

ReplyClass classify_reply(std::uint8_t first_byte) {
    if (first_byte == kReadyByte)
        return ReplyClass::Ready;
    if (first_byte == kLineFaultByte)
        return ReplyClass::LineFault;
    return ReplyClass::Other;
}

std::string_view frame_name(const Bytes& f) {
    // Four bytes is the shortest frame: start, length, command, checksum.
    if (f.size() < 4 || f[0] != kFrameStart)
        return "unknown";
    switch (f[2]) {
    case cmd::kIdle:
        // Idle and busy query share a command byte, so the payload decides.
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
