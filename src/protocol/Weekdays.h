#pragma once
// The seven weekdays as the controller and the schedule file name them: a one-byte day code and the
// weekday's name.
// Pure data and functions; safe from any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct Weekday {
    std::uint8_t code;
    std::string_view name;
};

// Monday first: the order of the weekday buttons and of every loop over the days.
inline constexpr std::array<Weekday, 7> kWeekdays{{
    {0x01, "MONDAY"},
    {0x02, "TUESDAY"},
    {0x03, "WEDNESDAY"},
    {0x04, "THURSDAY"},
    {0x05, "FRIDAY"},
    {0x06, "SATURDAY"},
    {0x07, "SUNDAY"},
}};

// The weekday of a day code, or nullptr.
const Weekday* find_weekday(std::uint8_t code);
// The weekday of that name ("MONDAY".. "SUNDAY", as written), or nullptr.
const Weekday* find_weekday_named(std::string_view name);
