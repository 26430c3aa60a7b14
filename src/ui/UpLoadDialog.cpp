#include "ui/UpLoadDialog.h"

#include "link/DayChanges.h"
#include "link/UploadStation.h"
#include "schedule/DayModel.h"
#include "schedule/ScheduleCheck.h"
#include "store/ScheduleStore.h"
#include "ui/ControlTable.h"
#include "ui/DayChangeMarks.h"
#include "ui/DialogKeys.h"
#include "ui/DialogUnits.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace {
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

using K = ControlKind;
constexpr ControlRow kHiddenCommandRows[] = {
    {upload_ctl::kOk, K::Button, "OK", 405, 113, 38, 7, kNoAutoDefault | kDefault | kHidden},
    {upload_ctl::kCancel, K::Button, "Cancel", 363, 113, 37, 7, kNoAutoDefault | kHidden},
};
// From the frame round the days to the last command.
constexpr ControlRow kCommandRows[] = {
    {upload_ctl::kGroup, K::Group, "WEEKS TASK OPTIONS", 18, 13, 419, 58, kBelow},
    {upload_ctl::kStatus, K::Label, UploadSession::kSelectDays, 24, 42, 287, 10},
    {upload_ctl::kSelectAll, K::Button, "SELECT ALL", 30, 83, 62, 22, kNoAutoDefault},
    {upload_ctl::kUncheckAll, K::Button, "UNCHECK ALL", 118, 83, 62, 22, kNoAutoDefault},
    {upload_ctl::kCancelButton, K::Button, "CANCEL", 294, 83, 62, 22, kNoAutoDefault},
    {upload_ctl::kProgressText, K::Label, "", 251, 40, 176, 12},
    {upload_ctl::kDisconnect, K::Button, "DISCONNECT", 382, 82, 54, 24, kNoAutoDefault},
    {upload_ctl::kStartUpload, K::Button, "START UPLOAD", 206, 83, 62, 22, kNoAutoDefault},
    {upload_ctl::kSelectChanged, K::Button, "SELECT CHANGED", 30, 109, 150, 12, kNoAutoDefault},
};
} // namespace

// The session's window. A message or a question waits on the worker's side until the operator
// has answered it. Every other call is queued for the interface thread and the worker goes on at
// once, as it does on the command line. The window takes the queued states in batches, every
// state that has gathered by then in the order the worker set it, so the interface thread wakes
// once for the states of a task (its step and its text) rather than once for each. A message
// first takes every state queued before it. The interface thread's own calls run at once.
class CUpLoadDialog::View : public UploadView {
public:
    View(CUpLoadDialog& dialog, MessageService& messages) : m_dialog(dialog), m_messages(messages) {}

    void show_message(const std::string& text, const std::string& caption, Icon icon) override {
        wait_on_interface_thread([&] { m_messages.show_message(text, caption, icon); });
    }
    bool ask(const std::string& text, const std::string& caption, Icon icon) override {
        bool answer = false;
        wait_on_interface_thread([&] { answer = m_messages.ask(text, caption, icon); });
        return answer;
    }
    void set_status_text(const std::string& text) override {
        post_to_interface_thread([label = m_dialog.m_status, text = qs(text)] { label->setText(text); });
    }
    void set_progress(int lower, int upper, int pos) override {
        post_to_interface_thread([bar = m_dialog.m_progress, lower, upper, pos] {
            // Painted by the event loop later on, not here (a value change would paint the bar at
            // once): one repaint for the states taken together.
            bar->setUpdatesEnabled(false);
            bar->setRange(lower, upper);
            bar->setValue(pos);
            bar->setUpdatesEnabled(true);
            bar->update();
        });
    }
    void set_progress_text(const std::string& text) override {
        post_to_interface_thread([label = m_dialog.m_progress_text, text = qs(text)] { label->setText(text); });
    }
    void set_dialog_enabled(bool enabled) override {
        // The controls, not the window: disabling the window would also disable a message box
        // it owns that is open at that moment (the monitor's time-out), leaving the operator
        // unable to dismiss it.
        post_to_interface_thread([body = m_dialog.m_body, enabled] { body->setEnabled(enabled); });
    }
    void set_start_enabled(bool enabled) override {
        post_to_interface_thread([start = m_dialog.m_start, enabled] { start->setEnabled(enabled); });
    }

