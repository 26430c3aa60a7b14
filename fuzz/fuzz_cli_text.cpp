// The command line's text forms: days, times, zone lists, and the cells and JSON strings it
// writes. Parsing must never crash; what parses must lie in range and read back the same.

#include "CliText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto day = parse_day(text); day && (*day < 1 || *day > 7))
        std::abort();
    if (const auto t = parse_task_time(text);
        t && (t->hour < 0 || t->hour > 23 || t->minute < 0 || t->minute > 59 || t->second < 0 || t->second > 59))
        std::abort();
    if (const auto t = parse_power_time(text)) {
        if (t->hour < 0 || t->hour > 23 || t->minute < 0 || t->minute > 59)
            std::abort();
        if (parse_power_time(power_time_text(*t)) != t)
            std::abort();
    }
    std::string error;
    if (const auto zones = parse_zone_list(text, 24, &error)) {
        for (const int z : *zones)
            if (z < 1 || z > 24)
                std::abort();
        if (parse_zone_list(format_zone_list(*zones), 24) != zones)
            std::abort();
    }
    (void)tsv_cell(text);
    if (is_valid_utf8(text) && !is_valid_utf8(json_string(text)))
        std::abort();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < size; i += 3)
        names.emplace_back(text.substr(i, 3));
    (void)describe_choices(names);
    return 0;
}
