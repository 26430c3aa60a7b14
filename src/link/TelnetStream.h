#pragma once
// The byte stream of an RFC 2217 device server, as the client reads and writes it: telnet
// commands (IAC ...) mixed into the serial data. TelnetStream takes the server's bytes as they
// come off the socket, in pieces of any size, and splits them into the serial data (IAC IAC
// undoubled) and the commands; ComPortNegotiation decides what the client answers and whether
// the server's replies confirm the line settings the controller needs. Neither touches a socket.
// Threading: one object per connection, used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;

// The serial data with every 0xFF doubled, as it must go onto the connection.
std::vector<std::uint8_t> escaped(const std::vector<std::uint8_t>& data);
} // namespace telnet

class TelnetStream {
public:
    // A longer subnegotiation is cut to this many bytes: no reply the client reads is longer, and
    // a server that never ends one must not grow the buffer.
    static constexpr std::size_t kMaxSubnegotiation = 32;

    struct Command {
        // kWill, kWont, kDo, kDont with an option, or kSb with its option and payload (IAC IAC
        // undoubled).
        std::uint8_t verb = 0;
        std::uint8_t option = 0;
        std::vector<std::uint8_t> payload;

        bool operator==(const Command&) const = default;
    };

    // Appends the serial data among `bytes` to `data` and the commands to `commands`. Other
    // telnet commands (NOP, GA, a stray SE, ...) are taken out of the stream and dropped.
    void feed(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
              std::vector<Command>& commands);

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    State m_state = State::Data;
    Command m_current;
};

// The client's side of the option negotiation and of the COM-PORT-OPTION line settings: binary
// mode both ways, suppress-go-ahead, COM-PORT-OPTION, then 19200 baud, 8 data bits, space parity,
// 1 stop bit, no flow control, and a purge of both buffers, each checked against the value the
// server confirms.
class ComPortNegotiation {
public:
    // What the client sends on connecting.
    std::vector<std::uint8_t> greeting();
    // The client's answer to a command of the server (empty when none is due). The line settings
    // are asked for, once, in the answer to the server's DO COM-PORT-OPTION.
    std::vector<std::uint8_t> answer(const TelnetStream::Command& command);

    // Every setting confirmed with the value asked for, and binary mode agreed both ways.
    bool settled() const;
    // Why the server cannot serve the controller ("parity: asked for SPACE, the server answered
    // EVEN"); nullopt while nothing was refused.
    const std::optional<std::string>& refusal() const { return m_refusal; }
    // What is still awaited, for a message when the server stops answering ("the reply to the
    // parity setting").
    std::string awaited() const;

    // The request of every line setting, in the order they are sent.
    static std::vector<std::uint8_t> setting_requests();

private:
    void check_reply(const TelnetStream::Command& command);
    void refuse(std::string why);

    bool m_requested = false;
    bool m_server_binary = false; // the server sends binary (it said WILL BINARY)
    bool m_client_binary = false; // the server takes binary (it said DO BINARY)
    bool m_com_port = false;
    std::vector<bool> m_confirmed;
    // (verb, option) refusals sent, each once, so that no negotiation loop can start.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> m_refusals_sent;
    std::optional<std::string> m_refusal;
};
