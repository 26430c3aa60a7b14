#pragma once
// What the windows say is due: the slots of the chosen port's controller, read when a tooltip is
// about to show or SELECT CHANGED is pressed, from the calendar beside the working schedule and
// the upload record, as of the clock; and the programme the window edits. A site without a
// calendar sees nothing new.
// Threading: interface thread only.

#include "due/DueNotes.h"
#include "settings/AppSettings.h"
#include "store/ScheduleWorkspace.h"

#include <QDateTime>

#include <functional>
#include <string>
#include <vector>

class WindowDue {
public:
    // The schedule and the settings must outlive the helper.
    WindowDue(const ScheduleWorkspace& schedule, const AppSettings& settings, std::string program_dir)
        : m_schedule(schedule), m_settings(settings), m_program_dir(std::move(program_dir)) {}

    void set_clock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The slots of the controller on the port; `connection` is open to the edited schedule.
    std::vector<DueSlot> slots(ScheduleDatabase& connection, const std::string& port_name) const;
    // The edited schedule's programme name ("Normal week" for the working schedule).
    std::string edited_programme() const;

private:
    std::string working_path() const;

    const ScheduleWorkspace& m_schedule;
    const AppSettings& m_settings;
    const std::string m_program_dir;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};
