#include "link/SerialLink.h"

#include "link/PortErrors.h"
#include "protocol/DeviceCommands.h"
#include "settings/LogCategories.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

LinkTexts LinkTexts::main_link() {
    return {"Serias port\"%s\" can not be opened successfully,please try again!", "Setting Exception"};
}

LinkTexts LinkTexts::upload_link() {
    return {"Can not open the currently selected port!", "Serias Port Setting Exception!"};
}

namespace {
std::string with_port_name(std::string text, const std::string& port_name) {
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, port_name);
    return text;
}
} // namespace

SerialLink::SerialLink(const AppSettings& settings, MessageService& messages, Pacer& pacer, LinkTexts texts,
                       std::unique_ptr<LineTransport> transport)
    : LinkWriter(pacer), m_settings(settings), m_messages(messages), m_texts(std::move(texts)),
      m_transport_given(transport != nullptr), m_port(std::move(transport)),
      m_port_kind(address_of(m_port_name).transport), m_context(std::make_unique<QObject>()) {
    if (!m_port)
        m_port = make_line_transport(m_port_kind);
    m_buffer.fill(kFillByte);
}

SerialLink::~SerialLink() {
    close_port();
    // Queued hand-offs addressed to the context die with it.
    m_context.reset();
}

PortAddress SerialLink::address_of(const std::string& port_name) const {
    return m_settings.port_address(port_name).value_or(PortAddress{TransportKind::Serial, port_name, {}, false});
}

void SerialLink::restart() {
    request_stop();
    wait_for_reader_end();
    PortAddress port = address_of(m_port_name);
    {
        std::lock_guard buffer_lock(m_buffer_mutex);
        if (m_port->is_open())
            m_port->close();
        if (!m_transport_given && port.transport != m_port_kind) {
            m_port = make_line_transport(port.transport);
            m_port_kind = port.transport;
        }
    }
    std::lock_guard lock(m_mutex);
    m_stop.store(false);
    m_setup_failed.store(false);
    m_reader_active = true;
    m_reader = std::thread(&SerialLink::run_reader, this, std::move(port));
}

void SerialLink::request_stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop.store(true);
    }
    m_cv.notify_all();
    // A reader still waiting for a network port's name or connection ends now, not at its limit.
    m_port->cancel_open();
}

bool SerialLink::close_port() {
    request_stop();
    wait_for_reader_end();
    // A line check of another thread must not read while the descriptor goes away.
    std::lock_guard buffer_lock(m_buffer_mutex);
    const bool was_open = m_port->is_open();
    const bool closed = m_port->close();
    if (was_open)
        qCDebug(log_link).noquote() << "closed" << m_port_name.c_str() << (closed ? "" : "(the close failed)");
    return closed;
}

bool SerialLink::reader_running() const {
    std::lock_guard lock(m_mutex);
    return m_reader_active;
}

void SerialLink::wait_for_reader_end() {
    std::unique_lock lock(m_mutex);
    while (m_reader_active) {
        if (m_pending && !m_pending->running && m_pending->kind == Handoff::Kind::Message) {
            // The reader waits to show this message: show it here. (A poll not yet begun is
            // withdrawn by the reader itself once it sees the stop request.)
            lock.unlock();
            run_pending();
            lock.lock();
        } else if (m_pending && m_pending->running) {
            // We are inside the very handler the reader waits for (a handler closing its own
            // link): release the reader, which then finds the stop request and ends.
            m_pending.reset();
            m_cv.notify_all();
        } else {
            m_cv.wait(lock);
        }
    }
    lock.unlock();
    if (m_reader.joinable())
        m_reader.join();
}

void SerialLink::pause_unless_stopped(int ms) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

std::string SerialLink::setup_failure(PortStep step, const PortAddress& port) const {
    const int error = m_port->last_error();
    const std::string first_line =
        step == PortStep::Open ? with_port_name(m_texts.open_failed, port.name) : m_texts.settings_rejected;
    if (const std::string problem = m_port->setup_problem(); !problem.empty())
        return port_problem_message(first_line, port.address, problem);
    std::vector<DiscoveredPort> found;
    if (step == PortStep::Open && is_missing_device_error(error))
        found = (m_discovery ? *m_discovery : PortDiscovery()).discover(m_settings);
    return port_error_message(first_line, step, port.address, error, found);
}

void SerialLink::serve_port(LineTransport::OpenResult opened, const PortAddress& port) {
    switch (opened) {
    case LineTransport::OpenResult::OpenFailed:
        m_open_failed.store(true);
        m_setup_failed.store(true);
        hand_off(Handoff::Kind::Message, setup_failure(PortStep::Open, port));
        break;
    case LineTransport::OpenResult::SettingsRejected:
        m_open_failed.store(false);
        m_setup_failed.store(true);
        hand_off(Handoff::Kind::Message, setup_failure(PortStep::LineSettings, port));
        break;
    case LineTransport::OpenResult::Opened:
        m_open_failed.store(false);
        while (!m_stop.load()) {
            fill_and_read();
            if (m_slow_poll.load())
                pause_unless_stopped(kSlowPollMs);
            if (!hand_off(Handoff::Kind::Poll))
                break;
            pause_unless_stopped(kCyclePauseMs);
        }
        break;
    }
}

