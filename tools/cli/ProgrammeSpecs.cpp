// The grammar and help of programmes and calendar.

#include "CliArgs.h"

// Declares to the command line what programmes and calendar accept and what their help says. It
// appends one CommandSpec for each to the caller's list and leaves the entries already there
// alone. The option names must match those that ProgrammesCommand and CalendarCommand ask for
// through args.value, and the help describes the behaviour of those classes in words, so a change
// on one side needs the same change on the other: the "27 days later" in the text, for example, is
// the addDays(27) in print_days.
void add_programme_specs(std::vector<CommandSpec>& specs) {
    // --from is meant for new alone; the list, rename and delete turn it away through
    // refuse_options. The help is a raw string, so its line breaks and spaces are kept as typed,
    // and a closing parenthesis directly followed by a double quote would end it early.
    specs.push_back({"programmes", {"--from"}, {}, R"(Usage: vestomark-cli [--db PATH] programmes
       vestomark-cli [--db PATH] programmes new NAME [--from NAME]
       vestomark-cli [--db PATH] programmes rename OLD NEW
       vestomark-cli [--db PATH] programmes delete NAME

A programme is a whole weekly schedule with a name. The working schedule
(VureVevuDAR.mdb, or the file --db names) is the programme "Normal week"; the
others are schedule database files in programmes/ beside it. Every schedule
command works on one when given its name with the programme option (see
vestomark-cli --help).

Without an action: one line a programme, the working schedule first: the name,
a tab, the file.
new       makes a programme: a copy of the programme --from names, or an empty
          schedule as vestomark-initdb makes it. Prints its line.
rename    gives a programme another name; the calendar's dates follow it. The
          working schedule's name is kept in VureVevuDAR.mdb.name beside it.
delete    deletes a programme's file; refused for the working schedule and for
          a programme the calendar names.

A name is 1 to 60 printable characters (UTF-8), without "/" or "..", not
beginning or ending with a space; letter case does not tell two names apart.
A programme open in another program (its -wal file beside it) is not renamed
or deleted.
)"});
    // The four options belong to different actions: --from and --to to the listing, --note to add,
    // --programme to import. Being declared here lets an option through for the whole command, and
    // the action then decides: "calendar remove 2027-12-24 --note x" ends with "--note is not for
    // calendar remove".
    specs.push_back({"calendar",
                     {"--from", "--to", "--note", "--programme"},
                     {},
                     R"(Usage: vestomark-cli [--db PATH] calendar [--from DATE] [--to DATE]
       vestomark-cli [--db PATH] calendar add DATE[..DATE] PROGRAMME [--note TEXT]
       vestomark-cli [--db PATH] calendar remove DATE[..DATE]
       vestomark-cli [--db PATH] calendar import FILE.ics --programme NAME

The calendar says which programme each date takes: the working schedule, unless
an exception names the date. Dates are YYYY-MM-DD; DATE..DATE is a range, both
ends included.

Without an action: one line a date from --from (default today) to --to (default
27 days later): the date, a tab, the programme, a tab, the note. Exit code 1 when
the calendar names a programme that no longer exists (said on standard error).
add       names the dates for PROGRAMME, with an optional note ("Exam week").
          Dates other exceptions named take the new one; the rest of those
          exceptions stays.
remove    gives the dates back to the working schedule.
import    makes every event of an iCalendar file an exception for NAME:
          all-day events (DTEND is the day after the last), events without
          DTEND (one day), recurring events over the coming year, timed events
          by their local date (a TZID's own wall clock). The note is the
          SUMMARY. A file with any error (not UTF-8, a line over 8192 bytes, an
          event without a date, more than 1000 events, ...) is refused whole,
          naming the line or the event's UID. Prints the exceptions added.

The calendar is the text file "calendar" beside the working schedule, one
exception a line, written whole (a temporary file renamed over it):
  2027-03-15..2027-03-19<TAB>Exam week<TAB>Spring exams
  2027-12-24<TAB>Holiday
Blank lines and lines starting with # are ignored (and not kept when the
program writes the file). A bad line - a date that does not exist, a range
ending before it starts, two lines naming one date, a bad name or note - is
refused with its line number. Two programs changing the calendar or the
programmes at once wait for each other (at most 5 seconds).
)"});
}
