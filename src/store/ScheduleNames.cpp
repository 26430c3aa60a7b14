/*
 * Stores and checks the names given to track and zone numbers, each kind in a table of its own. A
 * missing table reads as no names, and the first write creates it. Reading skips rows whose number
 * is unusable, while writing refuses the whole set if one entry is wrong. Writing needs a
 * connected database that is not read-only, because it runs in a Transaction.
 */
#include "store/ScheduleNames.h"

#include "store/ScheduleDatabase.h"
#include "store/Statements.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace {

std::string_view table_of(NamedKind kind) {
    return kind == NamedKind::Track ? sql::kTrackNamesTable : sql::kZoneNamesTable;
}

bool has_table(ScheduleDatabase& db, std::string_view table) {
    return db.count(sql::kCountTables, {std::string(table)}) > 0;
}

// The code points of UTF-8 text, each passed to `each`; false when the text is not UTF-8 (an
// overlong form, a surrogate, beyond U+10FFFF, a cut sequence).
template <class F>
bool for_each_code_point(std::string_view text, F each) {
    // Code points are handed on as they are decoded, so when the result is false the callback may
    // already have seen the start of the text.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = lead;
        // The lead byte sets how many bytes follow, and the mask keeps its payload bits.
        // Continuation bytes, C0, C1 and F5 to FF match no range here and end in the refusal
        // below.
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07u;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1;
            cp = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            return false;
        }
        // The lead byte and its extra bytes must all remain; this guards the reads at i + k.
        if (text.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            // Each following byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then
            // 0x20AC.
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // Indexed by the number of extra bytes, the least value that needs that length. E0 80 80
        // decodes to 0, below 0x800, and is refused as overlong.
        constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        each(cp);
        i += extra + 1;
    }
    return true;
}

} // namespace

std::string ScheduleNames::name(NamedKind kind, int number) const {
    const NameMap& names = of(kind);
    const auto it = names.find(number);
    return it == names.end() ? std::string() : it->second;
}

std::string trimmed_name(std::string_view text) {
    // Only the space is trimmed. A tab at either end stays in the text, and name_problem refuses
    // it.
    const auto blank = [](char c) { return c == ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string name_problem(std::string_view text) {
    // Counts code points, not bytes: a letter with an accent counts as one when it is a single
    // code point and as two when the accent is a combining one.
    int characters = 0;
    bool control = false;
    const bool utf8 = for_each_code_point(text, [&](std::uint32_t cp) {
        ++characters;
        control = control || cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
    });
    // Tested first, because the count and the control flag cover only part of a text that failed
    // to decode. Empty text has no problem, which lets write_names take it as a removal.
    if (!utf8)
        return "a name must be UTF-8 text";
    if (control)
        return "a name cannot hold a tab, a line break or another control character";
    if (characters > kMaxNameLength)
        return "a name can have at most " + std::to_string(kMaxNameLength) + " characters (this one has " +
               std::to_string(characters) + ")";
    return {};
}

std::string name_number_problem(NamedKind kind, int number, int zones) {
    // zones limits only zone numbers; a track is checked against kTrackNumbers whatever zones
    // holds.
    const int last = kind == NamedKind::Track ? kTrackNumbers : zones;
    if (number >= 1 && number <= last)
        return {};
    return std::to_string(number) + " is not a " + (kind == NamedKind::Track ? "track" : "zone") + " number (1 to " +
           std::to_string(last) + ")";
}

ScheduleNames read_names(ScheduleDatabase& db) {
    ScheduleNames names;
    for (NamedKind kind : {NamedKind::Track, NamedKind::Zone}) {
        const std::string_view table = table_of(kind);
        if (!has_table(db, table))
            continue;
        for (Statement r = db.select(sql::all_names(table)); r.step();) {
            // A table of that name written by another program may hold what no number is: such a
            // row names nothing.
            const std::string number = r.text("Number");
            int n = 0;
            // The whole text must be one number that fits an int: "7a" stops before its end, and
            // empty or too large text sets error. The range is not checked here.
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
            if (error == std::errc() && end == number.data() + number.size())
                names.of(kind)[n] = r.text("Name");
        }
    }
    return names;
}

ScheduleNames names_to_show(ScheduleDatabase& db) {
    // A failure halfway drops the names already read, so the caller gets either the full set or
    // none.
    try {
        return read_names(db);
    } catch (const DatabaseError&) {
        return {};
    }
}

void write_names(ScheduleDatabase& db, NamedKind kind, const NameMap& names, int zones) {
    // Every entry is checked before the transaction begins, so a bad one throws without taking the
    // write lock or changing a row.
    for (const auto& [number, text] : names) {
        if (std::string why = name_number_problem(kind, number, zones); !why.empty())
            throw std::invalid_argument(why);
        if (std::string why = name_problem(text); !why.empty())
            throw std::invalid_argument(why);
    }
    const std::string_view table = table_of(kind);
    // Opened before the table is looked for, so no other connection can create it between the test
    // and the creation. An exception below rolls back the new table together with the rows.
    Transaction tx(db);
    if (!has_table(db, table))
        db.execute(sql::create_names_table(table));
    // Only the numbers in the map are touched, and others keep their stored names. A name that is
    // blank after trimming removes its row: {3: "  "} clears number 3.
    for (const auto& [number, text] : names) {
        const std::string name = trimmed_name(text);
        if (name.empty())
            db.execute(sql::remove_name(table), {static_cast<long long>(number)});
        else
            db.execute(sql::set_name(table), {static_cast<long long>(number), name});
    }
    tx.commit();
}
