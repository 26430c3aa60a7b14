#pragma once
// A time of day as a person types it into a picker: "0830", "830", "8:30", "08:30:00", "8" (the
// hour alone), "8.30". Pure functions; safe from any thread.

#include "store/ScheduleTypes.h"

#include <optional>
#include <string>
#include <string_view>

// The time the text means; nullopt when it means none, with `why` (when given) saying what is
// wrong in a sentence to show. Without seconds (the power pickers), a time with seconds other
// than 0 is refused rather than cut.
std::optional<TimeValue> parse_typed_time(std::string_view text, bool with_seconds, std::string* why = nullptr);
