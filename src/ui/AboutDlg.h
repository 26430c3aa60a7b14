#pragma once
// The about box: the application icon, the version line, one line about the
// program and the "确定" button.
// Threading: interface thread only.

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
