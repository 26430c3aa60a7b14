#pragma once
// The check before sending: what in the stored days would reach the controller and never play as
// meant. It judges the frame bytes an upload would send (times, zone bytes, codes) against the
// day header and the lookup tables, so that it sees what the controller would see.
// Threading: as the store it reads (one thread at a time).

#include "store/ScheduleTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ScheduleStore;

enum class FindingKind {
    NoZoneOpen,         // the task's three zone bytes are 0: it plays into no zone
    OutsidePowerWindow, // the task's time is before power-on or after power-off
    SameTime,           // an earlier step of the day has the same time
    StepCountMismatch,  // the day header announces another number of tasks than the day holds
    NotOffered,         // the media, or its mode or track, is not what the lookup tables offer
    NotOneItem,         // a stored media, mode or track code is not one byte's item: another byte is sent
    StrayZoneBits,      // a zone byte holds bits that open no zone (see zone_group_bits)
    DayUnreadable,      // the day's header or tasks could not be read, so nothing else was checked
    NoPowerWindow,      // the day has tasks but its power-on time equals its power-off time
};

struct CheckFinding {
    std::uint8_t day = 0;          // 1 (Monday) .. 7
    std::optional<int> step;       // none for a finding about the whole day
    std::optional<TimeValue> time; // the task's time as sent
    FindingKind kind = FindingKind::NoZoneOpen;
    std::string what; // a plain sentence for the operator
};

// Every finding of the days (day codes 1..7, in the order given), each day's findings in step
// order with its whole-day findings first. A task whose row cannot be turned into a frame is left
// out but for its codes that are not one item: the upload itself refuses it. Never throws for a
// database failure: that is a finding.
std::vector<CheckFinding> check_days(ScheduleStore& store, const std::vector<std::uint8_t>& days);

// "MONDAY", "3", "08:00:00", "no zone is open" as the columns of a listing (empty step and time
// for a finding about the whole day).
struct FindingColumns {
    std::string day;
    std::string step;
    std::string time;
    std::string what;
};
FindingColumns finding_columns(const CheckFinding& finding);
// One line: "MONDAY step 3 at 08:00:00: no zone is open" (or "MONDAY: what").
std::string finding_line(const CheckFinding& finding);

// The question before sending days with findings: the findings one a line (the first
// kQuestionLines of them, then how many more), and whether to upload anyway.
inline constexpr std::size_t kQuestionLines = 15;
std::string findings_question(const std::vector<CheckFinding>& findings);
