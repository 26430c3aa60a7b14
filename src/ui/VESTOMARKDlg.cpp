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

namespace {

struct TaskListColumn {
    const char* heading;
    int width;
};
constexpr TaskListColumn kTaskListColumns[] = {{"ID", 30},    {"TIME", 70},    {"MEDIA", 50}, {"MODE", 80},
                                               {"TRACK", 39}, {"REMARK", 100}, {"ZONES", 60}};

} // namespace

CVESTOMARKDlg::CVESTOMARKDlg(ScheduleWorkspace& schedule, MainWindowServices services, QWidget* parent)
    : StartUpDialog(services.messages, parent), m_schedule(schedule), m_services(std::move(services)),
      m_editor(m_schedule.connection(), m_editor_messages),
      m_main_link(std::make_unique<MainLinkSupervisor>(m_services.settings, m_services.messages, m_services.pacer,
                                                       m_services.port_discovery)) {
    m_main_link->set_upload_enabled_handler([this](bool enabled) {
        if (m_controls.created())
            m_controls.upload->setEnabled(enabled);
        if (m_link_view)
            m_link_view->show_status();
    });
    m_upload_dialog =
        std::make_unique<CUpLoadDialog>(m_schedule,
                                        UploadDialogServices{m_services.messages, m_services.pacer, m_upload_flags,
                                                             m_services.settings, m_services.program_directory},
                                        this);
    // Another programme is another week: its marks are its own, whatever the edit history says.
    m_programmes = new ProgrammeCommands(*this, m_schedule, m_services.messages, m_services.files, [this] {
        reload_from_database();
        m_editing->show_day_marks();
        m_editor.set_status("Editing " + m_programmes->edited().name());
    });
    m_upload_dialog->set_due(&m_due);
    // One refresh of the controls after every editor operation, however the operation came about.
    m_editor.set_change_callback([this] {
        mirror_editor();
        if (m_week)
            m_week->refresh_soon();
    });
    setWindowTitle(QStringLiteral("VESTOMARK"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
}

CVESTOMARKDlg::~CVESTOMARKDlg() {
    // The WEEK window reads through the editor's connection: it goes first.
    delete m_week;
    m_week = nullptr;
    // The reader ends before anything it reports to goes away.
    m_main_link->set_upload_enabled_handler({});
    delete m_link_view;
    m_link_view = nullptr;
    m_main_link->shutdown();
    // The controls outlive the editor by a moment (Qt deletes them with the base class) and may
    // still signal while they go: nothing may reach the editor from them any more.
    m_editor.set_change_callback({});
    for (const auto& [id, widget] : m_ids)
        disconnect(widget, nullptr, this, nullptr);
    if (m_controls.created())
        m_controls.task_list->viewport()->removeEventFilter(this);
}

void CVESTOMARKDlg::note_step(std::string_view step) const {
    if (m_services.step_observer)
        m_services.step_observer(step);
}

void CVESTOMARKDlg::note_steps(std::initializer_list<std::string_view> steps) const {
    for (std::string_view step : steps)
        note_step(step);
}

int CVESTOMARKDlg::exec() {
    if (!m_initialised)
        OnInitDialog();
    if (!exit_code())
        QDialog::exec();
    return exit_code().value_or(0);
}

void CVESTOMARKDlg::end_window(int exit_code) {
    m_main_link->shutdown();
    StartUpDialog::end_window(exit_code);
}

bool CVESTOMARKDlg::OnInitDialog() {
    m_initialised = true;
    return start_up([this] { run_start_up(); });
}

void CVESTOMARKDlg::run_start_up() {
    keep_new_files_private();
    create_controls();
    add_about_command();
    add_week_command();
    m_programmes->add_commands(*m_controls.calendar);
    m_editing->add_to_context_menu();
    note_step("set_window_icon");
    setWindowIcon(application_icon());
    place_window();
    note_step("read_window_title");
    setWindowTitle(QString::fromLocal8Bit(read_window_title()));
    // Without a database start-up goes on, the window empty but usable (OPEN can still bring a
    // schedule in); the one message has named the file and the cause.
    const bool connected = connect_database();
    m_programmes->start(windowTitle());
    set_picker_formats();
    init_task_list_columns();
    {
        const MutableMessages::Mute mute(m_editor_messages, !connected);
        load_from_database();
    }
    note_step("restart_main_link");
    m_main_link->start();
    note_step("pause_for_main_link");
    // Gives the reader thread time to open the port before the port list is filled.
    m_services.pacer.pause_ms(500);
    fill_port_list();
    note_step("check_database_settings");
    check_database_settings();
    note_step("select_first_row");
    m_controls.task_list->setFocus();
    m_editor.select_first_row();
}

// ---- start-up steps ----

void CVESTOMARKDlg::create_controls() {
    note_step("create_controls");
    if (m_controls.created())
        return;
    m_controls = MainWindowControls::create(*this, m_ids);
    m_aids = new EditingAids(*this, m_controls, m_editor, m_schedule, m_services.messages, [this] { mirror_editor(); });
    m_aids->create_controls();
    // The weekday buttons tell, when hovered, whether each day differs from what the device of
    // the chosen port last received; a mark under each says so at a glance.
    const auto read_changes = [this] {
        return record_day_changes(m_schedule.connection(), upload_record_path(m_services.program_directory),
                                  m_services.settings.device_for_port(m_main_link->current_port_name()));
    };
    auto* tooltips = new DayChangeTooltips(as_day_buttons(m_controls.days), read_changes, this);
    // ... and what the calendar makes due on its slot.
    tooltips->set_due_texts([this] { return calendar_due_texts(due_slots_now(), m_due.edited_programme()); });
    m_editing = new EditingCommands(*this, m_controls, m_ids, m_editor, read_changes);
    // A record changed without its index (by hand, by an older version) is read whole once to
    // make the index again: here, off the interface thread, rather than at the first tooltip.
    QThreadPool::globalInstance()->start(
        [record = upload_record_path(m_services.program_directory)] { read_latest_uploads(record); });
    connect_commands();
    connect_editor_controls();
    connect_link_controls();
}

void CVESTOMARKDlg::connect_commands() {
    connect(m_controls.upload, &QPushButton::clicked, this, &CVESTOMARKDlg::on_upload);
    connect(m_controls.copy, &QPushButton::clicked, this, &CVESTOMARKDlg::on_copy);
    connect(m_controls.open, &QPushButton::clicked, this, &CVESTOMARKDlg::on_open);
    connect(m_controls.save, &QPushButton::clicked, this, &CVESTOMARKDlg::on_save);
    connect(m_controls.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_controls.cancel, &QPushButton::clicked, this, &CVESTOMARKDlg::reject);
    connect(m_controls.week, &QPushButton::clicked, this, &CVESTOMARKDlg::on_week);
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
    // First in the menu, whatever the controls added before it.
    insertAction(actions().isEmpty() ? nullptr : actions().first(), m_about_action);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The WEEK button's command in the context menu too, after the about command.
void CVESTOMARKDlg::add_week_command() {
    if (!m_week_action)
        m_week_action = add_week_action(*this, *m_controls.week, [this] { on_week(); });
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

bool CVESTOMARKDlg::connect_database() {
    note_step("connect_database");
    set_program_directory_field();
    const std::string path = database_path_for(program_directory_field());
    // Other programs still learn the schedule's place from the settings file.
    write_database_settings(program_directory_field(), path);
    return m_schedule.open(path, m_services.messages);
}

void CVESTOMARKDlg::set_picker_formats() {
    note_step("set_picker_formats");
    m_controls.power_on->setDisplayFormat(QStringLiteral("HH:mm"));
    m_controls.power_off->setDisplayFormat(QStringLiteral("HH:mm"));
    m_controls.task_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

void CVESTOMARKDlg::init_task_list_columns() {
    note_step("init_task_list_columns");
    QTableWidget* list = m_controls.task_list;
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

// The editor's loading steps in the order ScheduleEditor::load_at_start runs them. The editor
// reports no steps of its own, so the window tells them as one block just before they run.
void CVESTOMARKDlg::load_from_database() {
    note_steps({"load_zone_values", "select_monday", "load_lookup_choices", "init_editor", "load_task_list"});
    m_aids->reload_names();
    m_editor.load_at_start();
}

void CVESTOMARKDlg::fill_port_list() {
    note_step("fill_port_list");
    // UPLOAD waits for the controller's first ready reply (the supervisor reports it disabled).
    m_main_link->fill_port_list();
    m_link_view->fill_ports();
    m_controls.upload->setEnabled(m_main_link->upload_enabled());
    m_link_view->show_status();
    m_editing->show_day_marks();
}

void CVESTOMARKDlg::connect_link_controls() {
    // activated: the operator's choice only, so putting back the confirmed port asks nothing.
    connect(m_controls.ports, &QComboBox::activated, this, &CVESTOMARKDlg::on_port_selected);
    m_link_view = new MainLinkView(*m_main_link, *m_controls.ports, *m_controls.upload, this);
    m_link_view->set_due_text([this] { return calendar_due_lines(due_slots_now(), m_due.edited_programme()); });
    connect(m_controls.disconnect, &QPushButton::clicked, this, [this] { m_main_link->disconnect(); });
}

void CVESTOMARKDlg::set_due_clock(std::function<QDateTime()> now) {
    m_due.set_clock(std::move(now));
}

std::vector<DueSlot> CVESTOMARKDlg::due_slots_now() {
    return m_due.slots(m_schedule.connection(), m_main_link->current_port_name());
}

void CVESTOMARKDlg::on_port_selected(int index) {
    QComboBox* ports = m_controls.ports;
    const int shown = m_main_link->on_port_selected(index);
    if (shown != ports->currentIndex()) {
        const QSignalBlocker block(ports);
        ports->setCurrentIndex(shown);
    }
    m_editing->show_day_marks();
}

// ---- OPEN and SAVE ----

std::string CVESTOMARKDlg::program_directory_field() const {
    return QFile::encodeName(m_controls.program_directory->text()).toStdString();
}

void CVESTOMARKDlg::set_program_directory_field() {
    m_controls.program_directory->setText(QFile::decodeName(QByteArray::fromStdString(m_services.program_directory)));
}

void CVESTOMARKDlg::on_open() {
    note_step("on_open");
    set_program_directory_field();
    const std::string chosen = m_services.files.choose_database_file(FileChooser::Mode::Open);
    if (chosen.empty())
        return;
    const auto lost = [this] {
        m_services.messages.show_message("Database Initialization Error!");
        show();
    };
    try {
        if (m_schedule.replace_content(chosen, m_services.messages) == OpenOutcome::NotADatabase)
            return;
    } catch (const ConfigurationError& error) {
        end_program(error);
        return;
    } catch (const DatabaseError&) {
        lost();
        return;
    }
    try {
        reload_from_database();
        m_editor.set_status("Opened " + chosen);
    } catch (const DatabaseError&) {
        lost();
    }
    m_editing->show_day_marks();
}

// OPEN's reload: the task list's columns stay as they are. The editor's steps are told as one
// block just before ScheduleEditor::reload_after_open runs them, in its order.
void CVESTOMARKDlg::reload_from_database() {
    note_step("reload_from_database");
    set_picker_formats();
    note_steps({"load_zone_values", "select_monday", "load_lookup_choices", "init_editor", "load_task_list",
                "select_first_row", "on_media_changed", "select_first_row"});
    m_controls.task_list->setFocus();
    m_aids->reload_names();
    m_editor.reload_after_open();
}

void CVESTOMARKDlg::on_save() {
    note_step("on_save");
    const std::string chosen = m_services.files.choose_database_file(FileChooser::Mode::Save);
    if (chosen.empty())
        return;
    if (const std::string saved = m_schedule.save_copy(chosen, m_services.messages); !saved.empty())
        m_editor.set_status("Saved a copy to " + saved);
}

// ---- UPLOAD, COPY, quit ----

void CVESTOMARKDlg::on_upload() {
    note_step("on_upload");
    // The supervisor's steps before the dialog, told as one block just before it runs them.
    note_steps({"stop_main_link", "disable_upload", "prime_miss_counter", "close_main_link_port"});
    std::optional<int> failure;
    m_main_link->run_upload([this, &failure](const std::string& port_name) {
        failure = run_upload_dialog(port_name);
        // The supervisor restarts the link as soon as this returns.
        note_step("restart_main_link");
    });
    if (failure)
        end_program(*failure);
    else
        m_editing->show_day_marks();
}

void CVESTOMARKDlg::on_copy() {
    note_step("on_copy");
    if (const auto failure = run_copy_dialog()) {
        end_program(*failure);
        return;
    }
    note_step("load_task_list");
    m_editor.load_task_list();
}

std::optional<int> CVESTOMARKDlg::run_upload_dialog(const std::string& port_name) {
    note_step("run_upload_dialog");
    const MessageOwnerScope owner(m_services.messages, m_upload_dialog.get());
    m_upload_dialog->run(port_name);
    return m_upload_dialog->exit_code();
}

std::optional<int> CVESTOMARKDlg::run_copy_dialog() {
    note_step("run_copy_dialog");
    CCopyMissionDialog dialog(m_schedule, CopyDialogServices{m_services.messages}, this);
    const MessageOwnerScope owner(m_services.messages, &dialog);
    const std::uint64_t recorded = m_editor.history().recorded();
    dialog.set_edit_recorder(
        [this](ScheduleDatabase& db, std::string label, const std::vector<std::uint8_t>& days,
               const std::function<void()>& edit) { m_editor.record_edit(std::move(label), days, edit, &db); });
    dialog.exec();
    if (m_editor.history().recorded() != recorded)
        m_editor.set_status("Done: " + m_editor.history().undo_label() + ".");
    return dialog.exit_code();
}

void CVESTOMARKDlg::reject() {
    note_steps({"quit", "stop_main_link"});
    m_main_link->before_quit_question();
    const bool quit = m_services.messages.ask("Are you sure you want to quit the software?", kConfirmCaption,
                                              MessageService::Icon::Question);
    if (quit)
        note_step("send_disconnect_on_main_link");
    else
        note_steps({"close_main_link_port", "disable_upload", "restart_main_link"});
    m_main_link->after_quit_answer(quit);
    if (quit)
        QDialog::reject();
}

void CVESTOMARKDlg::done(int result) {
    note_steps({"done", "stop_main_link", "close_main_link_port"});
    m_main_link->shutdown();
    QDialog::done(result);
}

void CVESTOMARKDlg::keyPressEvent(QKeyEvent* event) {
    if (is_plain_enter(event)) {
        // The default command: the window ends at once, without the quit question.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVESTOMARKDlg::on_week() {
    if (!m_week)
        m_week =
            new WeekWindow(WeekWindowServices{m_services.messages,
                                              [this](const QDate& monday) {
                                                  return read_edited_week(
                                                      m_schedule, m_programmes->edited(),
                                                      UploadSource{upload_record_path(m_services.program_directory),
                                                                   m_services.settings.device_for_port(
                                                                       m_main_link->current_port_name())},
                                                      monday);
                                              },
                                              [this](std::uint8_t day, RowKey key) {
                                                  m_editor.select_day(day);
                                                  m_editor.select_task(key);
                                              }},
                           this);
    m_week->show();
    m_week->raise();
    m_week->activateWindow();
}

void CVESTOMARKDlg::show_about() {
    CAboutDlg about(this);
    about.setWindowIcon(windowIcon());
    about.exec();
}
