#pragma once
// The WEEK window: the week painter on screen, in a scrollable, resizable window beside the main
// window, read afresh after every edit; a click on a task's block hands its day and row to the
// main window. A chooser steps through the weeks (the current one first): each day shows its date
// and the programme the calendar gives it. PRINT… opens the print preview (with the print dialog
// behind its print button), EXPORT PDF… writes the week as a PDF. Nothing here writes the schedule.
// Threading: interface thread only.

#include "week/WeekPainter.h"
#include "week/WeekSheet.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class EditedProgramme;
class MessageService;
class QAction;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class ScheduleWorkspace;

// The week of that Monday of the programme the main window edits, labelled from its calendar.
WeekSheet read_edited_week(ScheduleWorkspace& schedule, const EditedProgramme& edited, const UploadSource& uploads,
                           const QDate& monday);

// The WEEK command in the window's context menu with its shortcut, which the button's tooltip names.
QAction* add_week_action(QWidget& window, QPushButton& button, std::function<void()> open);

// The painted week, as tall as its densest day needs so that everything shows on one page.
class WeekCanvas : public QWidget {
    Q_OBJECT
public:
    explicit WeekCanvas(QWidget* parent = nullptr);
    void set_sheet(WeekSheet sheet);
    const WeekSheet& sheet() const { return m_sheet; }
    // The layout the canvas paints; nullptr before its first sheet.
    const WeekPainter* painter() const { return m_painter.get(); }
    void set_on_task_clicked(std::function<void(const TaskPlace&)> on_clicked) { m_on_clicked = std::move(on_clicked); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void lay_out();

    WeekSheet m_sheet;
    std::unique_ptr<WeekPainter> m_painter;
    std::function<void(const TaskPlace&)> m_on_clicked;
};

struct WeekWindowServices {
    MessageService& messages;
    // The week as the schedule holds it now, labelled as the week of that Monday.
    std::function<WeekSheet(const QDate& monday)> read;
    // A click on a task: its day (1..7) and its row.
    std::function<void(std::uint8_t day, RowKey key)> select;
};

class WeekWindow : public QDialog {
    Q_OBJECT
public:
    WeekWindow(WeekWindowServices services, QWidget* parent);

    // Reads the week now and repaints.
    void refresh();
    // The week shown: its Monday. The current week until the chooser steps.
    QDate monday() const { return m_monday; }
    // Shows the week that holds date.
    void show_week(const QDate& date);
    // Reads it once when the events in hand have run, and only while the window shows: a burst of
    // edits costs one reading.
    void refresh_soon();

    // Where EXPORT PDF… writes: asked of the operator by a file dialog unless replaced (tests).
    void set_pdf_chooser(std::function<QString()> choose) { m_choose_pdf = std::move(choose); }
    // EXPORT PDF…: false when cancelled or the file could not be written (which is then said).
    bool export_pdf();
    void print();

    WeekCanvas* canvas() const { return m_canvas; }
    struct Chooser {
        QPushButton* previous = nullptr;
        QPushButton* current = nullptr;
        QPushButton* next = nullptr;
        QLabel* shown = nullptr;
    };
    const Chooser& chooser() const { return m_chooser; }

protected:
    void showEvent(QShowEvent* event) override;
    // Coming back to the window reads the week again: an upload, or the command line, may have
    // changed what it shows without an edit in the main window.
    void changeEvent(QEvent* event) override;

private:
    QHBoxLayout* make_chooser();

    WeekWindowServices m_services;
    QDate m_monday;
    Chooser m_chooser;
    WeekCanvas* m_canvas = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::function<QString()> m_choose_pdf;
    bool m_refresh_pending = false;
};
