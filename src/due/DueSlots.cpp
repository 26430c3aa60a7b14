/*
 * Works out which date each weekday slot plays next and whether the controller already holds what
 * that date needs. due_slots picks the date, resolve gets the programme and its day from the plan,
 * and the digest of the resulting frames is compared with the recorded upload's. Today's slot can
 * take two passes, because its power-off time is known only once its day has been read. A slot
 * that cannot be resolved is still returned, with its problem.
 */
#include "due/DueSlots.h"

#include "link/DayChanges.h"
#include "protocol/Weekdays.h"
#include "settings/LogCategories.h"

namespace {

// A day whose power-off is not after its power-on (both 00:00 in a new schedule, or off at
// midnight) plays until the day ends.
std::optional<QTime> power_off_of(const DaySchedule& day) {
    // On 07:00 and off 16:30 gives 16:30; on 07:00 and off 00:00 gives none. An hour or minute out
    // of range makes the QTime invalid and also gives none.
    const QTime on(day.header.power_on_hour, day.header.power_on_minute);
    const QTime off(day.header.power_off_hour, day.header.power_off_minute);
    return on.isValid() && off.isValid() && off > on ? std::optional<QTime>(off) : std::nullopt;
}

// "Wednesday" for WEDNESDAY.
std::string day_word(std::uint8_t code) {
    const std::string_view name = find_weekday(code)->name;
    std::string word(name.substr(0, 1));
    for (const char c : name.substr(1))
        word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word;
}

// Reads what the slot must hold for the date into the slot; false when it cannot be resolved.
bool resolve(DuePlan& plan, DueSlot& slot, std::optional<DaySchedule>& schedule) {
    // The programme is asked for first, since the plan may need that step to find the day. If only
    // the day fails, programme and note stay set for the log and for callers that compare them.
    const std::optional<DuePlan::Named> named = plan.programme_for(slot.date, slot.problem);
    if (!named)
        return false;
    slot.programme = named->programme;
    slot.note = named->note;
    schedule = plan.day_of(slot.programme, slot.day, slot.problem);
    return schedule.has_value();
}

} // namespace

// Empty when nothing is held, when the upload has no record of this day, or when the record names
// no programme.
std::string DueSlot::held_programme() const {
    const RecordedDay* d = held ? held->day(day) : nullptr;
    return d ? d->origin.programme : std::string();
}

QDate next_date_of_slot(std::uint8_t day, const QDate& today, const QTime& now, const std::optional<QTime>& power_off) {
    // Adding 7 keeps the dividend from going negative: for Tuesday (2) seen on Friday (5), (2 - 5
    // + 7) % 7 is 4 days ahead, and Friday itself gives 0.
    const int ahead = (day - today.dayOfWeek() + 7) % 7;
    // The power-off minute itself already counts as over.
    if (ahead == 0 && power_off && now >= *power_off)
        return today.addDays(7);
    return today.addDays(ahead);
}

std::vector<DueSlot> due_slots(DuePlan& plan, const DeviceUploads& uploads, const QDateTime& moment) {
    // Local date and time of day: days are counted on the calendar, never as 24-hour steps, so a
    // day of 23 or 25 hours is one day like any other.
    const QDate today = moment.date();
    const QTime now = moment.time();
    std::vector<DueSlot> slots;
    for (const Weekday& weekday : kWeekdays) {
        DueSlot slot;
        slot.day = weekday.code;
        slot.held = uploads.days[weekday.code - 1];
        // A first guess without a power-off time, which leaves today's slot on today.
        slot.date = next_date_of_slot(weekday.code, today, now, std::nullopt);
        std::optional<DaySchedule> schedule;
        bool resolved = resolve(plan, slot, schedule);
        if (resolved && slot.date == today) {
            // Today's own day plays until its power-off time; after that the slot is next week's.
            const QDate next = next_date_of_slot(weekday.code, today, now, power_off_of(*schedule));
            if (next != today) {
                // The slot is rebuilt so that nothing of today's programme lingers; only the held
                // upload carries over. Next week's date may belong to another programme, hence the
                // second resolve.
                slot = DueSlot{weekday.code, next, {}, {}, SlotState::Unresolved, {}, {}, {}, slot.held};
                resolved = resolve(plan, slot, schedule);
            }
        }
        // After a failed second pass the schedule can still contain today's day, so the flag is
        // tested and not the schedule.
        if (resolved) {
            slot.frames = day_frames(weekday.code, *schedule);
            slot.digest = frames_digest(*slot.frames);
            // A missing upload is tested first because the digest is read through it. Only the
            // frames count, so an identical day from another programme is in place.
            slot.state = !slot.held                                       ? SlotState::Unknown
                         : slot.held->digest(weekday.code) == slot.digest ? SlotState::InPlace
                                                                          : SlotState::Differs;
        }
        qCDebug(log_due).noquote() << uploads.device.c_str() << day_word(weekday.code).c_str()
                                   << slot.date.toString(Qt::ISODate) << slot.programme.c_str()
                                   << slot_state_text(slot.state).c_str() << slot.problem.c_str();
        slots.push_back(std::move(slot));
    }
    return slots;
}

std::string slot_state_text(SlotState state) {
    switch (state) {
    case SlotState::InPlace:
        return "in place";
    case SlotState::Differs:
        return "differs";
    case SlotState::Unknown:
        return "unknown";
    case SlotState::Unresolved:
        break;
    }
    return "cannot be resolved";
}

std::string due_slot_text(const DueSlot& slot) {
    const std::string head = day_word(slot.day) + " " + slot.date.toString(Qt::ISODate).toStdString() + ": ";
    switch (slot.state) {
    case SlotState::InPlace:
        return {};
    case SlotState::Differs: {
        const std::string held = slot.held_programme();
        // The digests differ here, so the same name means the programme's day itself was changed.
        // This state is set only with an upload held, so its start time can be read.
        if (held == slot.programme)
            return head + slot.programme + " due, changed since the controller received it on " +
                   shown_time(slot.held->started);
        return head + slot.programme + " due, the controller holds " +
               (held.empty() ? "a day uploaded " + shown_time(slot.held->started) : held);
    }
    case SlotState::Unknown:
        return head + slot.programme + " due, never uploaded to this controller";
    case SlotState::Unresolved:
        break;
    }
    return head + "cannot be resolved: " + slot.problem;
}
