// A device server's byte stream, as the network port reads it: whatever a server (or anything
// that answers on its port) sends, the parser must neither crash nor lose or invent serial data,
// whatever the reads cut it into, and the negotiation must answer every command with a bounded
// reply.

#include "link/TelnetStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
struct Parsed {
    std::vector<std::uint8_t> data;
    std::vector<TelnetStream::Command> commands;
};

Parsed parse_in_pieces(const std::uint8_t* bytes, std::size_t size, std::size_t piece) {
    TelnetStream stream;
    Parsed p;
    for (std::size_t at = 0; at < size; at += piece)
        stream.feed(bytes + at, std::min(piece, size - at), p.data, p.commands);
    return p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Parsed whole = parse_in_pieces(data, size, size == 0 ? 1 : size);
    // The same stream, however it is cut, gives the same data and the same commands.
    for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7)}) {
        const Parsed cut = parse_in_pieces(data, size, piece);
        if (cut.data != whole.data || cut.commands != whole.commands)
            std::abort();
    }
    if (whole.data.size() > size)
        std::abort();
    for (const TelnetStream::Command& c : whole.commands)
        if (c.payload.size() > TelnetStream::kMaxSubnegotiation)
            std::abort();
    // Serial data sent escaped comes back exactly.
    const std::vector<std::uint8_t> raw(data, data + size);
    const std::vector<std::uint8_t> escaped = telnet::escaped(raw);
    const Parsed back = parse_in_pieces(escaped.data(), escaped.size(), 5);
    if (back.data != raw || !back.commands.empty())
        std::abort();
    // The client answers whatever the server says, never with an endless stream of replies.
    ComPortNegotiation negotiation;
    (void)negotiation.greeting();
    std::size_t answered = 0;
    for (const TelnetStream::Command& c : whole.commands)
        answered += negotiation.answer(c).size();
    if (answered > 3 * 2 * 256 + ComPortNegotiation::setting_requests().size())
        std::abort();
    (void)negotiation.settled();
    (void)negotiation.awaited();
    return 0;
}
