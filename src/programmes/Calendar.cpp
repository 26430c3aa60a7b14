/*
 * Turns the calendar text into a sorted list of dated exceptions that do not overlap, edits that
 * list, and answers what applies on a date. Reading splits a line into fields, checks them with
 * the same rules that add() applies, then sorts the accepted exceptions and settles overlaps.
 * Editing goes through remove(), which cuts existing ranges, before a new exception goes into its
 * sorted place. The binary search in resolve() depends on that order and on the ranges being
 * apart, so code that changes m_exceptions has to keep both.
 */
#include "programmes/Calendar.h"

#include "programmes/AtomicFile.h"
#include "programmes/ProgrammeNames.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The non-empty pieces between runs of tabs, each trimmed of spaces.
std::vector<std::string> tab_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // start may equal the line's size, which reads the empty piece after a trailing tab; it is
    // dropped like other empty pieces. Two tabs between a date and a programme therefore still
    // give two fields, not three.
    while (start <= line.size()) {
        const auto tab = line.find('\t', start);
        const std::string piece =
            trimmed(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (!piece.empty())
            fields.push_back(piece);
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

std::string iso(const QDate& d) {
    return d.toString(Qt::ISODate).toStdString();
}

// Returns the reason the note is refused, or empty text. UTF-8 is checked first because fromUtf8
// replaces bad bytes instead of failing. The length is counted in code points, so a character
// stored in two bytes counts as one.
std::string note_problem(const std::string& note) {
    if (!is_utf8_text(note))
        return "a note must be UTF-8 text";
    const QList<uint> chars = QString::fromUtf8(note).toUcs4();
    if (static_cast<std::size_t>(chars.size()) > kMaxNoteLength)
        return "a note has at most " + std::to_string(kMaxNoteLength) + " characters";
    for (const uint c : chars)
        if (!QChar::isPrint(c))
            return "a note must be printable text (no tab, line end or other control character)";
    return {};
}

bool by_first(const CalendarException& a, const CalendarException& b) {
    return a.first < b.first;
}

} // namespace

std::string calendar_range_text(const QDate& first, const QDate& last) {
    return first == last ? iso(first) : iso(first) + ".." + iso(last);
}

std::optional<QDate> parse_calendar_date(const std::string& text) {
    // The length is tested first so that the fixed positions exist, and the digits before
    // std::stoi so that it neither throws nor accepts a sign or a space. QDate then rejects days
    // that do not exist: 2027-02-29 has the right form but gives nothing.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const QDate date(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2)));
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return date;
}

std::optional<std::pair<QDate, QDate>> parse_calendar_range(const std::string& text) {
    // Without dots, find gives npos, the first substr takes the whole text and the one date serves
    // as both ends. Spaces around the dots are trimmed, so "2027-03-15 .. 2027-03-19" is accepted
    // too.
    const auto dots = text.find("..");
    const auto first = parse_calendar_date(trimmed(text.substr(0, dots)));
    const auto last = dots == std::string::npos ? first : parse_calendar_date(trimmed(text.substr(dots + 2)));
    if (!first || !last || *last < *first)
        return std::nullopt;
    return std::make_pair(*first, *last);
}

std::string Calendar::exception_problem(const QDate& first, const QDate& last, const std::string& programme,
                                        const std::string& note) {
    // Validity is tested before order because the message about the order prints both dates.
    if (!first.isValid() || !last.isValid())
        return "not a date";
    if (last < first)
        return "the range ends on " + iso(last) + ", before it starts on " + iso(first);
    if (const std::string why = programme_name_problem(programme); !why.empty())
        return why;
    return note_problem(note);
}

Calendar Calendar::parse(const std::string& text, std::vector<CalendarProblem>* problems) {
    std::vector<CalendarProblem> found;
    Calendar calendar;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        // Comes after the comment test, so a comment line is not checked for UTF-8.
        if (!is_utf8_text(line)) {
            found.push_back({number, "not UTF-8 text"});
            continue;
        }
        const auto fields = tab_fields(line);
        if (fields.size() < 2 || fields.size() > 3) {
            found.push_back(
                {number, "expected DATE or DATE..DATE, a tab, a programme and optionally a tab and a note"});
            continue;
        }
        const auto range = parse_calendar_range(fields[0]);
        if (!range) {
            // Splits the field again to tell the two failures apart: when both dates parse, only
            // their order can have been wrong.
            const auto dots = fields[0].find("..");
            const auto a = parse_calendar_date(trimmed(fields[0].substr(0, dots)));
            const auto b = dots == std::string::npos ? a : parse_calendar_date(trimmed(fields[0].substr(dots + 2)));
            if (a && b)
                found.push_back({number, "the range ends on " + iso(*b) + ", before it starts on " + iso(*a)});
            else
                found.push_back({number, "\"" + fields[0] +
                                             "\" is not a date (YYYY-MM-DD) or a range of dates "
                                             "(YYYY-MM-DD..YYYY-MM-DD) that exist"});
            continue;
        }
        const std::string note = fields.size() == 3 ? fields[2] : std::string();
        if (const std::string why = exception_problem(range->first, range->second, fields[1], note); !why.empty()) {
            found.push_back({number, why});
            continue;
        }
        calendar.m_exceptions.push_back({range->first, range->second, fields[1], note, number});
    }

    std::stable_sort(calendar.m_exceptions.begin(), calendar.m_exceptions.end(), by_first);
    std::vector<CalendarException> kept;
    for (const auto& e : calendar.m_exceptions) {
        // The kept exceptions are sorted and apart, so the last one ends latest: an overlap can
        // only be with it.
        if (!kept.empty() && kept.back().last >= e.first) {
            CalendarException* latest = &kept.back();
            const CalendarException& earlier = latest->line < e.line ? *latest : e;
            const CalendarException& later = latest->line < e.line ? e : *latest;
            found.push_back(
                {later.line, calendar_range_text(std::max(e.first, latest->first), std::min(e.last, latest->last)) +
                                 " is also named by line " + std::to_string(earlier.line) +
                                 ": a date can have one programme only"});
            if (latest->line > e.line)
                *latest = e;
            continue;
        }
        kept.push_back(e);
    }
    calendar.m_exceptions = std::move(kept);

    // Overlaps were appended after the other problems and in date order, so the list is put back
    // in line order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    if (problems) {
        *problems = std::move(found);
    } else if (!found.empty()) {
        std::string what;
        for (const auto& p : found)
            what += (what.empty() ? "" : "\n") + std::string("calendar line ") + std::to_string(p.line) + ": " + p.what;
        throw ProgrammeError(ProgrammeError::Kind::BadCalendar, what);
    }
    return calendar;
}

