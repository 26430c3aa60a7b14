/*
 * Builds the fixed-size about box: an icon, two text lines and a button that closes it. The font
 * is set first because the dialog units that place the widgets are derived from it. Each widget
 * has the dialog as its parent, which deletes it.
 */
#include "ui/AboutDlg.h"

#include "ui/AppIcon.h"
#include "ui/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("关于 VESTOMARK"));
    // The flags are listed in full, so the title bar gets no minimize, maximize or help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // 宋体 where it exists, else a CJK font that has the same characters.
    setFont(dialog_font({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei"),
                         QStringLiteral("Noto Sans CJK SC")},
                        9, logicalDpiY()));
    const DialogUnits du(font());
    setFixedSize(du.x(235), du.y(55));

    auto* icon = new QLabel(this);
    icon->setPixmap(application_icon().pixmap(32, 32));
    icon->move(du.x(11), du.y(17));
    // The size stays in pixels to match the pixmap; only the position scales with the font.
    icon->resize(32, 32);

    auto* version = new QLabel(QStringLiteral("VESTOMARK 1.0 版"), this);
    version->setGeometry(du.rect(40, 10, 119, 8));
    version->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* about = new QLabel(QStringLiteral("广播节目编排与上传工具"), this);
    about->setGeometry(du.rect(40, 25, 119, 8));
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setGeometry(du.rect(178, 7, 50, 14));
    ok->setDefault(true);
    ok->setProperty("controlId", 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
