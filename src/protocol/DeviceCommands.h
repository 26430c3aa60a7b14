#pragma once
// The frames sent to the broadcast controller and the classes of what it sends back.
// Pure functions; safe from any thread.

#include "protocol/HexText.h"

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

Bytes idle_frame();        // FE 03 09 10 24 3E
Bytes busy_query_frame();  // FE 03 09 01 24 2F
Bytes end_of_day_frame();  // FE 01 0B 0A
Bytes disconnect_frame();  // FE 01 0C 0B

// Day header text: AllSteps, H_PowerOn, H_PowerOff, M_PowerOn, M_PowerOff concatenated.
// The frame reorders them into hour-minute pairs.
Bytes day_header_frame(std::uint8_t day_code, std::string_view day_header_text);

// Task text: step, Hours, Minutes, Second, media, Music, mode, zone (three items) concatenated.
// The frame puts the mode code before the music code.
Bytes task_frame(std::uint8_t day_code, std::string_view task_text);

enum class ReplyClass { Ready, LineFault, Other };
// Only the first byte carries meaning; an empty read leaves the fill byte first.
ReplyClass classify_reply(std::uint8_t first_byte);

// A name for a frame seen on the line ("idle", "busy query", ...), for logs and previews.
std::string_view frame_name(const Bytes& frame);
