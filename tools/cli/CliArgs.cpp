/*
 * Keeps the table of commands with their help texts and turns the words of a command line into a
 * ParsedArgs. A CommandSpec states which options take a value, which are flags and which may
 * repeat, and find_command looks a name up in that table. ArgReader walks the words once and
 * judges each option by the spec of the command it has already read, so a command's own options
 * must follow its name. Wrong words end in a UsageError; how many positional words there are and
 * what they mean is not judged here.
 */
#include "CliArgs.h"
#include "CliText.h"
#include "DueCommand.h"

namespace {

// Appended to the help of the commands that take a DAY, so the accepted spellings are described in
// one place. It is text only: the parser passes day words on as positional arguments without
// looking at them.
const char* const kDayWords = "DAY is MONDAY..SUNDAY (any letter case), MON..SUN or 1..7.\n";

// Shared by the help of add and modify. The parser does not read this text, so an option described
// here must also stand in task_values in add_edit_specs, or it is refused as unknown.
const char* const kTaskOptions = R"(  --time HH:MM:SS    the task's time of day
  --media NAME        the sound source, one of the MEDIA choices (e.g. close, CD, Tune, MP3, AUX)
  --mode NAME         the play mode or band, one of the MODE choices for that media
  --track N           the track, one of the MUSIC NAME choices for that media, or
                      a track's name (see tracks)
  --zones LIST        the open zones, e.g. 1,3,9-12 (zones 1 to 20; "" for none)
  --remark TEXT       the remark: at most 100 characters, UTF-8, no NUL
  --power-on HH:MM    power-on time, written to all seven days
  --power-off HH:MM   power-off time, written to all seven days
)";

