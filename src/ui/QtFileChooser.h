#pragma once
// The file chooser over QFileDialog: one filter for database files, no default extension, and a
// question before an existing file is overwritten on save.
// Threading: all member functions are to be called from the interface thread.

#include "services/FileChooser.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QFileDialog;

// The database file filter in its "description|patterns|...|" form.
inline constexpr const char* kDatabaseFileFilter = "Access数据库文件(*.mdb)|*.mdb||";

// "description|patterns|" pairs as Qt name filters: "Access数据库文件(*.mdb)|*.mdb||" gives
// "Access数据库文件(*.mdb)"; a description that does not show its patterns gets them appended.
QStringList qt_name_filters(const QString& pipe_filter);

class QtFileChooser : public FileChooser {
public:
    explicit QtFileChooser(QWidget* owner = nullptr) : m_owner(owner) {}
    void set_owner(QWidget* owner) { m_owner = owner; }

    std::string choose_database_file(Mode mode) override;
    std::string choose_calendar_file() override;

    // The dialog choose_database_file runs, configured for the mode.
    static std::unique_ptr<QFileDialog> make_dialog(QWidget* owner, Mode mode);

private:
    QPointer<QWidget> m_owner;
};
