/*
 * Turns a text, a caption and an icon into a modal box and blocks until the operator closes it.
 * show_message and ask differ in the flag they pass to make_box, which builds the box without
 * running it. The unique_ptr destroys the box once exec() has returned.
 */
#include "ui/MessageBoxService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

QString application_name() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

namespace {
QMessageBox::Icon box_icon(MessageService::Icon icon) {
    switch (icon) {
    case MessageService::Icon::Information:
        return QMessageBox::Information;
    case MessageService::Icon::Question:
        return QMessageBox::Question;
    case MessageService::Icon::Warning:
        return QMessageBox::Warning;
    case MessageService::Icon::Error:
        return QMessageBox::Critical;
    case MessageService::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

std::unique_ptr<QMessageBox> MessageBoxService::make_box(const std::string& text, const std::string& caption, Icon icon,
                                                         bool question) const {
    // An owner that has been destroyed reads as null through the QPointer, and the box then opens
    // without a parent.
    auto box = std::make_unique<QMessageBox>(m_owner.data());
    box->setWindowTitle(caption.empty() ? application_name() : QString::fromStdString(caption));
    box->setText(QString::fromStdString(text));
    // Without this, Qt would guess the format, and a message containing something like <b> could
    // be rendered as markup.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(box_icon(icon));
    if (question) {
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        // Escape or closing the box counts as Cancel, so ask() returns false.
        box->setEscapeButton(QMessageBox::Cancel);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    return box;
}

void MessageBoxService::show_message(const std::string& text, const std::string& caption, Icon icon) {
    make_box(text, caption, icon, false)->exec();
}

bool MessageBoxService::ask(const std::string& text, const std::string& caption, Icon icon) {
    return make_box(text, caption, icon, true)->exec() == QMessageBox::Ok;
}
