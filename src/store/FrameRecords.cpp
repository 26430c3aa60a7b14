/*
 * Turns the text columns of a stored record into the bytes of a frame. Both public functions read
 * their columns through item_bytes, which takes items off the front of the text one by one. A
 * single column that fails makes the whole result nullopt, so a partly filled frame never leaves
 * here.
 */
#include "store/FrameRecords.h"

#include "protocol/HexText.h"

#include <array>
#include <string>

namespace {

// The first n items of a column as bytes (each its low eight bits; 0 for an item no digit of which
// converts). nullopt when the column is NULL or an item is missing or empty.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> item_bytes(const StoredText& column) {
    if (!column)
        return std::nullopt;
    std::array<std::uint8_t, N> bytes{};
    std::string rest = *column;
    for (std::uint8_t& byte : bytes) {
        auto [item, remainder] = take_item(rest);
        if (item.empty())
            return std::nullopt;
        // An item worth 300 wraps to 44 (300 - 256) rather than refusing the column.
        byte = static_cast<std::uint8_t>(item_value(item).value_or(0) & 0xFF);
        rest = std::move(remainder);
    }
    return bytes;
}

std::optional<std::uint8_t> item_byte(const StoredText& column) {
    const auto bytes = item_bytes<1>(column);
    return bytes ? std::optional<std::uint8_t>((*bytes)[0]) : std::nullopt;
}

} // namespace

std::optional<DayHeaderBytes> header_frame_bytes(const HeaderRecord& h) {
    const auto steps = item_byte(h[HeaderColumn::AllSteps]);
    const auto on_hour = item_byte(h[HeaderColumn::PowerOnHour]);
    const auto on_minute = item_byte(h[HeaderColumn::PowerOnMinute]);
    const auto off_hour = item_byte(h[HeaderColumn::PowerOffHour]);
    const auto off_minute = item_byte(h[HeaderColumn::PowerOffMinute]);
    // This tests presence, not value: a stored 0, such as a midnight hour, passes.
    if (!steps || !on_hour || !on_minute || !off_hour || !off_minute)
        return std::nullopt;
    return DayHeaderBytes{*steps, *on_hour, *on_minute, *off_hour, *off_minute};
}

std::optional<TaskBytes> task_frame_bytes(const TaskRecord& t) {
    std::array<std::uint8_t, 7> single{};
    // The order must match the first seven members of TaskBytes, which are filled by position
    // below.
    constexpr std::array<TaskColumn, 7> kSingle{TaskColumn::Step,   TaskColumn::Hours, TaskColumn::Minutes,
                                                TaskColumn::Second, TaskColumn::Media, TaskColumn::Mode,
                                                TaskColumn::Music};
    for (std::size_t i = 0; i < kSingle.size(); ++i) {
        const auto byte = item_byte(t[kSingle[i]]);
        if (!byte)
            return std::nullopt;
        single[i] = *byte;
    }
    // Zone needs three items, so a text with only two refuses the whole task.
    const auto zones = item_bytes<3>(t[TaskColumn::Zone]);
    if (!zones)
        return std::nullopt;
    return TaskBytes{single[0], single[1], single[2], single[3], single[4], single[5], single[6], *zones};
}
