/*
 * Compares two names without regard to case, checking the lengths first because std::equal reads
 * as many characters of b as a has.
 */
#include "schedule/DayModel.h"

#include <algorithm>
#include <cctype>

bool equal_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // A plain char may be negative, which std::tolower does not accept, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