// The commands that show and edit the schedule.
void add_edit_specs(std::vector<CommandSpec>& specs) {
    // The options of both add and modify. All of them take a value, and since neither command
    // lists repeatable options, giving one twice is an error.
    const std::set<std::string> task_values = {"--time",  "--media",  "--mode",     "--track",
                                               "--zones", "--remark", "--power-on", "--power-off"};
    // The fields in order are the name, the options that take a value, the flags and the help
    // text; a fifth field, used by upload, lists the options that may be given more than once.
    specs.push_back({"days", {}, {"--json"}, R"(Usage: vestomark-cli [--db PATH] days [--json]

Shows the seven day headers, Monday first: day, step count, power-on and power-off
time, tab-separated under a heading line, or as JSON with --json.
)"});
    // The raw string prints its backslash sequences as they stand, so \t in the help reaches the
    // reader as two characters. The std::string around it is needed because two plain character
    // pointers cannot be joined with +.
    specs.push_back({"tasks", {}, {"--json"}, std::string(R"(Usage: vestomark-cli [--db PATH] tasks DAY [--json]

Shows the day's tasks as the main window's task list shows them (ID, TIME, MEDIA,
MODE, TRACK, REMARK) plus the open zones (ZONES, e.g. 1,3,9-12), tab-separated
under a heading line; a named track shows its name after the number ("17 Lesson
bell"; see tracks), and --json gives the name as "track_name". In a cell a backslash, tab, line feed or carriage return of
the remark is written \\, \t, \n or \r, and a NUL \0, so each task is one line
and whole. --json gives the same cells as JSON, refused when one is not UTF-8 text.
)") + kDayWords});
    // That --time and --media are required stands only in the help: this entry lists them among
    // the accepted options, and the parser does not miss an option that is absent. A list such as
    // MON,TUE,WED arrives as one positional word, unsplit.
    specs.push_back({"add",
                     task_values,
                     {},
                     std::string(
                         R"(Usage: vestomark-cli [--db PATH] add DAY[,DAY...] --time HH:MM:SS --media NAME [options]

Adds a task to DAY exactly as ADD does in the main window with the same choices:
the same checks (at most 99 tasks a day), the power times written to all seven
days, the day renumbered in time order. Prints the new task's step number.

DAY may name several days, comma-separated (MON,TUE,WED): the task is added to
each in one transaction, with the first day's power times unless given, and one
line "DAY<tab>STEP" is printed per day. When a day already holds 99 tasks it is
named and nothing is added to any day.

)") + kTaskOptions + R"(
--time and --media are required. Without --mode and --track the task gets the first
MODE and MUSIC NAME choices for the media, as the window offers them. Power times
not given are the day's current ones. A name the lookup tables do not offer for
the media is refused with the valid choices.
)" + kDayWords});
    // Takes the same option set as add, but here an absent option means "keep the task's value".
    // ParsedArgs::value keeps the two cases apart: it gives nullopt for an option not given and an
    // empty string for --remark "".
    specs.push_back(
        {"modify", task_values, {}, std::string(R"(Usage: vestomark-cli [--db PATH] modify DAY STEP [options]

Changes task STEP of DAY exactly as MODIFY does in the main window: the power times
(the day's own unless given) are written to all seven days and the day is renumbered
(a new time may move the task). Prints the task's step number afterwards.

)") + kTaskOptions + R"(
Options not given keep the task's values. --zones replaces the task's open zones.
With a new --media the task keeps its mode and track when the new media offers
them, and otherwise gets that media's first choices.
)" + kDayWords});
    // The parser accepts --media with any of the three lists; it is ChoicesCommand::prepare that
    // refuses it together with "media" and checks that exactly one list is named.
    specs.push_back(
        {"choices", {"--media"}, {}, R"(Usage: vestomark-cli [--db PATH] choices (media | mode | track) [--media NAME]

Lists what the lookup tables offer, one name a line, in the order the window's
lists show them: the MEDIA choices, or the MODE or MUSIC NAME choices of the media
NAME (for mode and track without --media: what any media offers, each name once).
These are the names add and modify take for the media, the mode and the track.
)"});
    // Step numbers are positional words. A word such as -1 would be read as an option and refused
    // as unknown, unless it stands after "--".
    specs.push_back({"delete", {}, {}, std::string(R"(Usage: vestomark-cli [--db PATH] delete DAY STEP...

Deletes the tasks with those step numbers from DAY as DELETE does in the main
window (without its question), and renumbers the day. Either every named task is
deleted or nothing changes.
)") + kDayWords});
    specs.push_back({"copy", {}, {}, std::string(R"(Usage: vestomark-cli [--db PATH] copy FROM TO...

Replaces the tasks of each TO day with a copy of FROM's tasks, as the copy dialog
does. Either every TO day gets the copy or nothing changes.
)") + kDayWords});
}

// The check before sending and the upload record.
void add_record_specs(std::vector<CommandSpec>& specs) {
    // DAY words and --all land in different places, positional and flags, and the parser accepts
    // both together; "check MON --all" gives positional {"MON"} and flags {"--all"}.
    specs.push_back({"check", {}, {"--all"}, std::string(R"(Usage: vestomark-cli [--db PATH] check [DAY... | --all]

Checks the days (all seven when none is given) for tasks that cannot play as
meant: a task with no zone open, a task outside the power-on to power-off window
(when power-off is later than power-on), two tasks of a day at the same time, a
day header whose step count differs from the day's number of tasks, a media, mode
or track the lookup tables do not offer. Prints the findings tab-separated under a
heading line (DAY, STEP, TIME, WHAT). Exit code 0 when there are none, 1 with
findings.
)") + kDayWords});
    specs.push_back({"status", {}, {}, R"(Usage: vestomark-cli [--db PATH] status

For each device in the upload record and each day: the last completed upload of
the day to the device (port, time, outcome) and whether the day has changed since
("unchanged", "changed since the upload of ...", "never uploaded to this device"),
tab-separated under a heading line. A day has changed when the frames it would
send now differ from those that upload sent.
)"});
    specs.push_back({"history", {}, {"--json"}, R"(Usage: vestomark-cli history [--json]

Prints the upload record, oldest session first: start and end time, port, device,
the days sent and the outcome, tab-separated under a heading line. With --json,
the entries as a JSON array, with each day's SHA-256 of the frame bytes sent.
The record is upload-record.jsonl in the program directory.
)"});
}

// The commands that look at the ports and the controller behind them, without the schedule.
void add_port_specs(std::vector<CommandSpec>& specs) {
    // Here --port is not repeatable, unlike in upload: "probe --port COM1 --port COM2" ends with
    // "--port is given twice".
    specs.push_back({"probe", {"--port", "--wait"}, {}, R"(Usage: vestomark-cli probe --port PORT [--wait SECONDS]

Opens PORT (COM1..COM5 as set in vestomark.ini, a device path beginning with "/",
or a device server's network port rfc2217://HOST:PORT) and polls the controller as an upload does, waking it with idle commands,
until it gives a ready reply (at most SECONDS, default 10). Prints
"PORT (DEVICE): ready" when it answers. Sends nothing of the schedule and does not
read the schedule database.
Exit code 0 when the controller answered, 3 when it did not within SECONDS, 1 when
the port cannot be opened (the message says why).
)"});
    specs.push_back({"ports", {}, {}, R"(Usage: vestomark-cli ports

Lists the port names COM1..COM5 with the devices vestomark.ini sets behind them,
then the serial devices found on this computer that no port name maps, each under
the path that keeps naming it (/dev/serial/by-id/... where there is one; usable
as a port name wherever COMn is). For each: the device, whether it is missing,
present but not permitted for this user, or permitted, and the device's
description (USB maker, product and serial number). Tab-separated under a
heading line; nothing is opened. Pseudo-terminals are not listed. A port name set
to a network port shows whether its server takes a TCP connection ("answers" or
"no answer", the cause on standard error); nothing is sent on it.
)"});
}

// The commands that send, write and read the whole week.
void add_transfer_specs(std::vector<CommandSpec>& specs) {
    specs.push_back({"frames", {}, {"--all"}, std::string(R"(Usage: vestomark-cli [--db PATH] frames (DAY... | --all)

Prints, without touching a port, every frame an upload of those days sends, in
order, one frame a line: the bytes in hex, a tab, the frame's name. For each day,
Monday first: busy query, day header, one task frame per task, end of day; then
the closing idle commands of a successful session (the session's two and the
upload worker's two). The idle commands that wake the controller before the
session depend on its answers and are not listed.
)") + kDayWords});
    // One spec serves both forms of upload, with and without --due, so the parser also takes --at
    // or --dry-run without --due; which options go together is not expressed here. The last field
    // makes --port the one repeatable option, while a second --wait is refused.
    specs.push_back(
        {"upload",
         {"--port", "--wait", "--at"},
         {"--all", "--force", "--verbose", "--due", "--dry-run"},
         std::string(
             R"(Usage: vestomark-cli [--db PATH] upload --port PORT... (DAY... | --all) [--wait SECONDS] [--force]
                                      [--verbose]

Checks the days first (see check): with findings it lists them on standard error
and sends nothing, unless --force is given. Then runs the upload session on PORT:
COM1..COM5 (the device behind each name is set in vestomark.ini), a device path
beginning with "/", or a network port rfc2217://HOST:PORT (ser2net or another
RFC 2217 device server; no authentication or encryption: keep it on a trusted
network or behind a tunnel). Waits until the controller gives a ready reply (at most
SECONDS, default 10), sends the days and prints the outcome ("Upload Completed!"
or the failure text). Every session is added to the upload record (see history).
Exit code 3 when the controller did not become ready in time.

Standard error says what happens: on a terminal one line a port, rewritten as the
days go out; otherwise one line for each day a port begins. Messages (a frame that
could not be written, a lost line) stand on lines of their own. --verbose writes
every status and progress step on a line of its own instead.

With --port given more than once, one session a port runs side by side, each on
its own link and each waiting at most SECONDS for its own controller. The lines on
standard error begin with their port ("COM2: "); standard output has one outcome
line a port, in the order given ("COM1: Upload Completed!"). The exit code is the
worst of the ports': 1 when any port could not be opened or its upload failed,
else 3 when any controller did not become ready in time, else 0.

       vestomark-cli upload --due [--port PORT]... [--at "YYYY-MM-DD HH:MM"] [--dry-run] [--force]

With --due, sends to each PORT (default: the ports of [due] in vestomark.ini) exactly
the weekday slots that are not in place (see due), each slot the day of the date it
plays next, from the programme the calendar names for that date, in one session a
port; the upload record keeps each day with its programme and date. A port whose
slots are all in place is not opened. A line that another program holds (the
window) is waited for, at most [due] line_wait seconds (default 120); then the port
gets "line held by another program" and exit code 5, and the next run sends its
days. Slots that cannot be resolved are named and not sent; the others are, and the
exit code is 1. Days with findings of check are listed and held back the same way,
unless --force is given. --dry-run prints what would be sent, frame by frame, and
opens no port (exit codes as due). --at computes what is due at that local moment; the
record still says when the upload really ran.
)") + kDayWords,
         {"--port"}});
    // FILE may be "-" because ArgReader::read treats a lone dash as a word and not as an option. A
    // file whose name begins with a dash can be given after "--", as in "export -- -week.json".
    specs.push_back({"export", {}, {}, R"(Usage: vestomark-cli [--db PATH] export FILE

Writes the whole week (power times and tasks, by media and mode names, track and
zone numbers) to FILE as JSON ("-" for standard output). The same schedule always
gives the same bytes. The format is described in cli.md: docs/cli.md in the source,
/usr/share/doc/vestomark/cli.md where the package is installed.
)"});
    // The raw string needs the delimiter txt because the text itself holds a closing parenthesis
    // followed by a quote, after "Winter break", which would end a plain raw string there.
    // --programme is not among the options listed, so the parser stores it in
    // ParsedArgs::programme and not in values.
    specs.push_back(
        {"print",
         {"--pdf", "--png", "--week", "--paper", "--port"},
         {},
         R"txt(Usage: vestomark-cli [--db PATH] [--programme NAME] print (--pdf FILE | --png FILE) [--week DATE]
                                     [--paper a4|letter] [--port PORT]

Draws the week at a glance as the WEEK window shows it: seven day columns, Monday
to Sunday, on a time axis from the earliest power-on to the latest power-off; each
task a block at its time with its media, mode, track (#), zones (Z) and remark; the
power times of each day; under each day whether the controller holds it ("on the
controller since ...", "changed since the last upload (...)") and any row that
could not be read. --pdf writes a PDF on A4 (or --paper letter) in landscape; a
day too long for one page continues on the next. --png writes a picture of the
whole week on one page. The title names the programme printed: the working
schedule's ("Normal week" unless renamed), or the one --programme NAME names.
--week DATE (YYYY-MM-DD) prints the week of that date: each day with its date and,
once the site keeps programmes or a calendar, the programme the calendar gives it,
with the note ("Holiday (Winter break)"); a day whose calendar programme is not
the one printed is marked with the sign "not equal to", white on black. The
upload state is that of the device behind PORT (default: the port the main window
starts on). Reads the schedule and never writes it; needs no display.
)txt"});
    specs.push_back({"import", {}, {}, R"(Usage: vestomark-cli [--db PATH] import FILE

Replaces the whole week with the schedule in FILE (JSON as written by export; "-"
for standard input). Every entry is checked against the lookup tables first; then
the schedule is replaced in one transaction. On any wrong entry nothing changes and
the message names the first one. A file larger than 4 MiB is refused unread.
)"});
}

// The names of tracks and zones.
void add_name_specs(std::vector<CommandSpec>& specs) {
    // Shared by the help of tracks and zones. It begins with a line break, which sets it off as a
    // paragraph of its own after the text it is appended to.
    const char* const kNameRules = R"(
A name is printable UTF-8 text of at most 40 characters (no tab or line break);
blanks at either end are dropped, and an empty TEXT ("") removes the name. Names
are kept in the schedule database and shown by the window beside the numbers.
)";
    // "name", NUMBER and TEXT are plain positional words. An empty TEXT survives parsing: tracks
    // name 3 "" gives positional {"name", "3", ""}, which is how a name is removed.
    specs.push_back({"tracks", {}, {}, std::string(R"(Usage: vestomark-cli [--db PATH] tracks [name NUMBER TEXT]

Without arguments lists every track the lookup tables offer, one a line: its number
(the number the task list shows), a tab, its name (empty when it has none).
"tracks name NUMBER TEXT" names track NUMBER (1 to 255); add and modify then take
the name wherever they take the track's number.
)") + kNameRules});
    specs.push_back({"zones", {}, {}, std::string(R"(Usage: vestomark-cli [--db PATH] zones [name NUMBER TEXT]

Without arguments lists zones 1 to 20, one a line: the number, a tab, its name
(empty when it has none). "zones name NUMBER TEXT" names zone NUMBER.
)") + kNameRules});
}

// Each helper appends to the same vector, so the order of the calls is the order of
// command_specs(). Names must differ across all the helpers, because find_command returns the
// first match and a later entry of the same name would not be reached.
std::vector<CommandSpec> make_specs() {
    std::vector<CommandSpec> specs;
    add_edit_specs(specs);
    add_name_specs(specs);
    add_transfer_specs(specs);
    add_port_specs(specs);
    add_record_specs(specs);
    add_due_specs(specs);
    add_programme_specs(specs);
    return specs;
}

} // namespace

// The table is built on the first call and stays unchanged until the program ends. find_command
// hands out pointers to its elements, so it must not be changed into something that grows or is
// rebuilt later.
const std::vector<CommandSpec>& command_specs() {
    static const std::vector<CommandSpec> specs = make_specs();
    return specs;
}

// Matches the whole name, letter case included; there are no abbreviations. The result points to
// static storage, so callers may keep it and must not delete it.
const CommandSpec* find_command(const std::string& name) {
    // A pseudo-command whose help text is the version line, so that --version can go the same way
    // as a request for help. It is kept out of command_specs(), and code that walks the table does
    // not meet it. It is static because its address is returned.
    static const CommandSpec version{"--version", {}, {}, std::string("vestomark-cli ") + VESTOMARK_VERSION + "\n"};
    if (name == version.name)
        return &version;
    // The loop variable has to be a reference: with a copy, the address returned below would
    // dangle.
    for (const auto& spec : command_specs())
        if (spec.name == name)
            return &spec;
    // Null means an unknown name; ArgReader::take_word turns it into a UsageError.
    return nullptr;
}

// Written by hand, not put together from command_specs(), so a new or changed command has to be
// entered here as well as in its spec.
std::string general_help() {
    return R"(Usage: vestomark-cli [--db PATH] COMMAND [ARGS...]

Edits, checks and uploads the weekly schedule with the same code as VESTOMARK.

Commands:
  days                       the seven day headers
  tasks DAY                  the day's tasks as the task list shows them
  add DAY --time --media ... add a task (as ADD)
  modify DAY STEP ...        change a task (as MODIFY)
  delete DAY STEP...         delete tasks (as DELETE)
  copy FROM TO...            copy a day's tasks to other days
  choices (media | mode | track) [--media NAME]
                             the names --media, --mode and --track take
  frames (DAY... | --all)    the frames an upload would send
  upload --port PORT... (DAY... | --all) [--wait SECONDS] [--force]
                             upload to the controller (to several at once)
  probe --port PORT [--wait SECONDS]
                             whether the controller answers
  check [DAY... | --all]     tasks that cannot play as meant
  status                     what each device last received, and what changed since
  due [--port PORT]... [--at "YYYY-MM-DD HH:MM"] [--json]
                             what each controller must hold by the calendar, and whether it
                             does; "upload --due [--port PORT]... [--dry-run]" sends just that
  history [--json]           the upload record
  ports                      the port names, the serial devices found, who may open them
  export FILE                the whole week as JSON
  import FILE                replace the whole week from JSON
  print --pdf FILE [--week DATE] [--paper a4|letter] [--png FILE]
                             the week at a glance as a PDF or a picture, with each
                             date's calendar programme
  programmes [new NAME [--from NAME] | rename OLD NEW | delete NAME]
                             the named programmes: list, make, rename, delete
  calendar [--from DATE] [--to DATE] | add DATE[..DATE] PROGRAMME [--note TEXT]
           | remove DATE[..DATE] | import FILE.ics --programme NAME
                             which programme each date takes; dated exceptions
  tracks [name NUMBER TEXT]  the tracks' names, or name one
  zones [name NUMBER TEXT]   the zones' names, or name one

Options:
  --db PATH    work on this schedule database instead of VureVevuDAR.mdb in the program directory
  --programme NAME
               work on the programme NAME instead of the working schedule (the
               schedule commands: days to import, upload, status, choices, print)
  --help       this text; "vestomark-cli COMMAND --help" shows a command's own
  --version    the version

The program directory holds the schedule database VureVevuDAR.mdb and vestomark.ini
(the database password, the devices behind COM1..COM5). It is the directory that
holds vestomark-cli, as build/bin does; an installed vestomark-cli (its shipped files
in ../share/vestomark) uses the per-user program directory instead: $VESTOMARK_HOME,
else $XDG_DATA_HOME/vestomark, else ~/.local/share/vestomark. The vestomark launcher
makes that directory on its first run.

Exit codes: 0 done, 1 the operation failed (the message says why), 2 wrong usage,
3 the controller did not become ready in time, 4 an upload is due (due), 5 another
program held the line (upload --due). An upload to several ports exits with the
worst of theirs: 1 before 5 before 3 before 0.
)";
}

// Gives the first value where an option was given several times: after "--port COM1 --port COM2"
// that is COM1. Flags, --db and the general --programme are kept in other members and are not
// found here.
std::optional<std::string> ParsedArgs::value(const std::string& option) const {
    const auto it = values.find(option);
    if (it == values.end())
        return std::nullopt;
    // front() needs a vector that is not empty. ArgReader::take_value keeps that rule: it adds a
    // value to every entry it creates.
    return it->second.front();
}

// The values stand in the order of the command line; an option not given yields an empty vector,
// not an error.
std::vector<std::string> ParsedArgs::all_values(const std::string& option) const {
    const auto it = values.find(option);
    return it == values.end() ? std::vector<std::string>{} : it->second;
}

namespace {

// Reads the words of a command line one at a time: the command, its positional arguments, its
// options and their values.
class ArgReader {
public:
    // Keeps only a reference, so the words must outlive the reader. parse_args meets this by using
    // the reader within a single call.
    explicit ArgReader(const std::vector<std::string>& args) : m_args(args) {}

    // Meant to run once per reader: only the index is set back at the start, while the results and
    // the end-of-options mark would carry over into a second run.
    ParsedArgs read() {
        for (m_i = 0; m_i < m_args.size(); ++m_i) {
            const std::string& a = m_args[m_i];
            // The order of the tests matters. The end-of-options mark comes first, so after "--"
            // even "--all" or a second "--" is a plain word. The size test comes before a[0], so
            // an empty word is taken as a word and a lone "-" stays usable as a file name.
            if (m_options_ended || a.size() <= 1 || a[0] != '-' || a == "-")
                take_word(a);
            else if (a == "--")
                end_options();
            else
                take_option(a);
        }
        return m_out;
    }

private:
    // The first word that is not an option becomes the command and fixes m_spec for the options
    // after it; later words are positional. In "copy MON TUE" the command is copy and the
    // positional words are MON and TUE.
    void take_word(const std::string& a) {
        if (m_out.command.empty() && !m_options_ended) {
            m_spec = find_command(a);
            if (!m_spec)
                throw UsageError("unknown command " + quote(a));
            m_out.command = a;
        } else if (m_out.command.empty()) {
            throw UsageError("a command must come before \"--\"");
        } else {
            m_out.positional.push_back(a);
        }
    }

    // The "--" itself is not stored. It is refused before a command because after it words are no
    // longer looked up as command names.
    void end_options() {
        if (m_out.command.empty())
            throw UsageError("a command must come before \"--\"");
        m_options_ended = true;
    }

    // Handles one option word in a fixed order: split off a value after "=", answer the help and
    // version options, then sort the name into flag, value option or unknown. Only take_value may
    // consume a further word.
    void take_option(const std::string& a) {
        std::string name = a;
        std::optional<std::string> inline_value;
        // Only words beginning with "--" are split, and at the first "=": "--remark=a=b" gives the
        // value "a=b". "--remark=" gives an empty value, which counts as given and does not take
        // the next word.
        if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            inline_value = a.substr(eq + 1);
        }
        if (name == "--version" || name == "--help" || name == "-h") {
            if (inline_value)
                throw UsageError((name == "-h" ? std::string("--help") : name) + " takes no value");
            m_out.help = true; // the help of find_command("--version") is the version line
            // Replaces a command already read, so "days --version" asks for the version. Reading
            // goes on after help and version options, and a wrong word later in the line is still
            // reported.
            if (name == "--version")
                m_out.command = name;
            return;
        }
        const bool is_db = name == "--db";
        // A command that lists --programme among its own value options gets it in values;
        // otherwise it is the general option. The position therefore matters: before the command
        // m_spec is still null, and --programme is taken as the general one even if that command
        // has its own.
        const bool is_programme = name == "--programme" && !(m_spec && m_spec->value_options.count(name));
        const bool takes_value = is_db || is_programme || (m_spec && m_spec->value_options.count(name));
        const bool is_flag = m_spec && m_spec->flag_options.count(name);
        // Without a command no spec can vouch for the option, hence the two messages: "--json
        // days" is told that a command must come first, while "days --port" names days as the
        // command that does not know it.
        if (!takes_value && !is_flag) {
            if (!m_spec)
                throw UsageError("unknown option " + quote(name) + " (a command must come first)");
            throw UsageError("unknown option " + quote(name) + " for " + m_spec->name);
        }
        if (is_flag) {
            if (inline_value)
                throw UsageError(name + " takes no value");
            // insert reports false in second when the flag is already in the set, which is how a
            // repeat is noticed.
            if (!m_out.flags.insert(name).second)
                throw UsageError(name + " is given twice");
            return;
        }
        take_value(name, is_db, is_programme, inline_value);
    }

    void take_value(const std::string& name, bool is_db, bool is_programme,
                    const std::optional<std::string>& inline_value) {
        std::string value;
        if (inline_value) {
            value = *inline_value;
        } else {
            if (m_i + 1 >= m_args.size())
                throw UsageError(name + " needs a value");
            // Advancing m_i consumes the value, so the loop in read() goes on behind it. The next
            // word is taken whatever it looks like: "--remark --all" makes "--all" the remark and
            // sets no flag.
            value = m_args[++m_i];
        }
        if (is_db) {
            if (m_out.db)
                throw UsageError("--db is given twice");
            m_out.db = value;
        } else if (is_programme) {
            if (m_out.programme)
                throw UsageError("--programme is given twice");
            m_out.programme = value;
        } else {
            // Indexing creates an empty list on first use, so a list that is not empty means the
            // option came before. m_spec cannot be null here: a name that is neither --db nor the
            // general --programme gets this far only through the spec's value options.
            std::vector<std::string>& given = m_out.values[name];
            if (!given.empty() && !m_spec->repeatable_options.count(name))
                throw UsageError(name + " is given twice");
            given.push_back(value);
        }
    }

    const std::vector<std::string>& m_args;
    std::size_t m_i = 0;
    ParsedArgs m_out;
    // Null until take_word has found the command; it points into the static table, so the reader
    // does not own it.
    const CommandSpec* m_spec = nullptr;
    bool m_options_ended = false;
};

} // namespace

// An empty list is no error and gives an empty command, which the caller has to expect. For
// example, "--db x.mdb upload --port COM1 MON --force" gives db "x.mdb", command "upload", values
// {"--port": {"COM1"}}, positional {"MON"} and flags {"--force"}.
ParsedArgs parse_args(const std::vector<std::string>& args) {
    return ArgReader(args).read();
}
