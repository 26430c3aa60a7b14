/*
 * Turns a date into a programme through the calendar, then reads that programme's day from its
 * file. programme_for has to run before day_of for a given name, because it records the path that
 * day_of looks up. Databases are opened on first need and kept by path as long as the plan lives.
 * An unreadable calendar or file comes back as an empty result with a problem text.
 */
#include "due/CalendarDuePlan.h"

#include "programmes/ProgrammeCalendar.h"
#include "programmes/ProgrammeError.h"
#include "programmes/ProgrammeLibrary.h"
#include "settings/LogCategories.h"
#include "store/DatabaseError.h"
#include "store/ScheduleDatabase.h"

namespace {

class CalendarDuePlan : public DuePlan {
public:
    CalendarDuePlan(const std::string& working_path, const std::string& password, ScheduleDatabase& open,
                    std::string open_path)
        : m_library(working_path, password), m_password(password), m_known(open), m_known_path(std::move(open_path)) {
        // A calendar that fails to load does not stop construction: the reason is kept, and
        // programme_for gives it as the problem for each date asked.
        try {
            m_calendar = load_calendar(m_library);
        } catch (const std::exception& e) {
            m_calendar_problem = e.what();
            qCWarning(log_store).noquote() << "the calendar cannot be read:" << e.what();
        }
    }

    std::optional<Named> programme_for(const QDate& date, std::string& problem) override {
        if (!m_calendar) {
            problem = "the calendar cannot be read: " + m_calendar_problem;
            return std::nullopt;
        }
        const ResolvedDay day = resolve_day(*m_calendar, m_library, date);
        if (day.path.empty()) {
            problem = day.problem;
            return std::nullopt;
        }
        // day_of is given only the name, so the path is remembered here.
        m_paths[day.programme] = day.path;
        return Named{day.programme, day.day.note};
    }

    std::optional<DaySchedule> day_of(const std::string& programme, std::uint8_t day, std::string& problem) override {
        ScheduleDatabase* db = open(programme, problem);
        if (!db)
            return std::nullopt;
        std::optional<DaySchedule> schedule = read_day_schedule(*db, day);
        if (!schedule)
            problem = "a day of the programme \"" + programme + "\" cannot be read";
        return schedule;
    }

private:
    struct Opened {
        std::unique_ptr<ScheduleDatabase> db; // null when it could not be opened
        std::string problem;
    };

    ScheduleDatabase* open(const std::string& programme, std::string& problem) {
        // at() throws std::out_of_range for a name that programme_for has not resolved yet.
        const std::string& path = m_paths.at(programme);
        // The paths are compared as text, so the same file spelled differently gets a connection
        // of its own.
        if (path == m_known_path)
            return &m_known;
        auto it = m_open.find(path);
        if (it == m_open.end()) {
            Opened opened;
            opened.problem = m_library.file_problem(path);
            if (opened.problem.empty()) {
                try {
                    opened.db = std::make_unique<ScheduleDatabase>(m_password);
                    opened.db->connect(path);
                    qCDebug(log_store).noquote() << "opened the programme" << programme.c_str() << "at" << path.c_str();
                } catch (const DatabaseError&) {
                    // A failed connect leaves the object behind; dropping it makes a null db the
                    // one mark of failure tested below.
                    opened.db.reset();
                    opened.problem = "cannot be opened with the configured password";
                }
            }
            if (!opened.db)
                qCWarning(log_store).noquote() << "the programme" << programme.c_str() << "at" << path.c_str()
                                               << "cannot be read:" << opened.problem.c_str();
            // Failures are stored as well, so later days of the same programme repeat the problem
            // without another attempt or log line.
            it = m_open.emplace(path, std::move(opened)).first;
        }
        if (!it->second.db)
            problem = "the programme \"" + programme + "\" (" + path + ") cannot be read: " + it->second.problem;
        // The map entry keeps ownership, and the pointer stays valid while further programmes are
        // added.
        return it->second.db.get();
    }

    ProgrammeLibrary m_library;
    const std::string m_password;
    ScheduleDatabase& m_known;
    const std::string m_known_path;
    std::optional<Calendar> m_calendar;
    std::string m_calendar_problem;
    std::map<std::string, std::string> m_paths; // programme name -> file, as the calendar resolved it
    std::map<std::string, Opened> m_open;
};

} // namespace

std::unique_ptr<DuePlan> make_calendar_due_plan(const std::string& working_path, const std::string& password,
                                                ScheduleDatabase& open, const std::string& open_path) {
    return std::make_unique<CalendarDuePlan>(working_path, password, open, open_path);
}
