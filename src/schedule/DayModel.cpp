#include "schedule/DayModel.h"

#include "protocol/HexText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

bool equal_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const MediaEntry* find_media(std::string_view code_text) {
    for (const auto& m : kMediaTable)
        if (m.code_text == code_text)
            return &m;
    return nullptr;
}

std::string media_name(std::string_view code_text) {
    const MediaEntry* m = find_media(code_text);
    return std::string(m ? m->name : code_text);
}

std::string mode_name(std::string_view code_text) {
    for (const auto& m : kModeNames)
        if (m.code_text == code_text)
            return std::string(m.name);
    return std::string(code_text);
}

std::string step_item(int step) {
    return format_item(step);
}

std::string step_title(int step) {
    return std::to_string(step);
}

std::optional<int> step_number(std::string_view steptitle) {
    if (steptitle.empty() || steptitle.size() > 9 ||
        !std::all_of(steptitle.begin(), steptitle.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    std::from_chars(steptitle.data(), steptitle.data() + steptitle.size(), value);
    return value;
}

std::string play_time_text(const TimeValue& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::optional<TimeValue> parse_play_time(std::string_view text) {
    int fields[3] = {};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? text.find(':', pos) : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        const auto piece = text.substr(pos, end - pos);
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), fields[i]);
        if (ec != std::errc() || ptr != piece.data() + piece.size())
            return std::nullopt;
        pos = end + 1;
    }
    const TimeValue t{fields[0], fields[1], fields[2]};
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    return t;
}
