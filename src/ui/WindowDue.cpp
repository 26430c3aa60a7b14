/*
 * Answers from the paths, settings and clock it holds, passing them on at each call and keeping no
 * result itself; without a schedule the slots come back empty at once.
 */
#include "ui/WindowDue.h"

#include "settings/SettingsFiles.h"

std::string WindowDue::working_path() const {
    return database_path_for(m_program_dir);
}

std::vector<DueSlot> WindowDue::slots(ScheduleDatabase& connection, const std::string& port_name) const {
    if (!m_schedule.holds_schedule())
        return {};
    return read_due_slots(working_path(), m_schedule.path(), connection, m_settings, m_program_dir, port_name, m_now());
}

std::string WindowDue::edited_programme() const {
    return programme_name_of(working_path(), m_settings.database_password(), m_schedule.path());
}
