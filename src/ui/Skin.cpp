/*
 * Loads the skin file whole and checks that it is text before any of it reaches the application,
 * so a rejected file leaves the current style sheet in place.
 */
#include "ui/Skin.h"

#include <QApplication>
#include <QFile>
#include <QStringDecoder>

std::optional<QString> read_skin(const std::string& path) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.contains('\0'))
        return std::nullopt;
    // A binary skin of some other kind would only make Qt complain on every window.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder returns a lazy result; converting it to QString decodes here, before hasError()
    // is asked.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool apply_skin(QApplication& app, const std::string& program_dir) {
    const auto sheet = read_skin(program_dir + "/" + kSkinFileName);
    if (!sheet)
        return false;
    app.setStyleSheet(*sheet);
    return true;
}
