/*
 * Converts frame bytes to and from text and wraps a command and its payload into a frame.
 * build_frame adds the envelope, with frame_checksum giving the last byte. format_hex_text writes
 * bytes as comma-ended items, and text_to_bytes reads them back by peeling items off with
 * take_item and converting each with item_value. Reading is lenient there, while single_item_byte
 * takes exactly one well-formed item or nothing.
 */
#include "protocol/HexText.h"

#include <cstdio>
#include <stdexcept>

std::uint8_t frame_checksum(const Bytes& bytes) {
    unsigned sum = 0;
    for (auto b : bytes)
        sum += b;
    return static_cast<std::uint8_t>(sum & 0xFF);
}

Bytes build_frame(std::uint8_t command, const Bytes& payload) {
    if (payload.size() > kMaxPayload)
        throw std::invalid_argument("frame payload longer than 11 bytes");
    Bytes frame;
    frame.reserve(payload.size() + 4);
    frame.push_back(kFrameStart);
    frame.push_back(static_cast<std::uint8_t>(1 + payload.size()));
    frame.push_back(command);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The checksum is computed before it is appended, so it covers start, length, command and
    // payload: FE 01 0C sums to 0x10B and the frame ends in 0B.
    frame.push_back(frame_checksum(frame));
    return frame;
}

std::string format_item(long long value) {
    char buf[32];
    // The stored form has at least two digits: values below 0x10 get a leading zero.
    if (value >= 0 && value < 0x10)
        std::snprintf(buf, sizeof buf, "0x0%llx,", static_cast<unsigned long long>(value));
    else
        std::snprintf(buf, sizeof buf, "0x%llx,", static_cast<unsigned long long>(value));
    return buf;
}

std::string format_hex_text(const Bytes& bytes) {
    std::string text;
    // Every byte makes exactly five characters, such as "0x0a,".
    text.reserve(bytes.size() * 5);
    for (auto b : bytes)
        text += format_item(b);
    return text;
}

std::pair<std::string, std::string> take_item(std::string_view text) {
    const auto p = text.find(',');
    if (p == std::string_view::npos)
        return {std::string(), std::string(text)};
    return {std::string(text.substr(0, p)), std::string(text.substr(p + 1))};
}

namespace {
int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // A letter is no digit in base 10: 'a' gives 10, which is not below the base, so the result is
    // -1.
    return v < base ? v : -1;
}
} // namespace

std::optional<long long> item_value(std::string_view item) {
    std::size_t i = 0;
    // Leading blanks and a sign are accepted.
    while (i < item.size() && (item[i] == ' ' || item[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < item.size() && (item[i] == '-' || item[i] == '+')) {
        negative = item[i] == '-';
        ++i;
    }
    int base = 10;
    // A bare "0x" is taken as the prefix, leaves no digits and so ends as nullopt, not as 0.
    if (i + 1 < item.size() && item[i] == '0' && (item[i + 1] == 'x' || item[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Digits accumulate in 32 bits and the result is a signed 32-bit number, in both bases: so
    // "0xffffffff" is -1 as "4294967295" is, never a count of four thousand million.
    std::uint32_t value = 0;
    bool any = false;
    for (; i < item.size(); ++i) {
        const int d = digit_value(item[i], base);
        if (d < 0)
            break;
        any = true;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    }
    if (!any)
        return std::nullopt;
    // The negation is done unsigned, where it wraps without overflow: "-5" becomes 0xFFFFFFFB,
    // then -5.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

Bytes text_to_bytes(std::string_view text, std::size_t n) {
    Bytes out;
    out.reserve(n);
    std::string rest(text);
    // Always gives n bytes, however short the text is. With n = 3, "0x1ff,7" gives FF 00 00: the 7
    // has no comma after it, so both later takes yield an empty item.
    for (std::size_t k = 0; k < n; ++k) {
        auto [item, remainder] = take_item(rest);
        rest = std::move(remainder);
        const auto v = item_value(item);
        out.push_back(v ? static_cast<std::uint8_t>(*v & 0xFF) : 0);
    }
    return out;
}

std::optional<long long> first_item_value(std::string_view text) {
    return item_value(take_item(text).first);
}

std::optional<std::uint8_t> single_item_byte(std::string_view text) {
    // A byte's item has exactly two digits: one more would be a leading zero or a value above 0xff.
    if (text.size() != 5 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text[4] != ',')
        return std::nullopt;
    const int high = digit_value(text[2], 16);
    const int low = digit_value(text[3], 16);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(high * 16 + low);
}

std::string bytes_to_hex(const Bytes& bytes) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i)
            s += ' ';
        s += buf;
    }
    return s;
}
