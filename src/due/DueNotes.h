#pragma once
// What the windows show of due slots: the slots of a port's controller as of a moment, which of
// them the calendar makes due (a day of another programme than the one edited, or a controller
// that holds another programme's day), and which days SELECT CHANGED picks. A site without a
// calendar sees what it saw before: the edited programme's changed days.
// Threading: as the connection given (one thread at a time).

#include "due/DueSlots.h"
#include "settings/AppSettings.h"

#include <QDateTime>

#include <array>
#include <string>
#include <vector>

class ScheduleDatabase;

// The slots of the controller on the port, as of `moment`: the library of the working schedule at
// working_path; `connection` is open to the edited schedule at schedule_path. A record that cannot
// be read gives no slots (its problem is shown with the day changes).
std::vector<DueSlot> read_due_slots(const std::string& working_path, const std::string& schedule_path,
                                    ScheduleDatabase& connection, const AppSettings& settings,
                                    const std::string& program_dir, const std::string& port_name,
                                    const QDateTime& moment);

// The name of the programme whose file is schedule_path (its library beside the working
// schedule at working_path); empty when the library cannot say.
std::string programme_name_of(const std::string& working_path, const std::string& password,
                              const std::string& schedule_path);

// The slot's text (due_slot_text) when the calendar makes it due for the edited programme, else empty.
std::string calendar_due_text(const DueSlot& slot, const std::string& edited_programme);
// calendar_due_text of each slot, Monday first (empty for a missing slot).
std::array<std::string, 7> calendar_due_texts(const std::vector<DueSlot>& slots, const std::string& edited_programme);
// The texts of all slots the calendar makes due, one a line; empty when none.
std::string calendar_due_lines(const std::vector<DueSlot>& slots, const std::string& edited_programme);

// Whether SELECT CHANGED checks the slot's day: it changed since the controller received it, or
// the calendar makes its slot due and the edited programme is what it needs (the controller holds
// another programme's day); never when the calendar gives the slot's next date to another
// programme, whose day an upload of this one would overwrite.
bool select_for_upload(const DueSlot* slot, bool changed, const std::string& edited_programme);
