#pragma once
// Frame envelope and the hex text form in which every frame byte is stored.
// Pure functions; safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFrameStart = 0xFE;
inline constexpr std::size_t kMaxPayload = 11;

// Low 8 bits of the sum of the bytes.
std::uint8_t frame_checksum(const Bytes& bytes);

// Start byte, length byte (1 + payload length), command, payload, checksum.
// A payload longer than kMaxPayload is a programming error and throws std::invalid_argument.
Bytes build_frame(std::uint8_t command, const Bytes& payload);

// One item: "0x", lower-case hex digits (at least two) and a comma.
std::string format_item(long long value);
std::string format_hex_text(const Bytes& bytes);

// First item of the text without its comma, and the remainder. A text without a comma gives an
// empty item and the unchanged text (so a last item lacking its comma is never taken).
std::pair<std::string, std::string> take_item(std::string_view text);

// The number an item denotes: "0x"/"0X" introduces hex digits, otherwise decimal; conversion stops
// at the first character that is not a digit of the base. nullopt when no digit converts. The
// result is a signed 32-bit number whatever the base: digits beyond 32 bits wrap, and an item of
// eight hex digits with the top bit set is negative ("0xffffffff" is -1).
std::optional<long long> item_value(std::string_view item);

// Takes n items in order; each gives its low 8 bits, an item that does not convert gives 0.
Bytes text_to_bytes(std::string_view text, std::size_t n);

// Value of the first item of a text (the text before its first comma), or nullopt.
std::optional<long long> first_item_value(std::string_view text);

// The byte of a text that is exactly one item of a byte, in the form format_item writes ("0x",
// two hex digits, a comma; letters in either case, as item_value reads them), or nullopt. Any
// other text (empty, no comma, several items, a value above 0xff, signs, blanks) would reach a
// frame as another byte than the one it seems to name.
std::optional<std::uint8_t> single_item_byte(std::string_view text);

// "FE 07 0A ..." for logs and previews.
std::string bytes_to_hex(const Bytes& bytes);
