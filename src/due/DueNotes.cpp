/*
 * Builds a controller's slots from the upload record and the calendar, and decides which of them
 * to mention or select. calendar_due_text holds the test for a slot the calendar makes due, and
 * the texts, the lines and the selection of unchanged days all rely on it, so they agree.
 */
#include "due/DueNotes.h"

#include "due/CalendarDuePlan.h"
#include "link/LatestUploads.h"
#include "link/UploadRecord.h"
#include "programmes/ProgrammeLibrary.h"
#include "settings/LogCategories.h"

std::vector<DueSlot> read_due_slots(const std::string& working_path, const std::string& schedule_path,
                                    ScheduleDatabase& connection, const AppSettings& settings,
                                    const std::string& program_dir, const std::string& port_name,
                                    const QDateTime& moment) {
    const LatestUploads latest = read_latest_uploads(upload_record_path(program_dir));
    if (!latest.error.empty())
        return {};
    const std::unique_ptr<DuePlan> plan =
        make_calendar_due_plan(working_path, settings.database_password(), connection, schedule_path);
    // The plan lasts for this call only, so every call loads the calendar again.
    return due_slots(*plan, latest.of(settings.device_for_port(port_name)), moment);
}

std::string programme_name_of(const std::string& working_path, const std::string& password,
                              const std::string& schedule_path) {
    try {
        const ProgrammeLibrary library(working_path, password);
        for (const Programme& p : library.list())
            if (p.path == schedule_path)
                return p.name;
    } catch (const std::exception& e) {
        qCWarning(log_store).noquote() << "the programmes cannot be listed:" << e.what();
    }
    return {};
}

std::string calendar_due_text(const DueSlot& slot, const std::string& edited_programme) {
    // Matching content settles it first, even if it was uploaded from another programme.
    if (slot.state == SlotState::InPlace)
        return {};
    const std::string held = slot.held_programme();
    // With "Normal week" edited and due, a controller holding "Exams" gives a text; one holding an
    // older "Normal week" gives none, as that is an ordinary change. An empty held name does not
    // count as another programme.
    if (slot.programme != edited_programme || (!held.empty() && held != slot.programme))
        return due_slot_text(slot);
    return {};
}

std::array<std::string, 7> calendar_due_texts(const std::vector<DueSlot>& slots, const std::string& edited_programme) {
    std::array<std::string, 7> texts;
    for (const DueSlot& slot : slots)
        if (slot.day >= 1 && slot.day <= 7)
            texts[slot.day - 1] = calendar_due_text(slot, edited_programme);
    return texts;
}

std::string calendar_due_lines(const std::vector<DueSlot>& slots, const std::string& edited_programme) {
    std::string lines;
    for (const DueSlot& slot : slots)
        if (const std::string text = calendar_due_text(slot, edited_programme); !text.empty())
            lines += (lines.empty() ? "" : "\n") + text;
    return lines;
}

bool select_for_upload(const DueSlot* slot, bool changed, const std::string& edited_programme) {
    // Without a resolved slot, the change record alone decides.
    if (!slot || slot->state == SlotState::Unresolved)
        return changed;
    if (slot->programme != edited_programme)
        return false;
    // A day of the edited programme that was never uploaded has no calendar text, so it follows
    // changed alone.
    return changed || (slot->needs_upload() && !calendar_due_text(*slot, edited_programme).empty());
}
