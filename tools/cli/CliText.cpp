/*
 * Turns command-line words into day codes, times and zone sets, and turns values back into text
 * for messages, tab-separated rows and JSON. The parsers take digits through one strict helper and
 * answer bad input with an empty optional instead of an exception. Shortening, counting and text
 * positions all measure characters with the same routine, so they agree on what one character is
 * even in malformed text. Nothing is kept between calls.
 */
#include "CliText.h"
#include "schedule/DayModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace {
bool all_digits(std::string_view s) {
    // Compares with '0' and '9' directly, so neither the locale nor a negative char value can
    // matter. The empty text is refused here, which is what makes an empty field or zone fail
    // later.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number of decimal digits only (no sign, no spaces).
std::optional<int> whole_number(std::string_view s) {
    // Nine digits reach at most 999999999, which fits an int, so the conversion below cannot
    // overflow and its result needs no check.
    if (!all_digits(s) || s.size() > 9)
        return std::nullopt;
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Splits "a:b:c" into exactly `count` fields.
std::optional<std::vector<std::string_view>> split_fields(std::string_view text, char sep, std::size_t count) {
    // The fields are views into text and live only as long as it does. Each separator opens
    // another field, even an empty one: "7:05:" gives "7", "05" and "", and an empty text gives
    // one empty field.
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = text.find(sep, pos);
        fields.push_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    if (fields.size() != count)
        return std::nullopt;
    return fields;
}

// Hour with one or two digits; minute and second with exactly two.
std::optional<TimeValue> parse_clock(std::string_view text, std::size_t fields) {
    const auto parts = split_fields(text, ':', fields);
    if (!parts)
        return std::nullopt;
    const auto& p = *parts;
    if (p[0].empty() || p[0].size() > 2)
        return std::nullopt;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].size() != 2)
            return std::nullopt;
    // Room for three fields at most. With two, the last slot stays 0, so "7:05" becomes 7, 5, 0
    // and passes the same range check as a full time.
    int v[3] = {0, 0, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto n = whole_number(p[i]);
        if (!n)
            return std::nullopt;
        v[i] = *n;
    }
    if (v[0] > 23 || v[1] > 59 || v[2] > 59)
        return std::nullopt;
    return TimeValue{v[0], v[1], v[2]};
}
} // namespace

std::optional<std::uint8_t> parse_day(std::string_view text) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '7')
        return static_cast<std::uint8_t>(text[0] - '0');
    // Either the whole name or exactly its first three letters match; "MOND" is no day.
    for (const auto& day : kWeekdays)
        if (equal_nocase(text, day.name) || equal_nocase(text, day.name.substr(0, 3)))
            return day.code;
    return std::nullopt;
}

std::optional<TimeValue> parse_task_time(std::string_view text) {
    return parse_clock(text, 3);
}

std::optional<TimeValue> parse_power_time(std::string_view text) {
    return parse_clock(text, 2);
}

std::string power_time_text(const TimeValue& t) {
    char buf[8];
    // The remainders limit each number to two digits and a sign, so even "-99:-99" with its
    // terminator fits the 8 bytes. An hour of 123 would show as 23.
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour % 100, t.minute % 100);
    return buf;
}