Calendar Calendar::load(const std::string& path) {
    std::string text;
    if (!read_whole_file(path, text))
        return {};
    return parse(text);
}

std::string Calendar::text() const {
    // Both heading lines start with '#', so parse() skips them when the file is read again.
    std::string out = "# VESTOMARK calendar: DATE or DATE..DATE, a tab, the programme, optionally a tab and a note.\n"
                      "# Dates no line names take the working schedule.\n";
    for (const auto& e : m_exceptions)
        out += calendar_range_text(e.first, e.last) + "\t" + e.programme + (e.note.empty() ? "" : "\t" + e.note) + "\n";
    return out;
}

void Calendar::save(const std::string& path) const {
    write_file_atomically(path, text());
}

void Calendar::add(const QDate& first, const QDate& last, const std::string& programme, const std::string& note) {
    // Checked before remove(), so a refused exception leaves the calendar as it was.
    if (const std::string why = exception_problem(first, last, programme, note); !why.empty())
        throw ProgrammeError(ProgrammeError::Kind::BadCalendar, calendar_range_text(first, last) + ": " + why);
    // What remains afterwards lies wholly before or after first..last, so inserting by first date
    // keeps the list sorted and free of overlaps.
    remove(first, last);
    const CalendarException added{first, last, programme, note, 0};
    m_exceptions.insert(std::upper_bound(m_exceptions.begin(), m_exceptions.end(), added, by_first), added);
}

bool Calendar::remove(const QDate& first, const QDate& last) {
    std::vector<CalendarException> kept;
    bool removed = false;
    for (const auto& e : m_exceptions) {
        if (e.last < first || e.first > last) {
            kept.push_back(e);
            continue;
        }
        removed = true;
        // Both tests can hold for one exception: removing 2027-03-17 from 2027-03-15..2027-03-19
        // leaves 2027-03-15..2027-03-16 and 2027-03-18..2027-03-19. The pieces are copies that
        // keep the programme, note and line number, and pushing the earlier one first keeps the
        // order.
        if (e.first < first) {
            CalendarException before = e;
            before.last = first.addDays(-1);
            kept.push_back(before);
        }
        if (e.last > last) {
            CalendarException after = e;
            after.first = last.addDays(1);
            kept.push_back(after);
        }
    }
    m_exceptions = std::move(kept);
    return removed;
}

void Calendar::rename_programme(const std::string& old_name, const std::string& new_name) {
    // Dates are not touched, so the sort order stays valid.
    for (auto& e : m_exceptions)
        if (same_programme_name(e.programme, old_name))
            e.programme = new_name;
}

std::optional<CalendarException> Calendar::naming(const std::string& programme) const {
    for (const auto& e : m_exceptions)
        if (same_programme_name(e.programme, programme))
            return e;
    return std::nullopt;
}

CalendarDay Calendar::resolve(const QDate& date) const {
    // Finds the first exception that starts after the date; the one before it is the only one that
    // can cover the date. With 2027-03-15..2027-03-19 and 2027-12-24 held, both 2027-03-17 and
    // 2027-04-01 lead to the March range, but 2027-04-01 is past its end and takes the normal
    // programme.
    auto after = std::upper_bound(m_exceptions.begin(), m_exceptions.end(), date,
                                  [](const QDate& d, const CalendarException& e) { return d < e.first; });
    if (after != m_exceptions.begin()) {
        const auto& e = *std::prev(after);
        if (date <= e.last)
            return {date, e.programme, e.note};
    }
    return {date, {}, {}};
}

std::vector<CalendarDay> Calendar::resolve_range(const QDate& from, const QDate& to) const {
    std::vector<CalendarDay> days;
    // Both ends are included, and an invalid from gives an empty list.
    for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1))
        days.push_back(resolve(d));
    return days;
}
