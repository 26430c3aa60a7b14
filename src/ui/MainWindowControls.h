#pragma once
// The main window's controls by name. Each is also registered under its control id (ControlIds.h),
// which names it ("ctl1042") and lets tests reach it by id.
// Threading: interface thread only.

#include "schedule/ScheduleEditor.h"
#include "ui/ControlMap.h"

#include <array>

class CStateButton;
class PortListBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;

struct MainWindowControls {
    QPushButton* upload = nullptr;
    QPushButton* open = nullptr;
    QPushButton* save = nullptr;
    QPushButton* copy = nullptr;
    std::array<QPushButton*, 7> days{}; // MONDAY..SUNDAY
    PortListBox* ports = nullptr;
    QTimeEdit* power_on = nullptr;
    QTimeEdit* power_off = nullptr;
    QTimeEdit* task_time = nullptr;
    QComboBox* media = nullptr;
    QComboBox* mode = nullptr;
    QComboBox* music = nullptr;
    QPlainTextEdit* remark = nullptr;
    QTableWidget* task_list = nullptr;
    std::array<CStateButton*, kZoneCount> zones{}; // zone n at index n - 1
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr; // DELETE
    QPushButton* modify = nullptr;
    QPushButton* disconnect = nullptr;
    QPushButton* week = nullptr;            // under DISCONNECT
    QPushButton* calendar = nullptr;        // under MODIFY, in the row below the commands
    QPushButton* ok = nullptr;              // the default command, hidden
    QPushButton* cancel = nullptr;          // hidden
    QLineEdit* program_directory = nullptr; // hidden; holds the program directory

    bool created() const { return upload != nullptr; }

    // Creates every control of the main window on `window`, with the window's font, in the
    // layout's places; each is registered in `ids`. Connects nothing.
    static MainWindowControls create(QDialog& window, ControlMap& ids);
};
