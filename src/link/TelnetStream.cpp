/*
 * Splits the bytes of a telnet connection into serial data and commands, and works out the
 * client's replies to those commands. feed runs each byte through a state machine and hands
 * finished commands to its caller; passed to answer, they yield the bytes to send back, if any.
 * greeting opens the exchange, the server's DO for the COM port option brings out the setting
 * requests, and check_reply ticks off the confirmations. One table of settings drives the
 * requests, the checks and the texts, and its order is also the index into m_confirmed.
 */
#include "link/TelnetStream.h"

#include <algorithm>
#include <array>

namespace telnet {
std::vector<std::uint8_t> escaped(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    // The four spare bytes take a few doubled values without a reallocation; with more of them
    // push_back grows the vector.
    out.reserve(data.size() + 4);
    for (const std::uint8_t b : data) {
        out.push_back(b);
        if (b == kIac)
            out.push_back(kIac);
    }
    return out;
}
} // namespace telnet

using namespace telnet;

// m_state and m_current outlast the call, so a command split between two reads is resumed: with
// 255 253 at the end of one piece and 44 at the start of the next, the second call completes DO
// 44.
void TelnetStream::feed(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
                        std::vector<Command>& commands) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        switch (m_state) {
        case State::Data:
            if (b == kIac)
                m_state = State::Iac;
            else
                data.push_back(b);
            break;
        case State::Iac:
            if (b == kIac) {
                data.push_back(b);
                m_state = State::Data;
            } else if (b >= kWill && b <= kDont) {
                // The four verbs are the consecutive values 251 to 254, so the range test takes in
                // WONT and DO too. Assigning a fresh Command also clears the payload of the
                // previous one.
                m_current = Command{b, 0, {}};
                m_state = State::Option;
            } else if (b == kSb) {
                m_current = Command{kSb, 0, {}};
                m_state = State::Option;
            } else {
                m_state = State::Data; // NOP, GA, DM, a stray SE...: nothing for the line
            }
            break;
        case State::Option:
            m_current.option = b;
            // The other verbs are complete with their option byte; a subnegotiation is held back
            // until its end is seen.
            if (m_current.verb == kSb) {
                m_state = State::Sub;
            } else {
                commands.push_back(m_current);
                m_state = State::Data;
            }
            break;
        case State::Sub:
            // Bytes beyond the limit are dropped but the state stays, so the surplus does not leak
            // into the serial data and the end is still recognised.
            if (b == kIac)
                m_state = State::SubIac;
            else if (m_current.payload.size() < kMaxSubnegotiation)
                m_current.payload.push_back(b);
            break;
        case State::SubIac:
            if (b == kIac) {
                if (m_current.payload.size() < kMaxSubnegotiation)
                    m_current.payload.push_back(b);
                m_state = State::Sub;
            } else if (b == kSe) {
                commands.push_back(m_current);
                m_state = State::Data;
            } else {
                // A server that forgets IAC SE: the subnegotiation ends here and this byte is the
                // command it began, so the data that follows is not swallowed.
                commands.push_back(m_current);
                m_state = State::Iac;
                // Makes the loop read this byte again in state Iac: in 255 250 44 103 5 255 251 1
                // the 251 ends the subnegotiation and begins WILL 1. At i == 0 the unsigned index
                // wraps round, and ++i brings it back to 0.
                --i;
            }
            break;
        }
    }
}

