#pragma once
// What the main window offers for editing beyond its classic controls: ALL and NONE in the AREA
// box, the names of tracks and zones (beside the numbers in MUSIC NAME and the task list, in the
// zone buttons' tooltips, set in the names dialog), MUSIC NAME found by a typed number or name,
// the ZONES column's text, and the typed times taken before ADD and MODIFY. Each new command is
// also in the window's context menu, its shortcut in its tooltip.
// Threading: interface thread only.

#include "schedule/NameLabels.h"
#include "schedule/ScheduleEditor.h"
#include "store/ScheduleNames.h"
#include "ui/ControlValues.h"
#include "ui/MainWindowControls.h"

#include <QObject>

#include <functional>
#include <vector>

class MessageService;
class QAction;
class QDialog;
class QPushButton;
class ScheduleWorkspace;

class EditingAids : public QObject {
    Q_OBJECT
public:
    // `names_changed` redraws the window once the names it shows have changed.
    EditingAids(QDialog& window, const MainWindowControls& controls, ScheduleEditor& editor,
                ScheduleWorkspace& schedule, MessageService& messages, std::function<void()> names_changed);

    // ALL, NONE, the names command and the typed search of MUSIC NAME. Runs once the classic
    // controls exist.
    void create_controls();
    // The schedule's names read again (start-up, OPEN, the names dialog) and put into the zone
    // buttons' tooltips and the TRACK column's width. A schedule whose names cannot be read shows
    // none.
    void reload_names();
    const ScheduleNames& names() const { return m_names; }

    // MUSIC NAME's entries as shown: each beside the name of its track (the open list made wide
    // enough for them).
    ChoiceList labelled_tracks(const ChoiceList& tracks);
    // The task list's rows as shown: the track beside its name, and the ZONES column.
    std::vector<ListedRow> listed_rows(const TaskList& list) const;
    // The names in the TRACK and ZONES cells' tooltips (too narrow for whole names), after the
    // list has been drawn. The zone buttons' tooltips follow reload_names.
    void show_name_tooltips(const TaskList& list);

    // Takes the times being typed into the three pickers. False when one is refused (it shows
    // why): ADD and MODIFY then store nothing.
    bool commit_typed_times();
    // The names dialog; names it accepts are written in one transaction.
    void edit_names();

    QPushButton* all_zones() const { return m_all; }
    QPushButton* no_zones() const { return m_none; }
    QAction* names_action() const { return m_names_action; }

private:
    std::vector<TrackEntry> track_entries() const;
    // The TRACK column as wide as its names need, once per reading of them.
    void fit_track_column();

    QDialog& m_window;
    const MainWindowControls& m_controls;
    ScheduleEditor& m_editor;
    ScheduleWorkspace& m_schedule;
    MessageService& m_messages;
    std::function<void()> m_names_changed;
    ScheduleNames m_names;
    QPushButton* m_all = nullptr;
    QPushButton* m_none = nullptr;
    QAction* m_names_action = nullptr;
    int m_classic_track_width = -1;
    bool m_cell_tooltips = false; // the list's cells carry names in their tooltips
};