    // Whether the window has yet to take states the worker queued.
    bool states_pending() const { return m_pending.load() > 0; }

    // Interface thread: takes every state queued so far, in order.
    void apply_queued() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(m_queue_mutex);
            calls.swap(m_queued);
            m_apply_scheduled = false;
        }
        for (const auto& call : calls)
            call();
        m_pending -= static_cast<int>(calls.size());
    }

private:
    bool on_interface_thread() const { return QThread::currentThread() == m_dialog.m_view_context->thread(); }

    template <class F>
    void wait_on_interface_thread(F f) {
        const auto in_order = [&] {
            apply_queued();
            f();
        };
        if (on_interface_thread())
            in_order();
        else
            QMetaObject::invokeMethod(m_dialog.m_view_context, in_order, Qt::BlockingQueuedConnection);
    }

    template <class F>
    void post_to_interface_thread(F f) {
        if (on_interface_thread()) {
            f();
            return;
        }
        bool schedule = false;
        {
            std::lock_guard lock(m_queue_mutex);
            m_queued.emplace_back(std::move(f));
            // Counted before the worker goes on, so that once it has finished the count covers
            // everything it queued.
            ++m_pending;
            schedule = !std::exchange(m_apply_scheduled, true);
        }
        // One batch on its way at a time: it takes whatever has been queued when it runs.
        if (schedule)
            QMetaObject::invokeMethod(
                m_dialog.m_view_context, [this] { apply_queued(); }, Qt::QueuedConnection);
    }

    CUpLoadDialog& m_dialog;
    MessageService& m_messages;
    std::mutex m_queue_mutex;
    std::vector<std::function<void()>> m_queued;
    bool m_apply_scheduled = false;
    std::atomic<int> m_pending{0};
};