namespace {

struct Setting {
    std::uint8_t code; // the client's; the server answers with code + 100
    std::vector<std::uint8_t> value;
    const char* name;
    std::array<const char*, 6> value_names; // by the value's byte, where one byte says it
};

const std::vector<Setting>& settings() {
    // The requests go out in this order, the purge last. m_confirmed has one flag per row under
    // the same index, so the list must not change while a negotiation runs.
    static const std::vector<Setting> list{
        {1, {0x00, 0x00, 0x4B, 0x00}, "baud rate", {}}, // 19200, most significant byte first
        {2, {8}, "data size", {}},
        {3, {5}, "parity", {"(current)", "NONE", "ODD", "EVEN", "MARK", "SPACE"}},
        {4, {1}, "stop size", {"(current)", "1", "2", "1.5", nullptr, nullptr}},
        {5, {1}, "flow control", {"(current)", "none", "XON/XOFF", "hardware", nullptr, nullptr}},
        {12, {3}, "purge of the buffers", {nullptr, "receive", "transmit", "both", nullptr, nullptr}},
    };
    return list;
}

constexpr std::uint8_t kServerOffset = 100;

// Words a value for a refusal. Four bytes are read as a number when the setting itself has four,
// so 00 00 25 80 gives 9600. One byte gives its name where the table has one (parity 5 is SPACE),
// else its number.
std::string value_text(const Setting& s, const std::vector<std::uint8_t>& value) {
    if (value.size() == 4 && s.value.size() == 4) {
        // The casts come before the shifts because a byte is promoted to a signed int, where a
        // first byte of 0x80 or more would reach the sign bit.
        const unsigned long n = (static_cast<unsigned long>(value[0]) << 24) |
                                (static_cast<unsigned long>(value[1]) << 16) |
                                (static_cast<unsigned long>(value[2]) << 8) | value[3];
        return std::to_string(n);
    }
    if (value.size() == 1) {
        // The byte may come from the server, so it is held against the table's length before it is
        // used as an index.
        if (value[0] < s.value_names.size() && s.value_names[value[0]])
            return s.value_names[value[0]];
        return std::to_string(value[0]);
    }
    return "a value of " + std::to_string(value.size()) + " bytes";
}

std::vector<std::uint8_t> negotiation(std::uint8_t verb, std::uint8_t option) {
    return {kIac, verb, option};
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

} // namespace

std::vector<std::uint8_t> ComPortNegotiation::setting_requests() {
    std::vector<std::uint8_t> out;
    for (const Setting& s : settings()) {
        append(out, {kIac, kSb, kComPort, s.code});
        // Just the value is escaped, since the IACs that frame the request must stay single.
        // Parity goes out as 255 250 44 3 5 255 240.
        append(out, escaped(s.value));
        append(out, {kIac, kSe});
    }
    return out;
}

std::vector<std::uint8_t> ComPortNegotiation::greeting() {
    m_confirmed.assign(settings().size(), false);
    std::vector<std::uint8_t> out;
    for (const std::uint8_t option : {kBinary, kSuppressGoAhead}) {
        append(out, negotiation(kWill, option));
        append(out, negotiation(kDo, option));
    }
    // The option is offered without a matching DO; the setting requests wait in answer for the
    // server's DO.
    append(out, negotiation(kWill, kComPort));
    return out;
}

void ComPortNegotiation::refuse(std::string why) {
    // The first reason is kept, so later refusals do not replace it. Nothing clears it, and
    // settled stays false from then on.
    if (!m_refusal)
        m_refusal = std::move(why);
}

std::vector<std::uint8_t> ComPortNegotiation::answer(const TelnetStream::Command& command) {
    // check_reply writes to m_confirmed by table index, so it needs its full size even if greeting
    // was not called first.
    if (m_confirmed.empty())
        m_confirmed.assign(settings().size(), false);
    const std::uint8_t option = command.option;
    const bool wanted = option == kBinary || option == kSuppressGoAhead || option == kComPort;
    // Gives the refusal the first time a verb and option pair comes up and nothing after that: a
    // first WILL 1 is answered with DONT 1, a second with no bytes.
    const auto once = [&](std::uint8_t verb) {
        const std::pair key{verb, option};
        if (std::find(m_refusals_sent.begin(), m_refusals_sent.end(), key) != m_refusals_sent.end())
            return std::vector<std::uint8_t>{};
        m_refusals_sent.push_back(key);
        return negotiation(verb, option);
    };
    switch (command.verb) {
    case kWill:
        if (option == kBinary)
            m_server_binary = true;
        // The greeting asked for what is wanted; anything else (echo above all) is declined.
        return wanted && option != kComPort ? std::vector<std::uint8_t>{} : once(kDont);
    case kWont:
        if (option == kBinary) {
            m_server_binary = false;
            refuse("the server does not send in binary mode, so bytes of the controller's replies could change");
        }
        return {};
    case kDo:
        if (option == kBinary)
            m_client_binary = true;
        // A repeated DO finds m_requested set and, the option being a wanted one, gets an empty
        // answer below.
        if (option == kComPort && !m_requested) {
            m_com_port = true;
            m_requested = true;
            return setting_requests();
        }
        return wanted ? std::vector<std::uint8_t>{} : once(kWont);
    case kDont:
        if (option == kBinary)
            refuse("the server does not take binary mode, so bytes of the frames could change");
        if (option == kComPort)
            refuse("the server does not offer the COM port control option (RFC 2217), so the line settings cannot "
                   "be set; in ser2net the accepter must be telnet(rfc2217)");
        return {};
    case kSb:
        if (option == kComPort)
            check_reply(command);
        return {};
    default:
        return {};
    }
}

void ComPortNegotiation::check_reply(const TelnetStream::Command& command) {
    // Replies that arrive before the requests went out confirm nothing.
    if (command.payload.empty() || !m_requested)
        return;
    const std::vector<Setting>& list = settings();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Setting& s = list[i];
        // A parity reply has code 103: payload 103 5 confirms the setting, 103 3 is refused with
        // "asked for SPACE, the server answered EVEN". A code that matches no row is ignored.
        if (command.payload[0] != s.code + kServerOffset)
            continue;
        const std::vector<std::uint8_t> value(command.payload.begin() + 1, command.payload.end());
        if (value == s.value)
            m_confirmed[i] = true;
        else
            refuse(std::string(s.name) + ": asked for " + value_text(s, s.value) + ", the server answered " +
                   value_text(s, value));
    }
}

// The emptiness test matters because all_of is true for an empty range, which would pass before
// any setting was asked for.
bool ComPortNegotiation::settled() const {
    return !m_refusal && m_com_port && m_server_binary && m_client_binary && !m_confirmed.empty() &&
           std::all_of(m_confirmed.begin(), m_confirmed.end(), [](bool b) { return b; });
}

// Follows the order of the negotiation and names the first step still open; the text is empty when
// none is.
std::string ComPortNegotiation::awaited() const {
    if (!m_com_port)
        return "its consent to the COM port control option";
    if (!m_server_binary || !m_client_binary)
        return "its consent to binary mode";
    const std::vector<Setting>& list = settings();
    for (std::size_t i = 0; i < list.size() && i < m_confirmed.size(); ++i)
        if (!m_confirmed[i])
            return std::string("its reply to the ") + list[i].name + " setting";
    return {};
}
