/*
 * Turns a time typed by hand into hour, minute and second, or into a message saying why it cannot.
 * The text is trimmed, split into one to three numbers by separator or by digit count, and only
 * then checked against the clock's ranges. An empty field list is the sole sign of a bad form, so
 * it must be tested before the first field is used.
 */
#include "schedule/TypedTime.h"

#include <algorithm>
#include <vector>

namespace {

// True for empty text as well, so callers test for emptiness first.
bool digits_only(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number_of(std::string_view digits) {
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// The hour, minute and second fields of the text, each one or two digits; empty when the text
// has no such form.
std::vector<int> fields_of(std::string_view text) {
    std::vector<int> fields;
    if (text.find_first_of(":.") != std::string_view::npos) {
        // The first separator found must serve throughout: "8:30.15" leaves the piece "30.15",
        // which is too long and is refused.
        const char separator = text[text.find_first_of(":.")];
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find(separator, start);
            const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
            if (piece.empty() || piece.size() > 2 || !digits_only(piece))
                return {};
            fields.push_back(number_of(piece));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        // Turns away a fourth field, as in "1:2:3:4".
        return fields.size() >= 2 && fields.size() <= 3 ? fields : std::vector<int>{};
    }
    if (text.empty() || text.size() > 6 || !digits_only(text))
        return {};
    // The hour takes what the minutes and seconds leave: "830" is 8:30, "83000" 8:30:00.
    const std::size_t hour_digits = text.size() <= 2 ? text.size() : 2 - text.size() % 2;
    fields.push_back(number_of(text.substr(0, hour_digits)));
    // An even number of digits is left here, so each step takes a full pair.
    for (std::size_t at = hour_digits; at < text.size(); at += 2)
        fields.push_back(number_of(text.substr(at, 2)));
    return fields;
}

} // namespace

std::optional<TimeValue> parse_typed_time(std::string_view text, bool with_seconds, std::string* why) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const std::string shown = "\"" + std::string(text) + "\" is not a time: ";
    // Writes the reason only when the caller asked for one; on success why stays untouched.
    const auto fail = [&](const std::string& reason) -> std::optional<TimeValue> {
        if (why)
            *why = shown + reason;
        return std::nullopt;
    };
    const std::vector<int> f = fields_of(text);
    if (f.empty())
        return fail(with_seconds ? "type it as 0830, 830, 8:30 or 08:30:00" : "type it as 0830, 830 or 8:30");
    // Fields not typed count as zero: "8" becomes 8:00:00.
    const TimeValue t{f[0], f.size() > 1 ? f[1] : 0, f.size() > 2 ? f[2] : 0};
    if (t.hour > 23)
        return fail("the hour runs from 0 to 23");
    if (t.minute > 59)
        return fail("the minutes run from 0 to 59");
    if (t.second > 59)
        return fail("the seconds run from 0 to 59");
    // Only nonzero seconds are refused, so "8:30:00" still passes as a power time.
    if (!with_seconds && t.second != 0)
        return fail("power times have no seconds");
    return t;
}
