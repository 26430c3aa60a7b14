// The main window's schedule editor: the editing controls forwarded to the editor, and the editor's
// state shown in them.
#include "ui/VESTOMARKDlg.h"

#include "link/LatestUploads.h"
#include "link/UploadRecord.h"
#include "settings/PrivateFiles.h"
#include "settings/SettingsFiles.h"
#include "store/DatabaseFiles.h"
#include "ui/AboutDlg.h"
#include "ui/AppIcon.h"
#include "ui/ControlIds.h"
#include "ui/ControlValues.h"
#include "ui/CopyMissionDialog.h"
#include "ui/DayChangeMarks.h"
#include "ui/DialogKeys.h"
#include "ui/EditingAids.h"
#include "ui/EditingCommands.h"
#include "ui/MessageBoxService.h"
#include "ui/PortListBox.h"
#include "ui/StateButton.h"
#include "ui/WeekWindow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimeEdit>

#include <algorithm>
#include <iterator>
#include <set>

// ---- the schedule editor in the window ----

void CVESTOMARKDlg::connect_editor_controls() {
    // These handlers carry no check of m_mirroring: mirror_editor blocks the signals of the
    // widgets in m_ids, so a time it writes does not come back here as if the operator had typed
    // it.
    const MainWindowControls& c = m_controls;
    connect(c.task_time, &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { m_editor.set_task_time(to_time_value(t)); });
    connect(c.power_on, &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { m_editor.set_power_on_time(to_time_value(t)); });
    connect(c.power_off, &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { m_editor.set_power_off_time(to_time_value(t)); });
    QPlainTextEdit* remark = c.remark;
    connect(remark, &QPlainTextEdit::textChanged, this, [this, remark] {
        // A remark stored longer by another program is shown whole; it only cannot grow.
        const qsizetype shown = character_count(to_qstring(m_editor.state().remark));
        // The length is taken before set_remark stores the new text, so the allowance shrinks with
        // the remark: one stored 10 characters over the limit may be shortened to 4 over, and from
        // then on 4 over is its ceiling, until kMaxRemarkLength itself applies.
        hold_to_length(remark, std::max<qsizetype>(kMaxRemarkLength, shown));
        m_editor.set_remark(remark->toPlainText().toStdString());
    });

    // Only the operator's selections reach the editor: the window's own changes happen with the
    // lists' signals blocked.
    const std::pair<QComboBox*, void (ScheduleEditor::*)(int)> choices[] = {{c.media, &ScheduleEditor::choose_media},
                                                                            {c.mode, &ScheduleEditor::choose_mode},
                                                                            {c.music, &ScheduleEditor::choose_track}};
    for (const auto& [box, choose] : choices)
        connect(box, &QComboBox::currentIndexChanged, this, [this, choose](int index) {
            if (!m_mirroring)
                (m_editor.*choose)(index);
        });

    // Buttons count from 0 and days from 1: button 0 selects day 1. mirror_editor relies on the
    // same offset.
    for (std::size_t k = 0; k < c.days.size(); ++k)
        connect(c.days[k], &QPushButton::clicked, this,
                [this, k] { m_editor.select_day(static_cast<std::uint8_t>(k + 1)); });
    // The click notification, by mouse or by the space bar alike; the drawn state follows the zone.
    for (int n = 1; n <= kZoneCount; ++n)
        connect(c.zones[static_cast<std::size_t>(n - 1)], &QAbstractButton::clicked, this,
                [this, n] { m_editor.toggle_zone(n); });

    // A time being typed is taken first; one that is refused stores nothing.
    connect(c.add, &QPushButton::clicked, this, [this] {
        // The commit has to come before add_task, which takes no arguments and so works from what
        // the editor already holds.
        if (m_aids->commit_typed_times())
            m_editor.add_task();
    });
    connect(c.modify, &QPushButton::clicked, this, [this] {
        if (m_aids->commit_typed_times())
            m_editor.modify_task();
    });
    connect(c.remove, &QPushButton::clicked, this, [this] { m_editor.delete_tasks(); });

    // The selected rows and the current cell can change one without the other, so both signals are
    // needed. Each pushes the whole pair, and the last push leaves the editor with the list's
    // final state.
    connect(c.task_list, &QTableWidget::itemSelectionChanged, this, &CVESTOMARKDlg::push_list_selection);
    connect(c.task_list, &QTableWidget::currentCellChanged, this, &CVESTOMARKDlg::push_list_selection);
    connect(c.task_list, &QTableWidget::itemClicked, this, [this] {
        if (!m_mirroring)
            m_editor.on_list_click();
    });
    // A click beside the rows is a click on the list too; it shows the marked row, if any.
    c.task_list->viewport()->installEventFilter(this);
}

