/*
 * Adds the editing helpers to a main window whose classic controls already exist. create_controls
 * builds the buttons, actions and track search once; reload_names fills m_names, from which the
 * labels, tooltips and column width are then worked out, so it has to run again whenever the
 * stored names may differ. Labels are put on copies of the editor's lists, so the editor itself
 * goes on working with plain entries. edit_names closes the circle: it writes the names, reads
 * them back and has the window redrawn.
 */
#include "ui/EditingAids.h"

#include "store/ScheduleDatabase.h"
#include "store/ScheduleWorkspace.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBoxService.h"
#include "ui/NamesDialog.h"
#include "ui/StateButton.h"
#include "ui/TypedTimeEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// Column numbers count from 0, so these are the fifth and seventh columns of the task list; the
// widest width is in pixels.
constexpr int kTrackColumn = 4;
constexpr int kZonesColumn = 6;
constexpr int kWidestTrackColumn = 130;

// The test for empty text is needed because all_of is true for an empty range, and an empty search
// must not pass for a number.
bool is_digit_text(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// MUSIC NAME as a technician types into it: digits choose exactly the track of that number ("1"
// is track 1, "100" track 100, whatever was chosen before), letters the first track whose name
// begins with them. The typing goes on while the keys follow each other within the platform's
// keyboard interval, and starts afresh each time the list gets the focus.
class TrackSearch : public QObject {
public:
    TrackSearch(QComboBox& box, std::function<std::vector<TrackEntry>()> entries)
        : QObject(&box), m_box(box), m_entries(std::move(entries)) {
        box.installEventFilter(this);
        // The open list is a widget of its own and takes the keys while it is shown, so it needs
        // the filter as well as the box.
        box.view()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched == &m_box)
            m_typed.clear();
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift is left out of the mask, so capital letters still reach the search.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // Arrows, Enter, Backspace and the like give no single printable character and stay with
        // the box.
        const QString text = key->text();
        if (text.size() != 1 || !text.front().isPrint())
            return false;
        if (!m_since.isValid() || m_since.elapsed() > QApplication::keyboardInputInterval())
            m_typed.clear();
        // A blank opens the list, unless it falls inside a name being typed.
        if (text == QLatin1String(" ") && (m_typed.isEmpty() || is_digit_text(m_typed)))
            return false;
        // Digits after letters, or letters after digits, begin a new search.
        if (!m_typed.isEmpty() && is_digit_text(m_typed) != is_digit_text(text) && text != QLatin1String(" "))
            m_typed.clear();
        // Reached by keys that take part in the search, so a blank that opens the list does not
        // prolong the typing.
        m_since.restart();
        const std::vector<TrackEntry> entries = m_entries();
        // The key is first tried as a continuation: "1" followed by "0" looks for "10". m_typed
        // grows only when that finds an entry.
        int found = find_track_entry(entries, (m_typed + text).toStdString());
        if (found >= 0) {
            m_typed += text;
        } else if (!m_typed.isEmpty()) {
            // The typed number has no track: the key starts a new number ("25" then "6": track 6).
            found = find_track_entry(entries, text.toStdString());
            // When the key alone finds nothing either, the search is left empty and the next key
            // starts from nothing.
            m_typed = found >= 0 ? text : QString();
        }
        if (found < 0) {
            QApplication::beep();
            // A key without a match is still consumed, or the box's own keyboard search would act
            // on it and choose another entry.
            return true;
        }
        // In the open list the key moves the highlight alone, and the choice is made when the list
        // is accepted; on the closed box it chooses at once. The position found serves as the row,
        // so the entries must come in the order of the box.
        if (watched == m_box.view())
            m_box.view()->setCurrentIndex(m_box.model()->index(found, m_box.modelColumn()));
        else
            m_box.setCurrentIndex(found);
        return true;
    }

private:
    QComboBox& m_box;
    std::function<std::vector<TrackEntry>()> m_entries;
    QString m_typed;
    QElapsedTimer m_since;
};

// The window owns the action. Adding it to the window is what makes the shortcut work there,
// wherever in the window the focus is.
QAction* window_action(QDialog& window, const QString& text, const QKeySequence& shortcut) {
    auto* action = new QAction(text, &window);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    return action;
}

QString with_shortcut(const QString& what, const QAction* action) {
    return what + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) + QStringLiteral(")");
}

} // namespace

// The window, controls, editor, schedule and message service are kept as references and must
// outlive this object. No control is touched yet; that waits for create_controls.
EditingAids::EditingAids(QDialog& window, const MainWindowControls& controls, ScheduleEditor& editor,
                         ScheduleWorkspace& schedule, MessageService& messages, std::function<void()> names_changed)
    : QObject(&window), m_window(window), m_controls(controls), m_editor(editor), m_schedule(schedule),
      m_messages(messages), m_names_changed(std::move(names_changed)) {}

