/*
 * Linear searches over kWeekdays by item text, code byte or name; each hit is a pointer into that
 * constant table, so it stays valid for the whole run and must not be freed.
 */
#include "protocol/Weekdays.h"

const Weekday* find_weekday(std::string_view code_text) {
    for (const auto& d : kWeekdays)
        if (d.code_text == code_text)
            return &d;
    return nullptr;
}

const Weekday* find_weekday(std::uint8_t code) {
    for (const auto& d : kWeekdays)
        if (d.code == code)
            return &d;
    return nullptr;
}

const Weekday* find_weekday_named(std::string_view name) {
    for (const auto& d : kWeekdays)
        if (d.name == name)
            return &d;
    return nullptr;
}

std::string day_name(std::string_view code_text) {
    const Weekday* d = find_weekday(code_text);
    return d ? std::string(d->name) : std::string();
}
