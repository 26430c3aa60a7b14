/*
 * Finds the display names of stored codes in the constant tables, compares names without regard to
 * case and renders step numbers in their two stored forms.
 */
#include "schedule/DayModel.h"

#include "protocol/HexText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

bool equal_nocase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads b as far as a reaches; the unsigned
    // char casts keep tolower defined for negative char values.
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