void EditingAids::create_controls() {
    // m_all doubles as the sign that the controls exist, so a second call adds no second set of
    // buttons, actions or key filters.
    if (m_all)
        return;
    const DialogUnits du(m_window.font());
    // Inside AREA, above the zone rows, right-aligned with them.
    const QRect size = du.rect(0, 130, 38, 14);
    const QRect gap = du.rect(0, 0, 4, 1);
    // The last button of the first half of the zones gives the right edge to align with.
    const int right = m_controls.zones[kZonesShown / 2 - 1]->geometry().right();
    m_none = new QPushButton(QStringLiteral("NONE"), &m_window);
    // QRect::right() is x + width - 1, hence the + 1: a right edge of 299 and a width of 60 give x
    // 240, covering 240 to 299.
    m_none->setGeometry(QRect(right - size.width() + 1, size.y(), size.width(), size.height()));
    m_all = new QPushButton(QStringLiteral("ALL"), &m_window);
    m_all->setGeometry(m_none->geometry().translated(-size.width() - gap.width(), 0));
    for (QPushButton* b : {m_all, m_none}) {
        // Push buttons in a dialog are auto-default from the start, and Enter would press one that
        // has the focus.
        b->setAutoDefault(false);
        // A child made after its window is on screen stays hidden until it is shown.
        b->show();
    }
    // In the tab order right after the zones they switch.
    QWidget::setTabOrder(m_controls.zones[kZonesShown - 1], m_all);
    QWidget::setTabOrder(m_all, m_none);

    QAction* open_all =
        window_action(m_window, QStringLiteral("Open every zone"), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    QAction* close_all =
        window_action(m_window, QStringLiteral("Close every zone"), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    m_names_action = window_action(m_window, QStringLiteral("Track and zone names..."), QKeySequence(Qt::Key_F2));
    m_all->setToolTip(with_shortcut(QStringLiteral("Open every zone"), open_all));
    m_none->setToolTip(with_shortcut(QStringLiteral("Close every zone"), close_all));
    // Button and shortcut share one function, so the two ways cannot drift apart.
    const auto all = [this] { m_editor.switch_shown_zones(ZoneTarget::Open); };
    const auto none = [this] { m_editor.switch_shown_zones(ZoneTarget::Close); };
    connect(m_all, &QPushButton::clicked, this, all);
    connect(open_all, &QAction::triggered, this, all);
    connect(m_none, &QPushButton::clicked, this, none);
    connect(close_all, &QAction::triggered, this, none);
    connect(m_names_action, &QAction::triggered, this, &EditingAids::edit_names);
    m_controls.music->setToolTip(
        QStringLiteral("Type a track's number or the start of its name to choose it; ") +
        with_shortcut(QStringLiteral("names are set in Track and zone names"), m_names_action));

    // The search makes the box its parent and is deleted with it, so no pointer is kept. It asks
    // for the entries at each key and thus follows a changed track list or new names.
    new TrackSearch(*m_controls.music, [this] { return track_entries(); });
    m_controls.task_time->setToolTip(
        QStringLiteral("Type the time as 0830, 830, 8:30 or 08:30:00; Up and Down step the part under the cursor"));
}

void EditingAids::reload_names() {
    // Without a connection the names become empty, which also clears those of the schedule shown
    // before.
    m_names = m_schedule.connection().connected() ? names_to_show(m_schedule.connection()) : ScheduleNames{};
    fit_track_column();
    for (int n = 1; n <= kZonesShown; ++n)
        m_controls.zones[static_cast<std::size_t>(n - 1)]->setToolTip(QString::fromStdString(zone_title(n, m_names)));
}

void EditingAids::fit_track_column() {
    QTableWidget* table = m_controls.task_list;
    if (table->columnCount() <= kTrackColumn)
        return;
    // The width is taken once, before the first widening; -1 means not yet taken. Reading it later
    // would make a widened column the new minimum.
    if (m_classic_track_width < 0)
        m_classic_track_width = table->columnWidth(kTrackColumn);
    // Wide enough for "255 " and the longest name, within reason; the classic width without names.
    const QFontMetrics metrics(table->font());
    int widest = 0;
    for (const auto& [number, name] : m_names.tracks)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString("255 " + name)));
    const int wanted = widest == 0 ? m_classic_track_width : widest + 2 * metrics.averageCharWidth();
    // With a classic width of 50 and an average character of 6, a widest text of 100 gives 112,
    // while 140 gives 152 and is cut to 130. The classic width must not exceed the upper limit, as
    // std::clamp requires.
    table->setColumnWidth(kTrackColumn, std::clamp(wanted, m_classic_track_width, kWidestTrackColumn));
}