void SerialLink::run_reader(PortAddress port) {
    const LineTransport::OpenResult opened = m_port->open(port.address);
    if (opened == LineTransport::OpenResult::Opened)
        qCDebug(log_link).noquote() << "opened and locked" << port.name.c_str() << "at" << port.address.c_str();
    else
        qCDebug(log_link).noquote() << "cannot set up" << port.name.c_str() << "at" << port.address.c_str() << "-"
                                    << std::strerror(m_port->last_error());
    // An open given up because the link is stopping: nobody asked to hear about it.
    const bool given_up = opened != LineTransport::OpenResult::Opened && m_port->last_error() == ECANCELED;
    if (!given_up)
        serve_port(opened, port);
    {
        std::lock_guard lock(m_mutex);
        m_reader_active = false;
    }
    m_cv.notify_all();
}

bool SerialLink::hand_off(Handoff::Kind kind, std::string text) {
    std::unique_lock lock(m_mutex);
    if (kind == Handoff::Kind::Poll && m_stop.load())
        return false;
    const std::uint64_t id = ++m_next_id;
    m_pending = Handoff{kind, std::move(text), id, false};
    lock.unlock();
    // A close may already be waiting for this reader: it must see the hand-off to run it.
    m_cv.notify_all();
    QMetaObject::invokeMethod(
        m_context.get(), [this] { run_pending(); }, Qt::QueuedConnection);
    lock.lock();
    bool withdrawn = false;
    m_cv.wait(lock, [&] {
        if (!m_pending || m_pending->id != id)
            return true;
        if (m_pending->kind == Handoff::Kind::Poll && !m_pending->running && m_stop.load()) {
            m_pending.reset();
            withdrawn = true;
            return true;
        }
        return false;
    });
    return !withdrawn;
}

void SerialLink::run_pending() {
    std::unique_lock lock(m_mutex);
    if (!m_pending || m_pending->running)
        return;
    m_pending->running = true;
    const Handoff item = *m_pending;
    lock.unlock();
    if (item.kind == Handoff::Kind::Message)
        m_messages.show_message(item.text, kTipCaption);
    else if (m_poll_handler)
        m_poll_handler();
    lock.lock();
    if (m_pending && m_pending->id == item.id)
        m_pending.reset();
    lock.unlock();
    m_cv.notify_all();
}

SerialLink::ReadResult SerialLink::fill_and_read() {
    std::lock_guard lock(m_buffer_mutex);
    return fill_and_read_locked();
}

SerialLink::ReadResult SerialLink::fill_and_read_locked() {
    m_buffer.fill(kFillByte);
    m_last_count = 0;
    // A queue query that fails means the device has gone: that is a failed read, not an empty one.
    const int waiting = m_port->bytes_waiting();
    if (waiting < 0)
        return {false, 0, m_buffer[0]};
    // One byte short of the buffer, so the fill byte always follows the data inside it.
    const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(waiting), kBufferSize - 1);
    const long got = m_port->read_queued(m_buffer.data(), wanted);
    const bool at_once = got >= 0 && static_cast<std::size_t>(got) == wanted;
    std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got >= 0 && !at_once && m_port->wait_readable(kReadWaitMs)) {
        // The rest of what was announced: taken now or never, so nothing lands in the buffer later.
        const long more = m_port->read_queued(m_buffer.data() + count, wanted - count);
        if (more > 0)
            count += static_cast<std::size_t>(more);
    }
    m_buffer[count] = kFillByte;
    m_last_count = count;
    if (count > 0 && m_buffer[0] == kReadyByte)
        m_ready_reads.fetch_add(1);
    if (count > 0)
        qCDebug(log_link).noquote()
            << "read"
            << QByteArray(reinterpret_cast<const char*>(m_buffer.data()), static_cast<qsizetype>(count)).toHex(' ');
    return {at_once, count, m_buffer[0]};
}

std::uint64_t SerialLink::discard_received() {
    std::lock_guard lock(m_buffer_mutex);
    std::array<std::uint8_t, kBufferSize> scratch{};
    // Bounded: a line that floods faster than it is read must not hold the lock for ever.
    for (int i = 0; i < 64 && m_port->read_queued(scratch.data(), scratch.size()) > 0; ++i) {
    }
    m_buffer.fill(kFillByte);
    m_last_count = 0;
    return m_ready_reads.load();
}

std::uint8_t SerialLink::first_byte() const {
    std::lock_guard lock(m_buffer_mutex);
    return m_buffer[0];
}

std::vector<std::uint8_t> SerialLink::buffer_copy() const {
    std::lock_guard lock(m_buffer_mutex);
    return {m_buffer.begin(), m_buffer.end()};
}

std::size_t SerialLink::last_read_count() const {
    std::lock_guard lock(m_buffer_mutex);
    return m_last_count;
}

WriteOutcome SerialLink::write_with_wait(const std::vector<std::uint8_t>& frame, int wait_ms) {
    return m_port->write(frame, wait_ms);
}
