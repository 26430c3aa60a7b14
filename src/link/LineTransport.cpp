/*
 * Picks the transport class for a port's kind; only Network gets Rfc2217Port, the rest fall to
 * SerialPort.
 */
#include "link/LineTransport.h"

#include "link/Rfc2217Port.h"
#include "link/SerialPort.h"

std::unique_ptr<LineTransport> make_line_transport(TransportKind kind) {
    switch (kind) {
    case TransportKind::Network:
        return std::make_unique<Rfc2217Port>();
    case TransportKind::Serial:
        break;
    }
    return std::make_unique<SerialPort>();
}
