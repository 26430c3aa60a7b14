// Calendar files and iCalendar files as anyone may hand them over: whatever the bytes, the
// readers either return exceptions that keep their promises or refuse with ProgrammeError.

#include "programmes/Calendar.h"
#include "programmes/IcsImport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const QDate from(2027, 1, 1);
    try {
        if (data[0] & 1) {
            const Calendar c = Calendar::parse(text);
            // What was read writes and reads back the same, and never overlaps.
            if (!(Calendar::parse(c.text()).exceptions() == c.exceptions()))
                std::abort();
            for (std::size_t i = 1; i < c.exceptions().size(); ++i)
                if (!(c.exceptions()[i - 1].last < c.exceptions()[i].first))
                    std::abort();
        } else {
            for (const auto& e : ics_exceptions(text, "Holiday", from, from.addYears(1)))
                if (!e.first.isValid() || e.last < e.first ||
                    !Calendar::exception_problem(e.first, e.last, e.programme, e.note).empty())
                    std::abort();
        }
    } catch (const ProgrammeError&) {
    }
    return 0;
}
