/*
 * Finds a weekday by code or by exact name; the pointer returned points into the constant
 * kWeekdays, so it stays valid.
 */
#include "protocol/Weekdays.h"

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
