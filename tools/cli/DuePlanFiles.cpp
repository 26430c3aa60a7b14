/*
 * Supplies a due plan without a calendar: each date gets the same programme name, and day_of reads
 * the weekday through the working schedule's connection whatever name it is given, using that name
 * only in the problem text.
 */
#include "DuePlanFiles.h"

#include "store/ScheduleDatabase.h"

namespace {

// Every date plays the working schedule.
class WorkingSchedulePlan : public DuePlan {
public:
    explicit WorkingSchedulePlan(ScheduleDatabase& db) : m_db(db) {}

    std::optional<Named> programme_for(const QDate&, std::string&) override { return Named{"Normal week", {}}; }
    std::optional<DaySchedule> day_of(const std::string& programme, std::uint8_t day, std::string& problem) override {
        // On success `problem` is left untouched.
        std::optional<DaySchedule> schedule = read_day_schedule(m_db, day);
        if (!schedule)
            problem = "the day cannot be read from the programme " + programme;
        return schedule;
    }

private:
    ScheduleDatabase& m_db;
};

} // namespace

std::unique_ptr<DuePlan> make_due_plan(const CliContext&, ScheduleDatabase& working) {
    return std::make_unique<WorkingSchedulePlan>(working);
}