CUpLoadDialog::CUpLoadDialog(const ScheduleWorkspace& schedule, UploadDialogServices services, QWidget* parent)
    : StartUpDialog(services.messages, parent), m_schedule(schedule), m_services(std::move(services)) {
    setWindowTitle(QStringLiteral("UPLOAD"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_view_context = new QObject(this);
    m_view = std::make_unique<View>(*this, m_services.messages);
    create_controls();
}

CUpLoadDialog::~CUpLoadDialog() {
    end_opening();
}

void CUpLoadDialog::create_controls() {
    // The dialog's font, Times New Roman 7 pt (Liberation Serif has the same measures).
    setFont(dialog_font({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")}, 7, logicalDpiY()));
    const DialogUnits du(font());
    setFixedSize(du.x(450), du.y(127));
    // Every control lives on one body, so that the session can disable them all at once.
    m_body = new QWidget(this);
    m_body->setGeometry(0, 0, du.x(450), du.y(127));

    const ControlPlace place{*m_body, du, m_controls};

    // Created in tab order.
    make_controls(place, kHiddenCommandRows);
    const std::array<QRect, 7> day_rects{du.rect(30, 25, 51, 10),  du.rect(86, 25, 51, 10),  du.rect(142, 25, 61, 10),
                                         du.rect(208, 25, 54, 10), du.rect(267, 25, 40, 10), du.rect(312, 25, 55, 10),
                                         du.rect(372, 25, 48, 10)};
    for (std::size_t i = 0; i < kWeekdays.size(); ++i) {
        // The captions are the keys by which the session finds each box's day.
        auto* box = new QCheckBox(qs(kWeekdays[i].name), m_body);
        box->setGeometry(day_rects[i]);
        register_control(m_controls, upload_ctl::kMonday + static_cast<int>(i), box);
        m_days[i] = box;
    }
    m_markers = make_day_markers(as_day_buttons(m_days), m_body);
    for (std::size_t i = 0; i < m_markers.size(); ++i)
        register_control(m_controls, upload_ctl::kMondayMarker + static_cast<int>(i), m_markers[i]);

    m_progress = new QProgressBar(m_body);
    m_progress->setGeometry(du.rect(40, 54, 389, 10));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, UploadSession::kProgressUpperAfterReset);
    m_progress->setValue(0);
    register_control(m_controls, upload_ctl::kProgress, m_progress);
    make_controls(place, kCommandRows);

    m_start = control_of<QPushButton>(m_controls, upload_ctl::kStartUpload);
    m_status = control_of<QLabel>(m_controls, upload_ctl::kStatus);
    m_progress_text = control_of<QLabel>(m_controls, upload_ctl::kProgressText);

    for (auto [id, slot] : {std::pair{upload_ctl::kOk, &CUpLoadDialog::OnOK},
                            {upload_ctl::kCancel, &CUpLoadDialog::OnCancel},
                            {upload_ctl::kSelectAll, &CUpLoadDialog::on_select_all},
                            {upload_ctl::kUncheckAll, &CUpLoadDialog::on_uncheck_all},
                            {upload_ctl::kCancelButton, &CUpLoadDialog::on_cancel_button},
                            {upload_ctl::kDisconnect, &CUpLoadDialog::on_disconnect},
                            {upload_ctl::kStartUpload, &CUpLoadDialog::on_start_upload},
                            {upload_ctl::kSelectChanged, &CUpLoadDialog::on_select_changed}})
        connect(control_of<QPushButton>(m_controls, id), &QPushButton::clicked, this, slot);
}

int CUpLoadDialog::run(const std::string& port_name) {
    set_port_name(port_name);
    return exec();
}

int CUpLoadDialog::exec() {
    if (!OnInitDialog())
        return *exit_code();
    return QDialog::exec();
}

bool CUpLoadDialog::OnInitDialog() {
    end_opening();
    // Each opening starts afresh: no day checked, every control enabled; only the upload flags
    // carry over.
    for (QCheckBox* box : m_days)
        box->setChecked(false);
    m_body->setEnabled(true);
    m_start->setEnabled(true);
    m_status->setText(qs(UploadSession::kSelectDays));
    forget_exit_code();

    // The worker's connection, never the main window's: while a session runs the worker alone uses it.
    if (!start_up([this] { m_db = own_connection(m_schedule, kNoSchedule); }))
        return false;
    start_link_monitor();
    m_station->session().reset_progress();
    refresh_day_marks();
    return true;
}

void CUpLoadDialog::start_link_monitor() {
    m_station = std::make_unique<UploadStation>(m_services.settings, m_services.pacer, m_services.flags, *m_db, *m_view,
                                                m_services.messages, m_port_name,
                                                upload_record_path(m_services.program_directory));
    // The record names the programme each day came from, so that what is due can say what a
    // controller holds.
    m_programme = m_due ? m_due->edited_programme() : std::string();
    m_station->recorder()->set_day_origins({}, DayOrigin{m_programme, {}});
    m_station->recorder()->set_after_append([this] {
        QMetaObject::invokeMethod(
            m_view_context, [this] { refresh_day_marks(); }, Qt::QueuedConnection);
    });
    m_station->start();
}

SerialLink* CUpLoadDialog::link() const {
    return m_station ? &m_station->link() : nullptr;
}

UploadSession* CUpLoadDialog::session() const {
    return m_station ? &m_station->session() : nullptr;
}

bool CUpLoadDialog::close_link() {
    if (!m_station)
        return true;
    // Stops the monitor, waiting for its reader (while still running the reader's pending
    // hand-off), then closes the port.
    if (m_station->close())
        return true;
    m_services.messages.show_message(kPortNotClosed);
    return false;
}

void CUpLoadDialog::end_opening() {
    // Only the destructor can get here with a worker still running: it finishes its session,
    // its calls carried out here as they arrive.
    const auto run_posted_calls = [this] {
        QCoreApplication::sendPostedEvents(m_view_context, QEvent::MetaCall);
        m_view->apply_queued();
    };
    if (m_station)
        m_station->session().wait_for_worker(run_posted_calls);
    // What the worker posted before it ended reaches this opening's window, not the next one's.
    run_posted_calls();
    m_station.reset();
    m_db.reset();
}

bool CUpLoadDialog::uploading() const {
    // A session counts as running until the window shows the state its worker left behind.
    return (m_station && m_station->session().worker_running()) || (m_view && m_view->states_pending());
}

std::vector<std::string> CUpLoadDialog::checked_day_names() const {
    std::vector<std::string> names;
    for (const QCheckBox* box : m_days)
        if (box->isChecked())
            names.push_back(box->text().toStdString());
    return names;
}

void CUpLoadDialog::on_select_all() {
    for (QCheckBox* box : m_days)
        box->setChecked(true);
}

void CUpLoadDialog::on_uncheck_all() {
    for (QCheckBox* box : m_days)
        box->setChecked(false);
}

void CUpLoadDialog::on_start_upload() {
    // A running session ignores START UPLOAD, and its worker owns the database meanwhile.
    if (!m_station || m_services.flags.uploading.load())
        return;
    const std::vector<std::string> names = checked_day_names();
    std::vector<std::uint8_t> days;
    for (const Weekday* day : UploadSession::checked_days(names))
        days.push_back(day->code);
    ScheduleStore store(*m_db);
    const std::vector<CheckFinding> findings = check_days(store, days);
    if (!findings.empty() &&
        !m_services.messages.ask(findings_question(findings), kConfirmCaption, MessageService::Icon::Warning))
        return;
    m_station->session().start_upload(names);
}

void CUpLoadDialog::on_select_changed() {
    for (std::size_t i = 0; i < m_days.size() && i < m_changes.size(); ++i) {
        const DueSlot* slot = i < m_due_slots.size() ? &m_due_slots[i] : nullptr;
        m_days[i]->setChecked(select_for_upload(slot, m_changes[i].state == DayState::Changed, m_programme));
    }
}

void CUpLoadDialog::refresh_day_marks() {
    if (!m_db)
        return;
    if (uploading()) {
        QTimer::singleShot(100, m_view_context, [this] { refresh_day_marks(); });
        return;
    }
    const RecordedChanges changes = record_day_changes(*m_db, upload_record_path(m_services.program_directory),
                                                       m_services.settings.device_for_port(m_port_name));
    m_changes = changes.days;
    m_due_slots = m_due ? m_due->slots(*m_db, m_port_name) : std::vector<DueSlot>{};
    const DayDueTexts due = calendar_due_texts(m_due_slots, m_programme);
    show_day_changes(as_day_buttons(m_days), changes, &m_markers, &due);
}

void CUpLoadDialog::on_disconnect() {
    if (m_station)
        m_station->session().send_disconnect();
}

void CUpLoadDialog::on_cancel_button() {
    if (uploading())
        return;
    if (!m_services.messages.ask(kCloseQuestion, kConfirmCaption, MessageService::Icon::Question))
        return;
    close_link();
    accept();
}

void CUpLoadDialog::OnCancel() {
    if (uploading())
        return;
    if (!m_services.messages.ask(kCloseQuestion, kCloseBoxCaption, MessageService::Icon::Question))
        return;
    close_link();
    QDialog::reject();
}

void CUpLoadDialog::OnOK() {
    accept();
}

void CUpLoadDialog::reject() {
    OnCancel();
}

void CUpLoadDialog::done(int result) {
    // The session holds the line and the database until its worker ends.
    if (uploading())
        return;
    end_opening();
    QDialog::done(result);
}

void CUpLoadDialog::keyPressEvent(QKeyEvent* event) {
    if (is_plain_enter(event)) {
        // The hidden default button: the dialog ends at once, without the close question.
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}
