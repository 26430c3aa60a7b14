/*
 * Converts the column texts of stored rows into times, step numbers, zone flags and codes, and
 * checks zone values against the rule of one bit per zone. The record methods hand single columns
 * to the free parsers, so a NULL and an unreadable text both end as "no value" and the caller need
 * not tell them apart. Texts made of items are read by helpers such as first_item_value and
 * single_item_byte; the code here decides which reading applies. zone_values_problem and
 * zone_group_bits share open_bit and group_of, so they judge a zone's bit alike.
 */
#include "store/ScheduleTypes.h"

#include "protocol/HexText.h"
#include "store/StoredCode.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>

std::string play_time_text(const TimeValue& t) {
    // Two-digit fields need 8 characters and the terminator; snprintf cuts wider ones short
    // instead of running past the buffer.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::optional<TimeValue> parse_play_time(std::string_view text) {
    int fields[3] = {};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        // The last field takes all the remaining text, so "1:2:3:4" leaves "3:4" as its third
        // piece and is refused below, because the conversion stops at the colon.
        const std::size_t end = i < 2 ? text.find(':', pos) : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        const auto piece = text.substr(pos, end - pos);
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), fields[i]);
        // An empty piece fails with an error code, while "5x" converts but stops early; only the
        // pointer test catches the latter. A minus sign does convert, which is why the range test
        // also looks below zero.
        if (ec != std::errc() || ptr != piece.data() + piece.size())
            return std::nullopt;
        pos = end + 1;
    }
    const TimeValue t{fields[0], fields[1], fields[2]};
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    return t;
}

namespace {
// The code of no mode and no track, and of a closed zone.
constexpr const char* kNoneCode = "0x00,";
} // namespace

ChoiceCode::ChoiceCode() : m_text(kNoneCode) {}

ChoiceCode ChoiceCode::unnamed() {
    return ChoiceCode(std::string());
}

std::optional<std::uint8_t> ChoiceCode::byte() const {
    const auto value = first_item_value(m_text);
    // Only the low eight bits are kept, so a value of 257 comes out as 1; is_one_item tells
    // whether the text was a plain single byte.
    return value ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*value & 0xFF)) : std::nullopt;
}

bool ChoiceCode::is_one_item() const {
    return single_item_byte(m_text).has_value();
}

// Unreadable leaves the switch and gives nullopt, which keeps it apart from NoRow, where an empty
// code is a valid thing to store.
std::optional<ChoiceCode> CodeLookup::stored() const {
    switch (status) {
    case Status::Found:
        return code;
    case Status::NoRow:
        return ChoiceCode::unnamed();
    case Status::Unreadable:
        break;
    }
    return std::nullopt;
}

std::optional<long long> item_number(const StoredText& column) {
    if (!column)
        return std::nullopt;
    if (column->find(',') == std::string::npos)
        return item_value(*column);
    return first_item_value(*column);
}

