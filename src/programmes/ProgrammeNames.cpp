#include "programmes/ProgrammeNames.h"

#include <QList>
#include <QString>
#include <QStringDecoder>

namespace {

std::optional<QString> utf8_text(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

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
    if (QChar::isSpace(chars.front()) || QChar::isSpace(chars.back()))
        return "a programme's name cannot begin or end with a space";
    return {};
}

std::string programme_file_name(const std::string& name) {
    std::string file;
    for (std::size_t i = 0; i < name.size(); ++i) {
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
        if (i + 2 >= stem.size())
            return std::nullopt;
        const int hi = hex_value(stem[i + 1]), lo = hex_value(stem[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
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
