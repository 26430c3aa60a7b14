// The hex-text items and frames built from stored text: whatever a schedule file holds, taking
// items, converting them and building frames must neither crash nor build a malformed frame.

#include "protocol/DeviceCommands.h"
#include "protocol/HexText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::string rest(text);
    for (int i = 0; i < 16 && !rest.empty(); ++i) {
        auto [item, remainder] = take_item(rest);
        if (rest.find(',') == std::string::npos) {
            // A last item without its comma is never taken.
            if (!item.empty() || remainder != rest)
                std::abort();
            break;
        }
        if (remainder.size() >= rest.size())
            std::abort(); // no progress: a caller's loop would never end
        (void)item_value(item);
        rest = std::move(remainder);
    }
    (void)first_item_value(text);
    // A text taken as one byte's item sends exactly that byte, and is that byte's stored form.
    if (const auto byte = single_item_byte(text)) {
        if (text_to_bytes(text, 1) != Bytes{*byte} || first_item_value(text) != *byte)
            std::abort();
        std::string lower(text);
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower != format_item(*byte))
            std::abort();
    }
    for (const std::size_t n : {std::size_t(0), std::size_t(3), std::size_t(8)})
        if (text_to_bytes(text, n).size() != n)
            std::abort();

    // A frame is start byte, length, command, payload and checksum, whatever the text held.
    const Bytes b = text_to_bytes(text, 10);
    const DayHeaderBytes header{b[0], b[1], b[2], b[3], b[4]};
    const TaskBytes task{b[0], b[1], b[2], b[3], b[4], b[5], b[6], {b[7], b[8], b[9]}};
    for (const Bytes& frame :
         {day_header_frame(size > 0 ? data[0] : 1, header), task_frame(size > 0 ? data[0] : 1, task)}) {
        if (frame.size() < 4 || frame[0] != 0xFE || frame[1] + 3u != frame.size())
            std::abort();
        const Bytes body(frame.begin(), frame.end() - 1);
        if (frame_checksum(body) != frame.back())
            std::abort();
        (void)frame_name(frame);
    }
    (void)frame_name(Bytes(data, data + size));
    if (size > 0)
        (void)classify_reply(data[0]);
    (void)bytes_to_hex(Bytes(data, data + size));
    return 0;
}