// Gives one element for each entry of the editor's list, in its order, because TrackSearch uses
// positions as rows. An entry without a track number is kept with an empty name.
std::vector<TrackEntry> EditingAids::track_entries() const {
    std::vector<TrackEntry> entries;
    for (const std::string& entry : m_editor.state().track_list.entries) {
        const auto number = track_number(m_editor.catalogue(), entry);
        entries.push_back({entry, number, number ? m_names.name(NamedKind::Track, *number) : std::string()});
    }
    return entries;
}

ChoiceList EditingAids::labelled_tracks(const ChoiceList& tracks) {
    if (m_names.tracks.empty())
        return tracks;
    ChoiceList shown = tracks;
    const QFontMetrics metrics(m_controls.music->view()->font());
    int widest = 0;
    for (std::string& entry : shown.entries) {
        const auto number = track_number(m_editor.catalogue(), entry);
        // Entries without a number or a name keep their text and do not count towards the width.
        if (!number || !m_names.tracks.count(*number))
            continue;
        entry = track_label(entry, number, m_names);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(entry)));
    }
    // The closed list keeps its classic width; open, it shows the longest name whole.
    QAbstractItemView* view = m_controls.music->view();
    view->setMinimumWidth(widest + 4 * metrics.averageCharWidth() + view->verticalScrollBar()->sizeHint().width());
    return shown;
}

std::vector<ListedRow> EditingAids::listed_rows(const TaskList& list) const {
    std::vector<ListedRow> rows;
    rows.reserve(list.rows.size());
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        ListedRow row;
        // The row is copied first and then overwritten in the columns shown differently; a
        // ListedRow must have at least as many cells as the editor's row.
        std::copy(list.rows[i].begin(), list.rows[i].end(), row.begin());
        row[kTrackColumn] = track_cell_label(row[kTrackColumn], m_names);
        // The zones may be fewer than the rows; a row beyond them gets no zone text.
        if (i < list.zones.size())
            row[kZonesColumn] = zone_ranges_text(list.zones[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

void EditingAids::show_name_tooltips(const TaskList& list) {
    QTableWidget* table = m_controls.task_list;
    // Without names a cell's tooltip would only repeat it: an edit on a full day sets none.
    const bool named = !m_names.tracks.empty() || !m_names.zones.empty();
    // m_cell_tooltips remembers whether the last pass set names. After the names are gone, one
    // more pass writes empty tips over the old ones, and the passes after that return here.
    if ((!named && !m_cell_tooltips) || table->columnCount() <= kZonesColumn)
        return;
    m_cell_tooltips = named;
    const auto show = [table](int row, int column, const std::string& text) {
        const QString tip = QString::fromStdString(text);
        if (QTableWidgetItem* cell = table->item(row, column); cell && cell->toolTip() != tip)
            cell->setToolTip(tip);
    };
    // The table may hold fewer rows than the list, so both counts limit the loop.
    for (std::size_t r = 0; r < list.rows.size() && r < static_cast<std::size_t>(table->rowCount()); ++r) {
        const int row = static_cast<int>(r);
        show(row, kTrackColumn, named ? track_cell_label(list.rows[r][kTrackColumn], m_names) : std::string());
        if (r < list.zones.size())
            show(row, kZonesColumn, named ? named_zones_text(list.zones[r], m_names) : std::string());
    }
}

bool EditingAids::commit_typed_times() {
    bool taken = true;
    // The loop goes on after a refusal, so the other pickers still take their typing. The focus
    // goes to the first refused one: if power-on and task time both fail, power-on gets it.
    for (QTimeEdit* picker : {m_controls.power_on, m_controls.power_off, m_controls.task_time})
        if (auto* typed = qobject_cast<TypedTimeEdit*>(picker); typed && !typed->commit_typing()) {
            if (taken)
                typed->setFocus();
            taken = false;
        }
    return taken;
}

void EditingAids::edit_names() {
    NamesDialog dialog(m_names, kZonesShown, m_messages, &m_window);
    // Declared after the dialog, so that it ends before the dialog is destroyed; until then
    // messages belong to the dialog.
    const MessageOwnerScope owner(m_messages, &dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        ScheduleDatabase& db = m_schedule.connection();
        // Tracks and zones are written before the single commit, so a failure in the zones does
        // not leave the tracks committed alone.
        Transaction tx(db);
        write_names(db, NamedKind::Track, dialog.changes(NamedKind::Track), kZonesShown);
        write_names(db, NamedKind::Zone, dialog.changes(NamedKind::Zone), kZonesShown);
        tx.commit();
    } catch (const std::exception& error) {
        m_messages.show_message(std::string("The names could not be saved: ") + error.what(), "Names",
                                MessageService::Icon::Warning);
    }
    // Also runs after a failed save, so the window shows what the schedule holds and not what was
    // typed.
    reload_names();
    if (m_names_changed)
        m_names_changed();
}
