#pragma once
// The frames sent to the broadcast controller and the classes of what it sends back.
// Pure functions; safe from any thread.

#include "protocol/HexText.h"

#include <array>
#include <string_view>

namespace cmd {
inline constexpr std::uint8_t kTask = 0x01;
inline constexpr std::uint8_t kIdle = 0x09; // idle command and busy query share it
inline constexpr std::uint8_t kDayHeader = 0x0A;
inline constexpr std::uint8_t kEndOfDay = 0x0B;
inline constexpr std::uint8_t kDisconnect = 0x0C;
} // namespace cmd

inline constexpr std::uint8_t kReadyByte = 0xFD;
inline constexpr std::uint8_t kLineFaultByte = 0x00;
inline constexpr std::uint8_t kFillByte = 0x05;

Bytes idle_frame();       // FE 03 09 10 24 3E
Bytes busy_query_frame(); // FE 03 09 01 24 2F
Bytes end_of_day_frame(); // FE 01 0B 0A
Bytes disconnect_frame(); // FE 01 0C 0B

// What a day header frame carries after its day code.
struct DayHeaderBytes {
    std::uint8_t step_count = 0;
    std::uint8_t power_on_hour = 0;
    std::uint8_t power_on_minute = 0;
    std::uint8_t power_off_hour = 0;
    std::uint8_t power_off_minute = 0;
    bool operator==(const DayHeaderBytes&) const = default;
};

// What a task frame carries after its day code; zones[0] holds zones 1-8, one bit each.
struct TaskBytes {
    std::uint8_t step = 0;
    std::uint8_t hour = 0, minute = 0, second = 0;
    std::uint8_t media = 0, mode = 0, track = 0;
    std::array<std::uint8_t, 3> zones{};
    bool operator==(const TaskBytes&) const = default;
};

// Day code, step count, then the power times as on-hour, on-minute, off-hour, off-minute.
Bytes day_header_frame(std::uint8_t day_code, const DayHeaderBytes& header);
// Day code, step, time, media, then the mode code before the track code, then the zone bytes.
Bytes task_frame(std::uint8_t day_code, const TaskBytes& task);

enum class ReplyClass { Ready, LineFault, Other };
// Only the first byte carries meaning; an empty read leaves the fill byte first.
ReplyClass classify_reply(std::uint8_t first_byte);

// A name for a frame seen on the line ("idle", "busy query", ...), for logs and previews.
std::string_view frame_name(const Bytes& frame);
