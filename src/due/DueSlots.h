#pragma once
// What is due on a device: for each weekday slot of the controller, the date it plays next, the
// programme the calendar names for that date and that programme's day, against what the upload
// record says the device holds (the digest of the day last sent to it in a completed session).
// The controller keeps one day per weekday and plays it whenever that weekday comes: today's own
// slot plays today until the day's power-off time, and from then on it plays next week's date.
// Dates are local dates; a moment is a local date and time of day, so a change to or from summer
// time moves nothing but the hour.
// Threading: as the plan given (one thread at a time).

#include "link/DayFrames.h"
#include "link/LatestUploads.h"
#include "link/UploadRecord.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The calendar and the programmes, as the due computation reads them.
class DuePlan {
public:
    struct Named {
        std::string programme;
        std::string note;
    };
    virtual ~DuePlan() = default;
    // The programme the calendar names for the date (the normal programme where no exception
    // does); nullopt with `problem` set when the calendar cannot say.
    virtual std::optional<Named> programme_for(const QDate& date, std::string& problem) = 0;
    // The programme's stored day for the weekday (1 Monday .. 7); nullopt with `problem` set when
    // the programme or its day cannot be read.
    virtual std::optional<DaySchedule> day_of(const std::string& programme, std::uint8_t day, std::string& problem) = 0;
};

enum class SlotState {
    InPlace,    // the device holds exactly the day that is due
    Differs,    // the device holds another day
    Unknown,    // nothing was ever uploaded to this slot of the device (in a completed session)
    Unresolved, // the calendar or the programme cannot be read: nothing can be sent for the slot
};

struct DueSlot {
    std::uint8_t day = 0; // 1 (Monday) .. 7
    QDate date;           // the date the slot plays next
    std::string programme;
    std::string note;
    SlotState state = SlotState::Unresolved;
    std::string problem;             // why Unresolved
    std::optional<DayFrames> frames; // what goes out for the slot (all but Unresolved)
    std::string digest;              // of those frames, as the upload record keeps it
    std::optional<UploadEntry> held; // the last completed upload of the slot to the device

    bool needs_upload() const { return state == SlotState::Differs || state == SlotState::Unknown; }
    // The programme the device holds for the slot as recorded; empty when the record does not say.
    std::string held_programme() const;
};

// The date the slot plays next, seen at `now` on `today` (local): today's own slot until its
// power-off time today (nullopt: the day plays until midnight, as one whose power-off is not after
// its power-on does).
QDate next_date_of_slot(std::uint8_t day, const QDate& today, const QTime& now, const std::optional<QTime>& power_off);

// The seven slots, Monday first.
std::vector<DueSlot> due_slots(DuePlan& plan, const DeviceUploads& uploads, const QDateTime& moment);

// "in place", "differs", "unknown", "cannot be resolved".
std::string slot_state_text(SlotState state);
// What a person is told of a slot that is not in place, e.g. "Wednesday 2027-02-17: Holiday due,
// the controller holds Normal week"; empty for a slot in place.
std::string due_slot_text(const DueSlot& slot);
