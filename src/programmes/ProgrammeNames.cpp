/*
 * Decides which texts may name a programme and turns a name into its file name and back.
 * programme_name_problem is the gate: programme_file_name relies on it having passed, and
 * programme_name_of_file runs it on what it decodes. is_utf8_text comes before the conversion to
 * QString in that gate, because the conversion would replace malformed bytes instead of refusing
 * them.
 */
#include "programmes/ProgrammeNames.h"

#include <QList>
#include <QString>

namespace {

std::optional<QString> utf8_text(const std::string& bytes) {
    if (!is_utf8_text(bytes))
        return std::nullopt;
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Lower-case digits are refused, as programme_file_name writes only capitals: "%2e" is no valid
// escape here.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string programme_name_problem(const std::string& name) {
    if (name.empty())
        return "a programme needs a name";
    const auto text = utf8_text(name);
    if (!text)
        return "a programme's name must be UTF-8 text";
    // One entry per code point. QString's own size counts UTF-16 units, so a character past U+FFFF
    // would count as two.
    const QList<uint> chars = text->toUcs4();
    if (static_cast<std::size_t>(chars.size()) > kMaxProgrammeNameLength)
        return "a programme's name has at most " + std::to_string(kMaxProgrammeNameLength) + " characters";
    for (const uint c : chars)
        if (!QChar::isPrint(c))
            return "a programme's name must be printable text (no control characters)";
    if (name.find('/') != std::string::npos)
        return "a programme's name cannot hold '/'";
    if (name.find("..") != std::string::npos)
        return "a programme's name cannot hold \"..\"";
    // front and back need at least one character, which the check for an empty name above ensures.
    if (QChar::isSpace(chars.front()) || QChar::isSpace(chars.back()))
        return "a programme's name cannot begin or end with a space";
    return {};
}

std::string programme_file_name(const std::string& name) {
    std::string file;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // '%' itself is escaped so that decoding has one meaning: "50% off" becomes "50%25
        // off.mdb". A dot is escaped only in front, so "a.b" becomes "a.b.mdb".
        if (name[i] == '%')
            file += "%25";
        else if (i == 0 && name[i] == '.')
            file += "%2E";
        else
            file += name[i];
    }
    return file + kProgrammeFileExtension;
}

std::optional<std::string> programme_name_of_file(const std::string& file_name) {
    const std::string ext = kProgrammeFileExtension;
    if (file_name.size() <= ext.size() || file_name.compare(file_name.size() - ext.size(), ext.size(), ext) != 0)
        return std::nullopt;
    const std::string stem = file_name.substr(0, file_name.size() - ext.size());
    std::string name;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (stem[i] != '%') {
            name += stem[i];
            continue;
        }
        // Both digits must lie within the stem: in "a%2" the '%' is at 1, and 1 + 2 reaches the
        // size 3, so it is refused.
        if (i + 2 >= stem.size())
            return std::nullopt;
        const int hi = hex_value(stem[i + 1]), lo = hex_value(stem[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // "%25" gives 2 * 16 + 5 = 37, which is '%'. "%41.mdb" decodes to "A" but fails below,
        // since "A" is written "A.mdb".
        name += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Only the one form programme_file_name writes names a programme, so no two files hold one name.
    if (!programme_name_problem(name).empty() || programme_file_name(name) != file_name)
        return std::nullopt;
    return name;
}

bool same_programme_name(const std::string& a, const std::string& b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

bool is_utf8_text(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int more = 0;
        unsigned lowest = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1, lowest = 0x80, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, lowest = 0x800, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, lowest = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // end - p counts the lead byte too, so a sequence needs more + 1 bytes. This keeps p[i]
        // below inside the text.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC goes from 2 to 130 to 8364, which is
            // U+20AC.
            code = (code << 6) | (p[i] & 0x3F);
        }
        // lowest catches overlong forms the lead byte lets through: E0 80 80 gives 0, below 0x800.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}