std::optional<int> step_number(std::string_view steptitle) {
    if (steptitle.empty() || steptitle.size() > 9 ||
        !std::all_of(steptitle.begin(), steptitle.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    // Nine digits reach at most 999999999, which fits an int, so the conversion cannot fail here.
    // Leading zeros are accepted: "007" gives 7.
    std::from_chars(steptitle.data(), steptitle.data() + steptitle.size(), value);
    return value;
}

std::string_view column_name(TaskColumn c) {
    // The enum value is the array index, so a column added to or moved in one must change in the
    // other as well.
    return kTaskColumns[static_cast<std::size_t>(c)];
}

std::string_view column_name(HeaderColumn c) {
    return kHeaderColumns[static_cast<std::size_t>(c)];
}

namespace {
// Goes by the order of the caller's list, not the table's, so the caller decides which NULL column
// is reported first.
template <typename Record, typename Column>
std::optional<Column> first_null_of(const Record& r, std::initializer_list<Column> among) {
    for (const Column c : among)
        if (!r[c])
            return c;
    return std::nullopt;
}

// A picker cannot show a time that does not exist: unreadable items give no time.
std::optional<TimeValue> hour_minute(const StoredText& hour, const StoredText& minute) {
    const auto h = item_number(hour);
    const auto m = item_number(minute);
    // The numbers are long long; checking the range before the casts keeps a huge stored value
    // from wrapping into a valid hour or minute.
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59)
        return std::nullopt;
    return TimeValue{static_cast<int>(*h), static_cast<int>(*m), 0};
}
} // namespace

std::optional<TaskColumn> TaskRecord::first_null(std::initializer_list<TaskColumn> among) const {
    return first_null_of(*this, among);
}

std::optional<int> TaskRecord::step() const {
    const StoredText& title = (*this)[TaskColumn::StepTitle];
    return title ? step_number(*title) : std::nullopt;
}

std::optional<TimeValue> TaskRecord::time() const {
    const StoredText& text = (*this)[TaskColumn::PlayTime];
    return text ? parse_play_time(*text) : std::nullopt;
}

std::vector<ZoneFlag> TaskRecord::zone_flags() const {
    const StoredText& bits = (*this)[TaskColumn::RoomBits];
    return bits ? zone_flags_of(*bits) : std::vector<ZoneFlag>{};
}

std::optional<ChoiceCode> TaskRecord::code(TaskColumn c) const {
    const StoredText& text = (*this)[c];
    return text ? std::optional<ChoiceCode>(StoredCode::of(*text)) : std::nullopt;
}

std::vector<ZoneFlag> zone_flags_of(std::string_view roombits) {
    // The result may be shorter than 24, so check its size before indexing by zone. "1,0,5,1"
    // gives Open, Closed and Other; the final 1 has no comma and is dropped.
    std::vector<ZoneFlag> flags;
    std::string rest(roombits);
    // A last piece without its comma is never taken.
    while (static_cast<int>(flags.size()) < kZoneCount && rest.find(',') != std::string::npos) {
        auto [piece, remainder] = take_item(rest);
        rest = std::move(remainder);
        flags.push_back(piece == "1" ? ZoneFlag::Open : piece == "0" ? ZoneFlag::Closed : ZoneFlag::Other);
    }
    return flags;
}

std::optional<HeaderColumn> HeaderRecord::first_null(std::initializer_list<HeaderColumn> among) const {
    return first_null_of(*this, among);
}

std::optional<TimeValue> HeaderRecord::power_on() const {
    return hour_minute((*this)[HeaderColumn::PowerOnHour], (*this)[HeaderColumn::PowerOnMinute]);
}

std::optional<TimeValue> HeaderRecord::power_off() const {
    return hour_minute((*this)[HeaderColumn::PowerOffHour], (*this)[HeaderColumn::PowerOffMinute]);
}

namespace {
// Compares whole texts, not numbers: "0x5," does not find a row holding "0x05,". With duplicate
// codes the first row wins.
std::optional<std::string> name_of(const std::vector<std::pair<std::string, std::string>>& rows,
                                   const StoredText& code) {
    if (!code)
        return std::nullopt;
    for (const auto& [item, name] : rows)
        if (item == *code)
            return name;
    return std::nullopt;
}
} // namespace

std::optional<std::string> LookupTables::media_sending(std::uint8_t byte) const {
    // A row whose code is not a single item yields nullopt, which equals no byte, so it is passed
    // over.
    for (const auto& [code, name] : media)
        if (single_item_byte(code) == byte)
            return name;
    return std::nullopt;
}

std::optional<std::string> LookupTables::media_named(const StoredText& code) const {
    return name_of(media, code);
}

std::string LookupTables::media_name(const StoredText& code) const {
    // Falls back twice: to the stored text when no row matches, then to empty text when the column
    // is NULL.
    return name_of(media, code).value_or(code.value_or(std::string()));
}

std::string LookupTables::mode_name(const StoredText& code) const {
    return name_of(modes, code).value_or(code.value_or(std::string()));
}

namespace {
constexpr std::string_view kClosedZoneValue = kNoneCode;

std::size_t group_of(std::size_t zone_index) {
    // 24 zones in 3 groups make 8 per group: index 7 (zone 8) is in group 0 and index 8 (zone 9)
    // in group 1.
    return zone_index / (kZoneCount / kZoneGroups);
}

// The zone's open bit when its Open value is one item of a single bit.
std::optional<std::uint8_t> open_bit(const std::optional<std::string>& open) {
    const auto byte = open ? single_item_byte(*open) : std::nullopt;
    // Clearing the lowest set bit leaves nothing only when there was a single one: 0x04 & 0x03 is
    // 0 and passes, 0x06 & 0x05 is 0x04 and does not. Zero would pass that test too, so it is
    // excluded first.
    if (!byte || *byte == 0 || (*byte & (*byte - 1)) != 0)
        return std::nullopt;
    return byte;
}

std::string zone_name(std::size_t zone_index) {
    return "zone " + std::to_string(zone_index + 1);
}
} // namespace

std::string zone_values_problem(const ZoneRows& rows) {
    std::array<std::array<std::optional<std::size_t>, 8>, kZoneGroups> owner{}; // bit -> first zone
    for (std::size_t z = 0; z < kZoneCount; ++z) {
        if (rows.closed[z] && *rows.closed[z] != kClosedZoneValue)
            return zone_name(z) + ": Close is '" + *rows.closed[z] + "', not '0x00,'";
        if (!rows.open[z])
            continue;
        const auto bit = open_bit(rows.open[z]);
        if (!bit)
            return zone_name(z) + ": Open '" + *rows.open[z] + "' is not one bit";
        // The position of the single bit, 0 to 7, picks the slot: 0x10 gives 4. Slots are kept per
        // group, so zones 1 and 9 may both use 0x01, but zones 1 and 2 may not.
        auto& first = owner[group_of(z)][static_cast<std::size_t>(std::countr_zero(*bit))];
        if (first)
            return zone_name(z) + ": Open '" + *rows.open[z] + "' is the bit of " + zone_name(*first) + " too";
        first = z;
    }
    return {};
}

std::array<std::uint8_t, kZoneGroups> zone_group_bits(const ZoneRows& rows) {
    // Users are counted over all zones before a bit is granted, because a later zone can still
    // turn out to share it. If zones 1 and 2 both have 0x01 and zone 3 has 0x04, the count for
    // 0x01 is 2, neither zone contributes, and group 0 ends with 0x04 if zone 3 closes properly.
    std::array<std::array<int, 8>, kZoneGroups> users{};
    for (std::size_t z = 0; z < kZoneCount; ++z)
        if (const auto bit = open_bit(rows.open[z]))
            ++users[group_of(z)][static_cast<std::size_t>(std::countr_zero(*bit))];
    std::array<std::uint8_t, kZoneGroups> bits{};
    for (std::size_t z = 0; z < kZoneCount; ++z) {
        const auto bit = open_bit(rows.open[z]);
        // A Close value that did not read rules the zone out here, whereas zone_values_problem
        // passes over it. Such a zone still counts as a user of its bit.
        const bool closes = rows.closed[z] && *rows.closed[z] == kClosedZoneValue;
        if (bit && closes && users[group_of(z)][static_cast<std::size_t>(std::countr_zero(*bit))] == 1)
            bits[group_of(z)] |= *bit;
    }
    return bits;
}
