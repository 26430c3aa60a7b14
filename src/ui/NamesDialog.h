#pragma once
// The small dialog in which tracks and zones get their names: one tab of track numbers and one of
// zone numbers, each beside an editable name. OK refuses a name that cannot be one with its reason
// and keeps the dialog open on it; what it accepts is handed back as the names that changed.
// Threading: interface thread only.

#include "store/ScheduleNames.h"

#include <QDialog>

class MessageService;
class QTabWidget;
class QTableWidget;

class NamesDialog : public QDialog {
    Q_OBJECT
public:
    NamesDialog(const ScheduleNames& names, int zones, MessageService& messages, QWidget* parent = nullptr);

    // The names that differ from those the dialog was given, by number (an empty one is removed).
    NameMap changes(NamedKind kind) const;
    // The table of that kind's names, one row per number (for tests and the keyboard's first row).
    QTableWidget* table(NamedKind kind) const;
    // Shows that kind's tab with the row of that number chosen for typing its name.
    void edit_name(NamedKind kind, int number);

    void accept() override;

private:
    QTableWidget* make_table(NamedKind kind, int count);

    ScheduleNames m_given;
    MessageService& m_messages;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_tracks = nullptr;
    QTableWidget* m_zones = nullptr;
};
