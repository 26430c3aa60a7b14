#include "ui/VESTOMARKDlg.h"

#include "ui/AboutDlg.h"
#include "ui/AppIcon.h"
#include "ui/ControlIds.h"
#include "ui/CopyMissionDialog.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBoxService.h"
#include "settings/SettingsFiles.h"
#include "ui/StateButton.h"
#include "ui/ZoneButtonFactory.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimeEdit>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <set>
#include <vector>

namespace {

// Suspends the redrawing of some controls while they change several times in a row.
class RedrawPause {
public:
    explicit RedrawPause(std::initializer_list<QWidget*> widgets) : m_widgets(widgets) {
        for (QWidget* w : m_widgets)
            w->setUpdatesEnabled(false);
    }
    ~RedrawPause() {
        for (QWidget* w : m_widgets)
            w->setUpdatesEnabled(true);
    }
    RedrawPause(const RedrawPause&) = delete;
    RedrawPause& operator=(const RedrawPause&) = delete;

private:
    std::vector<QWidget*> m_widgets;
};

struct TaskListColumn {
    const char* heading;
    int width;
};
constexpr TaskListColumn kTaskListColumns[] = {{"ID", 30},   {"TIME", 70},  {"MEDIA", 50},
                                               {"MODE", 80}, {"TRACK", 39}, {"REMARK", 100}};

const char* const kWeekdayCaptions[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

} // namespace

CVESTOMARKDlg::CVESTOMARKDlg(MainWindowServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_db(m_services.settings.database_password()),
      m_editor(m_db, m_services.messages),
      m_main_link(std::make_unique<MainLinkSupervisor>(m_services.settings, m_services.messages, m_services.pacer)) {
    m_main_link->set_upload_enabled_handler([this](bool enabled) {
        if (QWidget* upload = control(ctl::kUpload))
            upload->setEnabled(enabled);
    });
    m_upload_dialog = std::make_unique<CUpLoadDialog>(
        UploadDialogServices{m_services.messages, m_services.exit, m_services.pacer, m_services.settings,
                             m_services.program_directory},
        this);
    // One refresh of the controls after every editor operation, however the operation came about.
    m_editor.set_change_callback([this] { mirror_editor(); });
    setWindowTitle(QStringLiteral("VESTOMARK"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
}

CVESTOMARKDlg::~CVESTOMARKDlg() {
    // The reader ends before anything it reports to goes away.
    m_main_link->set_upload_enabled_handler({});
    m_main_link->shutdown();
    // The controls outlive the editor by a moment (Qt deletes them with the base class) and may
    // still signal while they go: nothing may reach the editor from them any more.
    m_editor.set_change_callback({});
    for (const auto& [id, widget] : m_controls)
        disconnect(widget, nullptr, this, nullptr);
    if (auto* list = control_as<QTableWidget>(ctl::kTaskList))
        list->viewport()->removeEventFilter(this);
}

QWidget* CVESTOMARKDlg::control(int id) const {
    return find_control(m_controls, id);
}

void CVESTOMARKDlg::add_control(int id, QWidget* widget) {
    register_control(m_controls, id, widget);
}

void CVESTOMARKDlg::note_step(std::string_view step) const {
    if (m_services.step_observer)
        m_services.step_observer(step);
}

int CVESTOMARKDlg::exec() {
    if (!m_initialised)
        OnInitDialog();
    return QDialog::exec();
}

bool CVESTOMARKDlg::OnInitDialog() {
    m_initialised = true;
    create_controls();
    add_about_command();
    set_window_icon();
    place_window();
    read_window_title();
    connect_database();
    set_picker_formats();
    init_task_list_columns();
    load_zone_values();
    select_monday();
    load_lookup_choices();
    init_editor();
    set_frame_pieces();
    load_task_list();
    restart_main_link();
    pause_for_main_link();
    fill_port_list();
    check_database_settings();
    select_first_row();
    return true;
}

// ---- start-up steps ----

void CVESTOMARKDlg::create_controls() {
    note_step("create_controls");
    if (!m_controls.empty())
        return;
    // The window's font: Times New Roman 7 pt (Liberation Serif where that is not installed).
    setFont(dialog_font({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")}, 7, logicalDpiY()));
    const DialogUnits du(font());
    const int line = QFontMetrics(font()).height();

    auto push = [&](int id, const char* text, QRect r) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(r);
        add_control(id, b);
        return b;
    };
    auto label = [&](const char* text, QRect r) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(r);
        return l;
    };
    // A drop-down list's layout height is the height of its open list; closed, it shows one line
    // in a frame, as tall as a time picker beside it.
    auto drop_down = [&](int id, QRect r) {
        auto* c = new QComboBox(this);
        const int closed = line + 9;
        c->setGeometry(r.x(), r.y(), r.width(), closed);
        c->setMaxVisibleItems(std::max(1, (r.height() - closed) / std::max(1, line)));
        add_control(id, c);
        return c;
    };
    auto picker = [&](int id, QRect r) {
        auto* t = new QTimeEdit(QTime(0, 0, 0), this);
        t->setGeometry(r);
        add_control(id, t);
        return t;
    };

    push(ctl::kUpload, "&UPLOAD", du.rect(38, 12, 49, 19));
    push(ctl::kOpen, "&OPEN", du.rect(102, 12, 49, 19));
    push(ctl::kSave, "&SAVE", du.rect(166, 12, 49, 19));
    push(ctl::kCopy, "&COPY", du.rect(230, 12, 49, 19));
    for (int k = 0; k < 7; ++k) {
        auto* day = push(ctl::kMonday + k, kWeekdayCaptions[k], du.rect(294 + 64 * k, 12, 49, 19));
        day->setCheckable(true);
        day->setAutoExclusive(true);
        day->setAutoDefault(false);
    }
    label("SERIAS PORT:", du.rect(35, 41, 56, 9));
    drop_down(ctl::kPortList, du.rect(112, 39, 45, 59));
    label("POWER-ON TIME:", du.rect(35, 62, 66, 12));
    picker(ctl::kPowerOn, du.rect(112, 59, 45, 15));
    label("POWER-OFF TIME:", du.rect(35, 84, 70, 11));
    picker(ctl::kPowerOff, du.rect(113, 81, 45, 15));
    label("TIME", du.rect(176, 62, 20, 10));
    picker(ctl::kTaskTime, du.rect(210, 59, 94, 12));
    label("MEDIA", du.rect(172, 84, 35, 12));
    drop_down(ctl::kMedia, du.rect(210, 81, 94, 67));
    label("MODE", du.rect(310, 62, 29, 11));
    drop_down(ctl::kMode, du.rect(381, 59, 68, 72));
    label("MUSIC NAME", du.rect(310, 84, 56, 11));
    drop_down(ctl::kMusic, du.rect(381, 81, 68, 70));
    label("REMARK:", du.rect(459, 62, 34, 16));
    auto* remark = new QPlainTextEdit(this);
    remark->setGeometry(du.rect(497, 59, 237, 39));
    remark->setTabChangesFocus(true); // Enter starts a new line; Tab still leaves the field
    add_control(ctl::kRemark, remark);

    (new QGroupBox(QStringLiteral("TASK LIST"), this))->setGeometry(du.rect(38, 108, 276, 200));
    auto* list = new QTableWidget(this);
    list->setGeometry(du.rect(44, 123, 261, 178));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The selection stays as visible while another control has the focus.
    QPalette pal = list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    list->setPalette(pal);
    add_control(ctl::kTaskList, list);

    (new QGroupBox(QStringLiteral("AREA"), this))->setGeometry(du.rect(323, 108, 412, 170));
    auto zone = [&](int n, int x, int y, bool hidden) {
        const int id = ctl::kFirstZone + n - 1;
        QAbstractButton* b = create_zone_button(this, id, QString::number(n));
        b->setGeometry(du.rect(x, y, 40, 19));
        if (hidden)
            b->hide();
        add_control(id, b);
    };
    for (int k = 0; k < 10; ++k)
        zone(1 + k, 329 + 40 * k, 156, false);
    for (int k = 0; k < 10; ++k)
        zone(11 + k, 329 + 40 * k, 190, false);
    zone(21, 369, 227, true);
    zone(22, 329, 227, true);
    zone(23, 409, 227, true);
    zone(24, 449, 227, true);

    push(ctl::kAdd, "&ADD", du.rect(339, 285, 50, 23));
    push(ctl::kDelete, "&DELETE", du.rect(431, 285, 50, 23));
    push(ctl::kModify, "&MODIFY", du.rect(513, 285, 50, 23));
    push(ctl::kDisconnect, "DISCONNECT", du.rect(669, 285, 50, 23));

    auto* ok = push(ctl::kOk, "OK", du.rect(403, 335, 50, 6));
    ok->setDefault(true);
    ok->hide();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = push(ctl::kCancel, "Cancel", du.rect(571, 327, 50, 14));
    cancel->hide();
    connect(cancel, &QPushButton::clicked, this, &CVESTOMARKDlg::reject);
    push(ctl::kUnused1003, "Button1", du.rect(341, 335, 51, 6))->hide();
    auto* sorted = drop_down(ctl::kUnusedList1045, du.rect(253, 329, 61, 60));
    sorted->hide();
    label("Static", du.rect(220, 331, 30, 8))->hide();
    auto* directory = new QLineEdit(this);
    directory->setGeometry(du.rect(483, 329, 78, 12));
    directory->hide();
    add_control(ctl::kProgramDirectory, directory);

    connect(control_as<QPushButton>(ctl::kUpload), &QPushButton::clicked, this, &CVESTOMARKDlg::on_upload);
    connect(control_as<QPushButton>(ctl::kCopy), &QPushButton::clicked, this, &CVESTOMARKDlg::on_copy);
    connect(control_as<QPushButton>(ctl::kOpen), &QPushButton::clicked, this, &CVESTOMARKDlg::on_open);
    connect(control_as<QPushButton>(ctl::kSave), &QPushButton::clicked, this, &CVESTOMARKDlg::on_save);
    connect_editor_controls();
    connect_link_controls();
}

// X11 gives a program no system menu to extend: the about command sits in the window's context
// menu and on F1 instead.
void CVESTOMARKDlg::add_about_command() {
    note_step("add_about_command");
    if (m_about_action)
        return;
    m_about_action = new QAction(QStringLiteral("关于 VESTOMARK(&A)..."), this);
    m_about_action->setShortcut(QKeySequence(Qt::Key_F1));
    m_about_action->setShortcutContext(Qt::WindowShortcut);
    connect(m_about_action, &QAction::triggered, this, &CVESTOMARKDlg::show_about);
    addAction(m_about_action);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CVESTOMARKDlg::set_window_icon() {
    note_step("set_window_icon");
    setWindowIcon(application_icon());
}

QRect CVESTOMARKDlg::window_geometry_for(const QSize& display) {
    return QRect(0, 0, display.width() - 50, display.height() - 200);
}

void CVESTOMARKDlg::place_window() {
    note_step("place_window");
    const QRect g = window_geometry_for(screen()->availableGeometry().size());
    setFixedSize(g.size());
    move(g.topLeft());
}

void CVESTOMARKDlg::read_window_title() {
    note_step("read_window_title");
    setWindowTitle(QString::fromLocal8Bit(::read_window_title(m_services.messages, m_services.exit)));
}

void CVESTOMARKDlg::connect_database() {
    note_step("connect_database");
    set_program_directory_field();
    m_database_path = database_path_for(program_directory_field());
    write_database_settings(program_directory_field(), m_database_path, m_services.messages, m_services.exit);
    try {
        m_db.connect(m_database_path);
    } catch (const DatabaseError&) {
        // Nothing to say yet: the loads that follow report their own failures.
    }
}

void CVESTOMARKDlg::set_picker_formats() {
    note_step("set_picker_formats");
    control_as<QTimeEdit>(ctl::kPowerOn)->setDisplayFormat(QStringLiteral("HH:mm"));
    control_as<QTimeEdit>(ctl::kPowerOff)->setDisplayFormat(QStringLiteral("HH:mm"));
    control_as<QTimeEdit>(ctl::kTaskTime)->setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

void CVESTOMARKDlg::init_task_list_columns() {
    note_step("init_task_list_columns");
    auto* list = control_as<QTableWidget>(ctl::kTaskList);
    // Report view: one row per task, no row headers.
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(QFontMetrics(list->font()).height() + 4);
    list->setWordWrap(false);
    // Grid lines, header drag-and-drop, full-row select, one-click activate.
    list->setShowGrid(true);
    list->horizontalHeader()->setSectionsMovable(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (!list->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, list))
        connect(list, &QAbstractItemView::clicked, list, &QAbstractItemView::activated, Qt::UniqueConnection);
    if (list->columnCount() != 0)
        return;
    list->setColumnCount(static_cast<int>(std::size(kTaskListColumns)));
    auto* header = list->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (int c = 0; c < list->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(QString::fromUtf8(kTaskListColumns[c].heading));
        // Under a style sheet the header draws in the application font unless told otherwise.
        item->setFont(list->font());
        list->setHorizontalHeaderItem(c, item);
        list->setColumnWidth(c, kTaskListColumns[c].width);
    }
}

void CVESTOMARKDlg::load_zone_values() {
    note_step("load_zone_values");
    m_editor.load_zone_values();
}

void CVESTOMARKDlg::select_monday() {
    note_step("select_monday");
    m_editor.select_monday();
}

void CVESTOMARKDlg::load_lookup_choices() {
    note_step("load_lookup_choices");
    m_editor.load_lookup_choices();
}

void CVESTOMARKDlg::init_editor() {
    note_step("init_editor");
    m_editor.init_editor();
}

void CVESTOMARKDlg::set_frame_pieces() {
    note_step("set_frame_pieces");
}

void CVESTOMARKDlg::load_task_list() {
    note_step("load_task_list");
    m_editor.load_task_list();
}

void CVESTOMARKDlg::restart_main_link() {
    note_step("restart_main_link");
    m_main_link->start();
}

void CVESTOMARKDlg::pause_for_main_link() {
    note_step("pause_for_main_link");
    // Gives the reader thread time to open the port before the port list is filled.
    m_services.pacer.pause_ms(500);
}

void CVESTOMARKDlg::fill_port_list() {
    note_step("fill_port_list");
    auto* ports = control_as<QComboBox>(ctl::kPortList);
    {
        const QSignalBlocker block(ports);
        ports->clear();
        for (const auto& name : MainLinkSupervisor::port_names())
            ports->addItem(QString::fromStdString(name));
        // UPLOAD waits for the controller's first ready reply (the supervisor reports it disabled).
        m_main_link->fill_port_list();
        ports->setCurrentIndex(m_main_link->current_index());
    }
    control(ctl::kUpload)->setEnabled(m_main_link->upload_enabled());
}

void CVESTOMARKDlg::connect_link_controls() {
    // activated: the operator's choice only, so putting back the confirmed port asks nothing.
    connect(control_as<QComboBox>(ctl::kPortList), &QComboBox::activated, this,
            [this](int index) { on_port_selected(index); });
    connect(control_as<QPushButton>(ctl::kDisconnect), &QPushButton::clicked, this,
            [this] { m_main_link->disconnect(); });
}

void CVESTOMARKDlg::on_port_selected(int index) {
    auto* ports = control_as<QComboBox>(ctl::kPortList);
    const int shown = m_main_link->on_port_selected(index);
    if (shown != ports->currentIndex()) {
        const QSignalBlocker block(ports);
        ports->setCurrentIndex(shown);
    }
}

void CVESTOMARKDlg::check_database_settings() {
    note_step("check_database_settings");
    ::check_database_settings(m_services.messages, m_services.exit);
}

void CVESTOMARKDlg::select_first_row() {
    note_step("select_first_row");
    control(ctl::kTaskList)->setFocus();
    m_editor.select_first_row();
}

// ---- the schedule editor in the window ----

namespace {

QTime to_qtime(const TimeValue& t) {
    return QTime(t.hour, t.minute, t.second);
}

TimeValue to_time_value(const QTime& t) {
    return TimeValue{t.hour(), t.minute(), t.second()};
}

QString to_qstring(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Characters (Unicode code points) of a text: a surrogate pair is one.
qsizetype character_count(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return n;
}

// A maximum length for a multi-line edit, kept as a one-line edit keeps its own: what an edit puts
// beyond it is dropped from the end of what was just typed or pasted (the text before the cursor).
void hold_to_length(QPlainTextEdit* edit, qsizetype limit) {
    const QString text = edit->toPlainText();
    qsizetype excess = character_count(text) - limit;
    if (excess <= 0)
        return;
    QTextCursor cursor = edit->textCursor();
    const int end = cursor.position();
    int start = end;
    for (; excess > 0 && start > 0; --excess) {
        --start;
        if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
            --start;
    }
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    const QSignalBlocker blocker(edit);
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

void mirror_time(QTimeEdit* picker, const TimeValue& t) {
    const QTime time = to_qtime(t);
    if (picker->time() != time)
        picker->setTime(time);
}

void mirror_choice(QComboBox* box, const ChoiceList& list, std::vector<std::string>& shown) {
    if (shown != list.entries || box->count() != static_cast<int>(list.entries.size())) {
        box->clear();
        for (const auto& entry : list.entries)
            box->addItem(to_qstring(entry));
        shown = list.entries;
    }
    if (box->currentIndex() != list.selected)
        box->setCurrentIndex(list.selected);
    box->setEnabled(list.enabled);
}

} // namespace

void CVESTOMARKDlg::connect_editor_controls() {
    connect(control_as<QTimeEdit>(ctl::kTaskTime), &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { m_editor.set_task_time(to_time_value(t)); });
    connect(control_as<QTimeEdit>(ctl::kPowerOn), &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { m_editor.set_power_on_time(to_time_value(t)); });
    connect(control_as<QTimeEdit>(ctl::kPowerOff), &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { m_editor.set_power_off_time(to_time_value(t)); });
    auto* remark = control_as<QPlainTextEdit>(ctl::kRemark);
    connect(remark, &QPlainTextEdit::textChanged, this, [this, remark] {
        // A remark stored longer by another program is shown whole; it only cannot grow.
        const qsizetype shown = character_count(to_qstring(m_editor.state().remark));
        hold_to_length(remark, std::max<qsizetype>(kMaxRemarkLength, shown));
        m_editor.set_remark(remark->toPlainText().toStdString());
    });

    // Only the operator's selections reach the editor: the window's own changes happen with the
    // lists' signals blocked.
    const std::pair<int, void (ScheduleEditor::*)(int)> choices[] = {{ctl::kMedia, &ScheduleEditor::choose_media},
                                                                     {ctl::kMode, &ScheduleEditor::choose_mode},
                                                                     {ctl::kMusic, &ScheduleEditor::choose_track}};
    for (const auto& [id, choose] : choices)
        connect(control_as<QComboBox>(id), &QComboBox::currentIndexChanged, this, [this, choose](int index) {
            if (!m_mirroring)
                (m_editor.*choose)(index);
        });

    for (int k = 0; k < 7; ++k)
        connect(control_as<QPushButton>(ctl::kMonday + k), &QPushButton::clicked, this,
                [this, k] { m_editor.select_day(static_cast<std::uint8_t>(k + 1)); });
    // The click notification, by mouse or by the space bar alike; the drawn state follows the zone.
    for (int n = 1; n <= kZoneCount; ++n)
        connect(control_as<QAbstractButton>(ctl::kFirstZone + n - 1), &QAbstractButton::clicked, this,
                [this, n] { m_editor.toggle_zone(n); });

    connect(control_as<QPushButton>(ctl::kAdd), &QPushButton::clicked, this, [this] { m_editor.add_task(); });
    connect(control_as<QPushButton>(ctl::kModify), &QPushButton::clicked, this, [this] { m_editor.modify_task(); });
    connect(control_as<QPushButton>(ctl::kDelete), &QPushButton::clicked, this, [this] { m_editor.delete_tasks(); });

    auto* list = control_as<QTableWidget>(ctl::kTaskList);
    connect(list, &QTableWidget::itemSelectionChanged, this, &CVESTOMARKDlg::push_list_selection);
    connect(list, &QTableWidget::currentCellChanged, this, &CVESTOMARKDlg::push_list_selection);
    connect(list, &QTableWidget::itemClicked, this, [this] {
        if (!m_mirroring)
            m_editor.on_list_click();
    });
    // A click beside the rows is a click on the list too; it shows the marked row, if any.
    list->viewport()->installEventFilter(this);
}

bool CVESTOMARKDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* list = control_as<QTableWidget>(ctl::kTaskList);
    if (list && watched == list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !list->indexAt(mouse->position().toPoint()).isValid()) {
            push_list_selection();
            m_editor.on_list_click();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CVESTOMARKDlg::push_list_selection() {
    if (m_mirroring)
        return;
    auto* list = control_as<QTableWidget>(ctl::kTaskList);
    std::set<int> selected;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        selected.insert(index.row());
    m_editor.set_list_selection(list->currentRow(), std::move(selected));
}

void CVESTOMARKDlg::mirror_editor() {
    if (m_controls.empty())
        return;
    const EditorState& s = m_editor.state();
    m_mirroring = true;
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(m_controls.size());
    for (const auto& [id, widget] : m_controls)
        blockers.emplace_back(widget);

    mirror_time(control_as<QTimeEdit>(ctl::kPowerOn), s.power_on_time);
    mirror_time(control_as<QTimeEdit>(ctl::kPowerOff), s.power_off_time);
    mirror_time(control_as<QTimeEdit>(ctl::kTaskTime), s.task_time);
    auto* remark = control_as<QPlainTextEdit>(ctl::kRemark);
    if (const QString text = to_qstring(s.remark); remark->toPlainText() != text)
        remark->setPlainText(text);

    mirror_choice(control_as<QComboBox>(ctl::kMedia), s.media_list, m_shown_choices[ctl::kMedia]);
    mirror_choice(control_as<QComboBox>(ctl::kMode), s.mode_list, m_shown_choices[ctl::kMode]);
    mirror_choice(control_as<QComboBox>(ctl::kMusic), s.track_list, m_shown_choices[ctl::kMusic]);

    for (int n = 1; n <= kZoneCount; ++n)
        if (auto* button = qobject_cast<CStateButton*>(control(ctl::kFirstZone + n - 1)))
            button->set_state(s.zone_drawn_open[static_cast<std::size_t>(n - 1)] ? CStateButton::kOpen
                                                                                 : CStateButton::kClosed);

    for (int k = 0; k < 7; ++k) {
        auto* day = control_as<QPushButton>(ctl::kMonday + k);
        const bool checked = s.checked_day == k + 1;
        if (day->isChecked() != checked) {
            // An exclusive button can only be released by pressing another; none may be pressed yet.
            day->setAutoExclusive(false);
            day->setChecked(checked);
            day->setAutoExclusive(true);
        }
    }

    mirror_task_list();
    m_mirroring = false;
}

void CVESTOMARKDlg::mirror_task_list() {
    auto* list = control_as<QTableWidget>(ctl::kTaskList);
    const TaskList& tasks = m_editor.state().task_list;
    if (!m_shown_rows || *m_shown_rows != tasks.rows) {
        RedrawPause pause{list};
        list->clearContents();
        list->setRowCount(static_cast<int>(tasks.rows.size()));
        for (int r = 0; r < list->rowCount(); ++r)
            for (int c = 0; c < list->columnCount() && c < static_cast<int>(TaskRow().size()); ++c)
                list->setItem(r, c, new QTableWidgetItem(to_qstring(tasks.rows[r][c])));
        m_shown_rows = tasks.rows;
    }
    QItemSelectionModel* selection = list->selectionModel();
    const QAbstractItemModel* model = list->model();
    QItemSelection rows;
    for (int r : tasks.selected)
        rows.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
    selection->setCurrentIndex(tasks.mark >= 0 ? model->index(tasks.mark, 0) : QModelIndex(),
                               QItemSelectionModel::NoUpdate);
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
}

// ---- OPEN and SAVE ----

std::string CVESTOMARKDlg::program_directory_field() const {
    return QFile::encodeName(control_as<QLineEdit>(ctl::kProgramDirectory)->text()).toStdString();
}

void CVESTOMARKDlg::set_program_directory_field() {
    control_as<QLineEdit>(ctl::kProgramDirectory)
        ->setText(QFile::decodeName(QByteArray::fromStdString(m_services.program_directory)));
}

void CVESTOMARKDlg::on_open() {
    note_step("on_open");
    set_program_directory_field();
    const std::string chosen = m_services.files.choose_database_file(FileChooser::Mode::Open);
    if (chosen.empty())
        return;
    const std::string target = database_path_for(program_directory_field());
    m_database_path = target;
    if (replace_database(m_db, chosen, target, m_services.settings.database_password(), m_services.messages,
                         m_services.exit) == OpenOutcome::NotADatabase)
        return;
    try {
        m_db.connect(target);
        reload_from_database();
    } catch (const DatabaseError&) {
        m_services.messages.show_message("Database Initialization Error!");
        show();
    }
}

void CVESTOMARKDlg::reload_from_database() {
    note_step("reload_from_database");
    // The task list's columns stay as they are.
    set_picker_formats();
    load_zone_values();
    select_monday();
    load_lookup_choices();
    init_editor();
    set_frame_pieces();
    load_task_list();
    {
        RedrawPause pause{control(ctl::kMode), control(ctl::kMusic)};
        select_first_row();
        on_media_changed();
    }
    select_first_row();
}

void CVESTOMARKDlg::on_media_changed() {
    note_step("on_media_changed");
    m_editor.on_media_changed();
}

void CVESTOMARKDlg::on_save() {
    note_step("on_save");
    const std::string chosen = m_services.files.choose_database_file(FileChooser::Mode::Save);
    if (chosen.empty())
        return;
    save_database_copy(m_db, chosen, m_database_path, m_services.messages);
}

// ---- UPLOAD, COPY, quit ----

void CVESTOMARKDlg::on_upload() {
    note_step("on_upload");
    stop_main_link();
    disable_upload();
    prime_miss_counter();
    close_main_link_port();
    run_upload_dialog();
    restart_main_link();
}

void CVESTOMARKDlg::on_copy() {
    note_step("on_copy");
    run_copy_dialog();
    load_task_list();
}

void CVESTOMARKDlg::stop_main_link() {
    note_step("stop_main_link");
    m_main_link->link().request_stop();
}

void CVESTOMARKDlg::prime_miss_counter() {
    note_step("prime_miss_counter");
    m_main_link->set_miss_counter(MainLinkSupervisor::kMissCounterAfterUpload);
}

void CVESTOMARKDlg::close_main_link_port() {
    note_step("close_main_link_port");
    // Waits for the reader to end, running a hand-off it is blocked in.
    m_main_link->link().close_port();
}

void CVESTOMARKDlg::send_disconnect_on_main_link() {
    note_step("send_disconnect_on_main_link");
    m_main_link->disconnect();
}

void CVESTOMARKDlg::disable_upload() {
    note_step("disable_upload");
    m_main_link->disable_upload();
    control(ctl::kUpload)->setEnabled(false);
}

void CVESTOMARKDlg::run_upload_dialog() {
    note_step("run_upload_dialog");
    const MessageOwnerScope owner(m_services.messages, m_upload_dialog.get());
    m_upload_dialog->run(m_main_link->current_port_name());
}

void CVESTOMARKDlg::run_copy_dialog() {
    note_step("run_copy_dialog");
    CCopyMissionDialog dialog(
        CopyDialogServices{m_services.messages, m_services.exit, m_services.settings, m_services.program_directory},
        this);
    const MessageOwnerScope owner(m_services.messages, &dialog);
    dialog.exec();
}

void CVESTOMARKDlg::reject() {
    note_step("quit");
    stop_main_link();
    if (m_services.messages.ask("Are you sure you want to quit the software?", kConfirmCaption,
                                MessageService::Icon::Question)) {
        send_disconnect_on_main_link();
        QDialog::reject();
        return;
    }
    close_main_link_port();
    disable_upload();
    restart_main_link();
}

void CVESTOMARKDlg::done(int result) {
    note_step("done");
    stop_main_link();
    close_main_link_port();
    QDialog::done(result);
}

void CVESTOMARKDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        // The default command: the window ends at once, without the quit question.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVESTOMARKDlg::show_about() {
    CAboutDlg about(this);
    about.setWindowIcon(windowIcon());
    about.exec();
}