bool CVESTOMARKDlg::eventFilter(QObject* watched, QEvent* event) {
    QTableWidget* list = m_controls.task_list;
    // The list is null until the controls are made. The event is only observed: it still goes on
    // to the base class, so the table handles the click as usual.
    if (list && watched == list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release over a cell is left to itemClicked; taking it here as well would report one
        // click twice.
        if (mouse->button() == Qt::LeftButton && !list->indexAt(mouse->position().toPoint()).isValid()) {
            // The selection goes first, so that on_list_click works on the rows as this click left
            // them.
            push_list_selection();
            m_editor.on_list_click();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// While mirror_task_list rebuilds the rows and the selection, the table passes through states the
// operator never chose; the guard keeps those from overwriting the editor's selection.
void CVESTOMARKDlg::push_list_selection() {
    if (m_mirroring)
        return;
    QTableWidget* list = m_controls.task_list;
    std::set<int> selected;
    // selectedRows lists a row only when all its columns are selected, which is why
    // mirror_task_list selects whole rows.
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        selected.insert(index.row());
    // currentRow is -1 when there is no current cell, the counterpart of a negative mark in
    // mirror_task_list.
    m_editor.set_list_selection(list->currentRow(), std::move(selected));
}

void CVESTOMARKDlg::mirror_editor() {
    if (!m_controls.created())
        return;
    const EditorState& s = m_editor.state();
    const MainWindowControls& c = m_controls;
    // The flag backs up the blockers for the handlers that test it. Nothing may return between
    // here and the reset at the end, or the operator's later choices and clicks would be ignored.
    m_mirroring = true;
    std::vector<QSignalBlocker> blockers;
    // The blockers last until the function returns, so every step below runs with the controls
    // silent; each then restores the signal state it found.
    blockers.reserve(m_ids.size());
    for (const auto& [id, widget] : m_ids)
        blockers.emplace_back(widget);

    mirror_time(c.power_on, s.power_on_time);
    mirror_time(c.power_off, s.power_off_time);
    mirror_time(c.task_time, s.task_time);
    // Text that already matches is left alone, because setPlainText would put the cursor back at
    // the start and drop the undo history in the middle of typing.
    if (const QString text = to_qstring(s.remark); c.remark->toPlainText() != text)
        c.remark->setPlainText(text);

    mirror_choice(c.media, s.media_list, m_shown_choices.media);
    mirror_choice(c.mode, s.mode_list, m_shown_choices.mode);
    mirror_choice(c.music, m_aids->labelled_tracks(s.track_list), m_shown_choices.track);

    // Bit 0 is zone 1, the zone that toggle_zone knows as 1. A click changes only the editor's
    // state; the button's look is set here.
    for (std::size_t z = 0; z < c.zones.size(); ++z)
        c.zones[z]->set_state(s.open_zones.test(z) ? CStateButton::kOpen : CStateButton::kClosed);

    for (std::size_t k = 0; k < c.days.size(); ++k) {
        QPushButton* day = c.days[k];
        // With checked_day going from 2 to 5, button 1 is released, button 4 is pressed and the
        // others are not touched. A value of 0 matches no button and leaves them all released.
        const bool checked = s.checked_day == k + 1;
        if (day->isChecked() != checked) {
            // An exclusive button can only be released by pressing another; none may be pressed yet.
            day->setAutoExclusive(false);
            day->setChecked(checked);
            day->setAutoExclusive(true);
        }
    }

    mirror_task_list();
    m_editing->show_state();
    m_mirroring = false;
}

void CVESTOMARKDlg::mirror_task_list() {
    QTableWidget* list = m_controls.task_list;
    const TaskList& tasks = m_editor.state().task_list;
    // The rows come first, since the indexes built below must refer to rows that exist in the
    // model.
    mirror_rows(list, m_aids->listed_rows(tasks), m_shown_rows);
    m_aids->show_name_tooltips(tasks);
    QItemSelectionModel* selection = list->selectionModel();
    const QAbstractItemModel* model = list->model();
    QItemSelection rows;
    for (int r : tasks.selected)
        rows.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
    // NoUpdate moves the current cell without touching the selection. With tasks 1 and 3 selected
    // and the mark on 3, row 3 becomes current and the next call selects both rows. A negative
    // mark gives an invalid index, hence no current row.
    selection->setCurrentIndex(tasks.mark >= 0 ? model->index(tasks.mark, 0) : QModelIndex(),
                               QItemSelectionModel::NoUpdate);
    // ClearAndSelect replaces the old selection in one step; with nothing selected in the editor,
    // the empty set simply clears the list.
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
}
