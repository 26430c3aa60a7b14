/*
 * Keeps one long-lived connection beside the path and password needed to open further ones, and
 * leaves the file work of opening, replacing and copying to free functions that are given this
 * state.
 */
#include "store/ScheduleWorkspace.h"

// m_connection is built from the member, not the parameter, which has been moved from by then;
// this relies on m_password being declared before m_connection.
ScheduleWorkspace::ScheduleWorkspace(std::string password)
    : m_password(std::move(password)), m_connection(m_password) {}

bool ScheduleWorkspace::open(const std::string& path, MessageService& messages) {
    m_path = path;
    return connect_main_database(m_connection, m_path, messages);
}

void ScheduleWorkspace::close() {
    m_connection.disconnect();
    m_path.clear();
}

std::unique_ptr<ScheduleDatabase> ScheduleWorkspace::open_connection() const {
    if (!holds_schedule())
        throw DatabaseError("no schedule is open");
    auto connection = std::make_unique<ScheduleDatabase>(m_password);
    connection->connect(m_path);
    return connection;
}

OpenOutcome ScheduleWorkspace::replace_content(const std::string& chosen, MessageService& messages) {
    const OpenOutcome outcome = replace_database(m_connection, chosen, m_path, m_password, messages);
    // A failed copy left the file as it was: the schedule goes on with it.
    if (outcome != OpenOutcome::NotADatabase)
        m_connection.connect(m_path);
    return outcome;
}

std::string ScheduleWorkspace::save_copy(const std::string& chosen, MessageService& messages) {
    return save_database_copy(m_connection, chosen, m_path, messages);
}
