/*
 * Ties one port's link, session and optional recorder together, so that each poll of the link ends
 * in the session's handler.
 */
#include "link/UploadStation.h"

UploadStation::UploadStation(const AppSettings& settings, Pacer& pacer, UploadFlags& flags, ScheduleDatabase& db,
                             UploadView& view, MessageService& link_messages, const std::string& port_name,
                             const std::string& record_path)
    : m_link(settings, link_messages, pacer, LinkTexts::upload_link()), m_port(m_link.address_of(port_name)),
      m_line(m_link), m_session(flags, m_line, db, view) {
    if (!record_path.empty()) {
        m_recorder.emplace(record_path, m_port.name, m_port.address, view);
        m_session.set_recorder(&*m_recorder);
    }
    m_link.set_port_name(port_name);
    m_link.set_poll_handler([this] { m_session.on_upload_poll(); });
}

UploadStation::~UploadStation() {
    // Members are destroyed in reverse order, so without this the link would outlive the session
    // its handler calls.
    m_link.close_port();
}