std::optional<std::set<int>> parse_zone_list(std::string_view text, int max_zone, std::string* error) {
    // Lets each check set the message and leave in one statement. On success *error is not
    // touched, so a caller must go by the returned optional.
    const auto fail = [&](std::string why) -> std::optional<std::set<int>> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    std::set<int> zones;
    if (text.empty())
        return zones;
    const auto in_range = [&](int z) { return z >= 1 && z <= max_zone; };
    const std::string range_text = "zones 1 to " + std::to_string(max_zone);
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = text.find(',', pos);
        const std::string_view piece =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        const std::size_t dash = piece.find('-');
        // Without a dash, substr takes the whole piece and last equals first. "1,,3", "3-" and
        // "1-2-3" all fail here, because an empty part or one with a further dash is no whole
        // number.
        const auto first = whole_number(piece.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : whole_number(piece.substr(dash + 1));
        if (!first || !last)
            return fail(quote(piece) + " is not a zone number or a range like 9-12");
        // Both ends are checked before the loop that inserts, so "1-999999999" is refused at once
        // instead of being counted through.
        if (!in_range(*first))
            return fail("zone " + std::to_string(*first) + " is not offered (" + range_text + ")");
        if (!in_range(*last))
            return fail("zone " + std::to_string(*last) + " is not offered (" + range_text + ")");
        if (*last < *first)
            return fail("range " + quote(piece) + " runs backwards");
        // The set absorbs repeats and overlaps: "1-3,2" yields 1, 2 and 3.
        for (int z = *first; z <= *last; ++z)
            zones.insert(z);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return zones;
}

std::string format_zone_list(const std::set<int>& zones) {
    std::string out;
    for (auto it = zones.begin(); it != zones.end();) {
        const int first = *it;
        int last = first;
        // Advances the outer loop's iterator past the run, which is why that loop has no step of
        // its own. For 1, 3, 9, 10, 11, 12 it stops at once after 1 and 3, then carries last from
        // 9 to 12.
        for (++it; it != zones.end() && *it == last + 1; ++it)
            last = *it;
        if (!out.empty())
            out += ',';
        out += std::to_string(first);
        if (last != first)
            out += '-' + std::to_string(last);
    }
    return out;
}

std::string describe_choices(const std::vector<std::string>& names) {
    std::string out;
    const auto add = [&](const std::string& piece) {
        if (!out.empty())
            out += ", ";
        out += piece;
    };
    // A number in its plain form only: "012" is a name of its own, not 12.
    const auto number_of = [](const std::string& s) -> std::optional<int> {
        if (s.size() > 1 && s[0] == '0')
            return std::nullopt;
        return whole_number(s);
    };
    for (std::size_t i = 0; i < names.size();) {
        const auto first = number_of(names[i]);
        std::size_t j = i + 1;
        if (first) {
            int last = *first;
            while (j < names.size()) {
                const auto next = number_of(names[j]);
                if (!next || *next != last + 1)
                    break;
                last = *next;
                ++j;
            }
            // Only three or more numbers in a row are worth a range. "1", "2", "3", "5" gives 1-3,
            // '5'.
            if (j - i > 2) {
                add(std::to_string(*first) + "-" + std::to_string(last));
                i = j;
                continue;
            }
            // A run of two is given up: only its first name is written now, and the next round
            // starts at the second.
            j = i + 1;
        }
        add(quote(names[i]));
        i = j;
    }
    return out;
}

namespace {
// The backslash escape both the tab-separated and the JSON form give a character, or nullptr.
const char* backslash_escape(char c) {
    // The double quote and NUL are left to the callers, whose forms differ: a tab-separated cell
    // keeps the quote bare, JSON must escape it.
    switch (c) {
    case '\\':
        return "\\\\";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default:
        return nullptr;
    }
}
} // namespace

std::string tsv_cell(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (const char* escape = backslash_escape(c))
            out += escape;
        else if (c == '\0')
            out += "\\0"; // written raw, it would end the line's text where it stands
        else
            out += c;
    }
    return out;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        // As a plain char, bytes from 0x80 up may be negative and would pass the test for control
        // characters below.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"') {
            out += "\\\"";
        } else if (const char* escape = backslash_escape(ch)) {
            out += escape;
        } else if (c < 0x20 || c == 0x7f) {
            // Six characters and the terminator, so 8 bytes are enough.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // n is the number of continuation bytes, cp the bits gathered so far.
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + n is the index of the character's last byte; a text that ends before it is cut off
        // mid-character.
        if (i + n >= text.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr std::uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // kMin is indexed by n. C0 80 decodes to 0, below the 0x80 a two-byte form must reach, and
        // is refused.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

namespace {
constexpr std::size_t kQuotedCharacters = 40;

// Bytes of the UTF-8 character that starts at text[i] (1 for a byte that starts none).
std::size_t character_size(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The result is at least 1, so loops that step by it end on any bytes. Overlong forms are not
    // looked for here; is_valid_utf8 does that.
    const std::size_t n = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC0 && c < 0xE0 ? 2 : 1;
    if (i + n > text.size())
        return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}
} // namespace

std::string shorten(std::string_view text) {
    std::size_t end = 0;
    // end moves by whole characters, so the cut never splits one. A text of exactly 40 characters
    // ends with end at its size and comes back without the ellipsis.
    for (std::size_t n = 0; end < text.size() && n < kQuotedCharacters; ++n)
        end += character_size(text, end);
    if (end >= text.size())
        return std::string(text);
    return std::string(text.substr(0, end)) + "\u2026";
}

std::string quote(std::string_view text) {
    return "'" + shorten(text) + "'";
}

std::size_t character_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += character_size(text, i))
        ++n;
    return n;
}

std::string text_position(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const std::size_t column = character_count(before.substr(line_start)) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string remark_problem(std::string_view remark) {
    // Counted without reading the whole of a huge text.
    constexpr auto kMax = static_cast<std::size_t>(kMaxRemarkLength);
    // A character takes at most 4 bytes, so more than 4 * kMax bytes must be more than kMax
    // characters, and the count is skipped.
    if (remark.size() > 4 * kMax || character_count(remark) > kMax)
        return "the remark is longer than " + std::to_string(kMaxRemarkLength) + " characters";
    // Needs its own test, since NUL is valid UTF-8 and is_valid_utf8 accepts it.
    if (remark.find('\0') != std::string_view::npos)
        return "the remark holds a NUL character";
    if (!is_valid_utf8(remark))
        return "the remark is not UTF-8 text";
    return {};
}
