#pragma once
// The week as the week view and its printouts show it: per day its power times, its tasks in step
// order with the texts each task's block shows, the rows that could not be read, and what the
// upload record says of the day. Reading a sheet never writes the schedule.
// Threading: read_week_sheet as its database (one thread at a time); the values are plain data.

#include "store/ScheduleTypes.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ScheduleDatabase;

struct WeekTask {
    RowKey key = 0;
    int step = 0;
    TimeValue time;
    // As the task list shows them: close and AUX play nothing that has a mode or a track.
    std::string media;
    std::string mode;
    std::string track;
    std::string zones; // "1–4, 7"; empty when no zone is open
    std::string remark;
};

struct WeekDay {
    std::uint8_t day = 0; // 1 (Monday) .. 7
    std::string name;     // "MONDAY"
    std::string label;    // under the name: the date, "2027-02-17", where the week is known
    // The programme the calendar gives the date, with its note: "Holiday (Winter break)"; empty
    // while the calendar is not asked.
    std::string calendar;
    // Whether that programme is another than the one the sheet shows: the tasks drawn for the day
    // are then not those the date runs.
    bool other_programme = false;
    std::optional<TimeValue> power_on;
    std::optional<TimeValue> power_off;
    std::vector<WeekTask> tasks;         // step order
    std::vector<std::string> unreadable; // "task 12 of Monday could not be read"
    std::string upload;                  // "on the controller since 2026-12-16 14:02", ...

    // Whether a task at t plays while the controller is off: before power-on or after power-off
    // (a day whose power-off is earlier than its power-on runs over midnight). False while either
    // time is unknown.
    bool outside_power(const TimeValue& t) const;
};

struct WeekSheet {
    std::string programme; // the name of the programme shown
    std::string title;     // "Weekly programme – Normal week"
    std::string subtitle;  // the week's dates, where known
    std::string file;      // the schedule's file
    std::string printed;   // when the sheet was read, "2027-01-04 07:45"
    std::string device;    // the device the upload marks speak of; empty when none
    std::array<WeekDay, 7> days;
};

// "1–4, 7": the open zones with runs of three or more as ranges, for a person to read at a glance.
std::string zone_ranges(const ZoneBits& zones);

// The sheet's title: "Weekly programme – Normal week".
std::string programme_title(const std::string& programme);

// "Monday" for 1.
std::string day_title(std::uint8_t day);

// Names the week of that Monday: the sheet's subtitle and each day's date in its label. The
// programme of each day comes from the calendar (WeekCalendar.h).
void label_week(WeekSheet& sheet, const QDate& monday);

// Where the upload marks come from: the upload record and the device whose uploads count.
struct UploadSource {
    std::string record_path;
    std::string device;
};

// The week of the schedule on db, the programme called `programme` (the file's name when that is
// empty), Monday first. The marks of the days come from the record when a source is given; each
// day reads on its own, so one that cannot be read leaves the others whole.
WeekSheet read_week_sheet(ScheduleDatabase& db, const std::string& file, const std::string& programme,
                          const std::optional<UploadSource>& uploads);
