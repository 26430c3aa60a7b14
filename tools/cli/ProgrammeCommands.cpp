// programmes and calendar: the named programmes beside the working schedule and the calendar of
// dated exceptions; and --programme, which points any schedule command at a programme's file.

#include "CliArgs.h"
#include "CliText.h"
#include "Commands.h"
#include "programmes/IcsImport.h"
#include "programmes/ProgrammeCalendar.h"
#include "programmes/ProgrammeLibrary.h"

#include <cstdio>
#include <set>

namespace {

// The whole period `calendar` prints at most: ten years, one line a day.
constexpr qint64 kMaxCalendarDays = 3660;

// Takes db_path as the working schedule that the library lies beside, so ctx.db_path must not yet
// point at another programme's file when this is called.
ProgrammeLibrary library_of(const CliContext& ctx) {
    return ProgrammeLibrary(ctx.db_path, ctx.settings.database_password());
}

// What the library refuses is a failed operation, its message as the library words it.
template <typename F>
auto library_call(F&& f) -> decltype(f()) {
    try {
        // Returning the call itself also works for a void f, as rename and remove need. Exceptions
        // of other types pass through unchanged.
        return f();
    } catch (const ProgrammeError& e) {
        throw CommandFailed(e.what());
    }
}

// The action word counts too: "programmes new NAME" has two positional arguments. The exact count
// is what makes the later args.positional[1] and [2] valid.
void expect_positional(const ParsedArgs& args, std::size_t count, const char* usage) {
    if (args.positional.size() != count)
        throw UsageError(std::string("expected ") + usage);
}

// Options are declared for a whole command, so each action narrows them here. Flags are held apart
// in args.flags and are not looked at.
void refuse_options(const ParsedArgs& args, const std::set<std::string>& allowed, const std::string& what) {
    for (const auto& [name, values] : args.values)
        if (!allowed.count(name))
            throw UsageError(name + " is not for " + what);
}

void print_programme(const Programme& p) {
    std::printf("%s\t%s\n", p.name.c_str(), p.path.c_str());
}

// Derives from Command, not ScheduleCommand, so it is handed no opened schedule; its actions go
// through ProgrammeLibrary. An empty first argument means the list, like an absent one.
class ProgrammesCommand : public Command {
public:
    int execute(const CliContext& ctx, const ParsedArgs& args) override {
        const std::string action = args.positional.empty() ? "" : args.positional[0];
        ProgrammeLibrary lib = library_of(ctx);
        if (action.empty()) {
            refuse_options(args, {}, "the list");
            for (const auto& p : lib.list())
                print_programme(p);
        } else if (action == "new") {
            // No refuse_options here: --from is the one option declared for programmes, and new
            // takes it.
            expect_positional(args, 2, "programmes new NAME [--from NAME]");
            print_programme(library_call([&] { return lib.create(args.positional[1], args.value("--from")); }));
        } else if (action == "rename") {
            refuse_options(args, {}, "rename");
            expect_positional(args, 3, "programmes rename OLD NEW");
            library_call([&] { lib.rename(args.positional[1], args.positional[2]); });
        } else if (action == "delete") {
            refuse_options(args, {}, "delete");
            expect_positional(args, 2, "programmes delete NAME");
            library_call([&] { lib.remove(args.positional[1]); });
        } else {
            throw UsageError("unknown action " + quote(action) + " (new, rename or delete)");
        }
        return kExitDone;
    }
};

// An absent option gives otherwise; one that is present but bad is an error and does not fall
// back.
QDate date_option(const ParsedArgs& args, const std::string& option, const QDate& otherwise) {
    const auto text = args.value(option);
    if (!text)
        return otherwise;
    const auto date = parse_calendar_date(*text);
    if (!date)
        throw UsageError(option + " " + quote(*text) + " is not a date (YYYY-MM-DD)");
    return *date;
}

std::pair<QDate, QDate> range_argument(const std::string& text) {
    const auto range = parse_calendar_range(text);
    if (!range)
        throw UsageError(quote(text) + " is not a date or a range of dates (YYYY-MM-DD or YYYY-MM-DD..YYYY-MM-DD; "
                                       "the end not before the start)");
    return *range;
}

void print_exception(const CalendarException& e) {
    std::printf("%s\t%s\t%s\n", calendar_range_text(e.first, e.last).c_str(), e.programme.c_str(), e.note.c_str());
}

class CalendarCommand : public Command {
public:
    int execute(const CliContext& ctx, const ParsedArgs& args) override {
        const std::string action = args.positional.empty() ? "" : args.positional[0];
        const ProgrammeLibrary lib = library_of(ctx);
        // Read once, so the listing's default start and import work from a single date within a
        // run, even across midnight.
        const QDate today = QDate::currentDate();
        if (action.empty())
            return print_days(lib, args, today);
        if (action == "add") {
            refuse_options(args, {"--note"}, "calendar add");
            expect_positional(args, 3, "calendar add DATE[..DATE] PROGRAMME [--note TEXT]");
            const auto [first, last] = range_argument(args.positional[1]);
            const std::string programme = args.positional[2];
            const std::string note = args.value("--note").value_or("");
            // Both calls share one library_call, so a bad name and a failed change each end as
            // CommandFailed, and a bad name leaves before the calendar is changed.
            library_call([&] {
                lib.path_of(programme); // an unknown or invalid name is told as such, not as a calendar problem
                return change_calendar(lib, [&](Calendar& c) { c.add(first, last, programme, note); });
            });
        } else if (action == "remove") {
            refuse_options(args, {}, "calendar remove");
            expect_positional(args, 2, "calendar remove DATE[..DATE]");
            const auto [first, last] = range_argument(args.positional[1]);
            // Carries the answer of Calendar::remove out of the callback. When it stays false the
            // user gets a notice on standard error, but the exit code is still kExitDone.
            bool removed = false;
            library_call([&] { return change_calendar(lib, [&](Calendar& c) { removed = c.remove(first, last); }); });
            if (!removed)
                std::fprintf(stderr, "vestomark-cli: no exception named %s\n", args.positional[1].c_str());
        } else if (action == "import") {
            refuse_options(args, {"--programme"}, "calendar import");
            expect_positional(args, 2, "calendar import FILE.ics --programme NAME");
            const auto programme = args.value("--programme");
            if (!programme)
                throw UsageError("calendar import needs --programme NAME");
            // import_ics has returned before the first line is printed, so a refused file prints
            // no exceptions. The lambda returns by value, and the range-for keeps that result
            // alive while it loops.
            for (const auto& e : library_call([&] { return import_ics(lib, args.positional[1], *programme, today); }))
                print_exception(e);
        } else {
            throw UsageError("unknown action " + quote(action) + " (add, remove or import)");
        }
        return kExitDone;
    }

private:
    static int print_days(const ProgrammeLibrary& lib, const ParsedArgs& args, const QDate& today) {
        refuse_options(args, {"--from", "--to"}, "the calendar's dates");
        const QDate from = date_option(args, "--from", today);
        // Counts from --from, not from today: --from 2027-03-01 alone ends at 2027-03-28, which is
        // 28 dates with both ends.
        const QDate to = date_option(args, "--to", from.addDays(27));
        // Must come before the length test: a reversed range has a negative daysTo and would pass
        // it.
        if (to < from)
            throw UsageError("--to is before --from");
        // daysTo leaves out one end, hence >=: a range of 3660 dates has daysTo 3659 and is
        // accepted, one date more gives 3660 and is refused.
        if (from.daysTo(to) >= kMaxCalendarDays)
            throw UsageError("at most " + std::to_string(kMaxCalendarDays) + " days at once");
        const Calendar calendar = library_call([&] { return load_calendar(lib); });
        for (const auto& day : calendar.resolve_range(from, to)) {
            const std::string name = day.exception() ? day.programme : lib.working_name();
            std::printf("%s\t%s\t%s\n", day.date.toString(Qt::ISODate).toStdString().c_str(), name.c_str(),
                        day.note.c_str());
        }
        // A name the library no longer has is shown as written, and said: an upload by the
        // calendar would refuse that date.
        const auto problems = calendar_name_problems(calendar, lib);
        for (const auto& p : problems)
            std::fprintf(stderr, "vestomark-cli: calendar line %d: %s\n", p.line, p.what.c_str());
        // The whole calendar is checked, not just the printed range, so a bad name on a far date
        // also gives kExitFailed, after a complete listing.
        return problems.empty() ? kExitDone : kExitFailed;
    }
};

} // namespace

std::unique_ptr<Command> programmes_command() {
    return std::make_unique<ProgrammesCommand>();
}

std::unique_ptr<Command> calendar_command() {
    return std::make_unique<CalendarCommand>();
}

// Matches the exact command word; a new schedule command has to be added to the set to get true.
// calendar is not in it, as its --programme belongs to its own import action.
bool takes_programme(const std::string& command) {
    static const std::set<std::string> kScheduleCommands = {"days",   "tasks",  "add",    "modify", "delete",
                                                            "copy",   "frames", "check",  "export", "import",
                                                            "upload", "status", "choices"};
    return kScheduleCommands.count(command) > 0;
}

std::string programme_path(const CliContext& ctx, const std::string& name) {
    // The library is a temporary inside the lambda. The lambda returns a value, not a reference,
    // so the path outlives it.
    return library_call([&] { return library_of(ctx).path_of(name); });
}
