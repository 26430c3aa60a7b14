/*
 * Shows one week of the edited schedule as a drawn sheet that can be paged, clicked, printed and
 * exported to PDF. The window keeps only the Monday of the week shown; each refresh reads a new
 * sheet through its services and hands it to the canvas, which owns it and lays out a painter for
 * its own width. Printing, export and clicks work on that same sheet, so they match what is on
 * screen. Refreshes come from showing the window, choosing a week, or a coalesced request such as
 * the one made on activation.
 */
#include "ui/WeekWindow.h"

#include "services/Services.h"
#include "store/ScheduleWorkspace.h"
#include "ui/EditedProgramme.h"
#include "week/WeekCalendar.h"
#include "week/WeekPrint.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kMinimumWidth = 760;
constexpr const char* kNotWritten = "The week could not be written to that file.";
constexpr const char* kNotPrinted = "The week could not be printed.";
} // namespace

// The action belongs to the window and is added to it so that its shortcut works without a menu
// entry. The button receives only a tooltip here; its click is not connected to open.
QAction* add_week_action(QWidget& window, QPushButton& button, std::function<void()> open) {
    auto* action = new QAction(QStringLiteral("WEEK\u2026"), &window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &window, std::move(open));
    window.addAction(action);
    button.setToolTip(QStringLiteral("The week at a glance, to print (%1)")
                          .arg(action->shortcut().toString(QKeySequence::NativeText)));
    return action;
}

// Before a programme is started, the sheet is read with an empty name and labelled with the plain
// dates of the week; afterwards the programme's name and its library's calendar are used.
WeekSheet read_edited_week(ScheduleWorkspace& schedule, const EditedProgramme& edited, const UploadSource& uploads,
                           const QDate& monday) {
    if (!edited.started()) {
        WeekSheet sheet = read_week_sheet(schedule.connection(), schedule.path(), {}, uploads);
        label_week(sheet, monday);
        return sheet;
    }
    WeekSheet sheet = read_week_sheet(schedule.connection(), schedule.path(), edited.name(), uploads);
    // A calendar that cannot be read says so on every day of the sheet.
    label_calendar_week(sheet, monday, edited.library());
    return sheet;
}

WeekCanvas::WeekCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(kMinimumWidth);
    // Qt no longer clears the background, so paintEvent has to cover the whole exposed area
    // itself, even when there is no painter yet.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WeekCanvas::set_sheet(WeekSheet sheet) {
    // The old painter was laid out from the sheet about to be replaced, so it goes first; lay_out
    // makes a new one.
    m_painter.reset();
    m_sheet = std::move(sheet);
    lay_out();
    update();
}

void WeekCanvas::lay_out() {
    // The height depends on the width, and is rounded up so the last line is not cut: 812.3
    // becomes 813.
    const int needed = static_cast<int>(std::ceil(WeekPainter::single_page_height(m_sheet, *this, width())));
    // The comparison also ends the cycle of resize and layout: the second pass at the same width
    // needs the same height and changes nothing.
    if (minimumHeight() != needed)
        setMinimumHeight(needed); // a resize follows, which lays out again
    m_painter = std::make_unique<WeekPainter>(m_sheet, *this, QSizeF(size()));
}

void WeekCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lay_out();
}

void WeekCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setClipRegion(event->region());
    if (m_painter)
        m_painter->paint(p, 0);
    else
        p.fillRect(rect(), Qt::white);
}

void WeekCanvas::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_painter || !m_on_clicked)
        return;
    // The painter was laid out at the canvas's size, so the mouse position needs no conversion,
    // even when scrolled. A click outside the tasks yields null and is ignored.
    if (const TaskPlace* place = m_painter->task_at(0, event->position()))
        m_on_clicked(*place);
}

WeekWindow::WeekWindow(WeekWindowServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_monday(monday_of(QDate::currentDate())) {
    setWindowTitle(QStringLiteral("WEEK"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    auto* print = new QPushButton(QStringLiteral("&PRINT\u2026"), this);
    auto* pdf = new QPushButton(QStringLiteral("EXPORT P&DF\u2026"), this);
    // Push buttons in a QDialog are otherwise auto-default, and Enter could set off a print or an
    // export.
    for (QPushButton* b : {print, pdf})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(pdf);
    buttons->addStretch();
    buttons->addLayout(make_chooser());
    m_canvas = new WeekCanvas;
    m_scroll = new QScrollArea(this);
    // The canvas follows the viewport's width, while the minimum height set by lay_out makes the
    // area scroll when the week is taller than the window.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_canvas);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_scroll, 1);
    resize(1100, 760);

    connect(print, &QPushButton::clicked, this, &WeekWindow::print);
    connect(pdf, &QPushButton::clicked, this, &WeekWindow::export_pdf);
    // The place holds positions in the canvas's current sheet. They are turned into the day's
    // number and the task's key before leaving the window, so the receiver need not know the
    // sheet's order.
    m_canvas->set_on_task_clicked([this](const TaskPlace& place) {
        const WeekDay& day = m_canvas->sheet().days[place.day];
        if (m_services.select)
            m_services.select(day.day, day.tasks[place.task].key);
    });
    // An empty path means the operator cancelled, which export_pdf takes as nothing to do.
    m_choose_pdf = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("EXPORT PDF"), QStringLiteral("week.pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
    };
}

QHBoxLayout* WeekWindow::make_chooser() {
    const auto button = [this](const QString& text, const QKeySequence& keys, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        b->setShortcut(keys);
        b->setToolTip(tip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        return b;
    };
    m_chooser.previous = button(QStringLiteral("< PREVIOUS WEEK"), QKeySequence(Qt::ALT | Qt::Key_Left),
                                QStringLiteral("The week before the one shown"));
    m_chooser.current =
        button(QStringLiteral("THIS WEEK"), QKeySequence(Qt::ALT | Qt::Key_Home), QStringLiteral("The week of today"));
    m_chooser.next = button(QStringLiteral("NEXT WEEK >"), QKeySequence(Qt::ALT | Qt::Key_Right),
                            QStringLiteral("The week after the one shown"));
    m_chooser.shown = new QLabel(this);
    // m_monday is read at the click, so repeated presses keep stepping: from Monday the 13th to
    // the 6th, and so on.
    connect(m_chooser.previous, &QPushButton::clicked, this, [this] { show_week(m_monday.addDays(-7)); });
    connect(m_chooser.current, &QPushButton::clicked, this, [this] { show_week(QDate::currentDate()); });
    connect(m_chooser.next, &QPushButton::clicked, this, [this] { show_week(m_monday.addDays(7)); });
    auto* row = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_chooser.shown, m_chooser.previous, m_chooser.current, m_chooser.next})
        row->addWidget(w);
    return row;
}

void WeekWindow::show_week(const QDate& date) {
    // Any day of the week will do: Wednesday the 15th shows the week of Monday the 13th.
    m_monday = monday_of(date);
    refresh();
}

void WeekWindow::refresh() {
    // Clearing the flag first makes a refresh still queued by refresh_soon do nothing, as this one
    // already covers it.
    m_refresh_pending = false;
    m_canvas->set_sheet(m_services.read(m_monday));
    m_chooser.shown->setText(QString::fromStdString(m_canvas->sheet().subtitle));
}

void WeekWindow::refresh_soon() {
    // Several requests before the event loop runs again cost one reading. A hidden window skips
    // them, since showEvent refreshes anyway.
    if (m_refresh_pending || !isVisible())
        return;
    m_refresh_pending = true;
    // With this as the context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_refresh_pending)
            refresh();
    });
}

void WeekWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refresh();
}

void WeekWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event comes on losing activation too; only gaining it asks for a new reading.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh_soon();
}

// False covers both a cancelled choice, which is silent, and a failed write, which shows a
// message.
bool WeekWindow::export_pdf() {
    const QString path = m_choose_pdf();
    if (path.isEmpty())
        return false;
    if (write_week_pdf(m_canvas->sheet(), path, Paper::A4))
        return true;
    m_services.messages.show_message(kNotWritten);
    return false;
}

void WeekWindow::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    bool failed = false;
    // The preview can ask for the pages several times. print_week stands left of the || so that it
    // runs each time, even after a failure, and one failure is remembered to the end.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, &failed](QPrinter* target) { failed = !print_week(m_canvas->sheet(), *target) || failed; });
    preview.exec();
    // Said once, after the preview has closed, however many drawings failed.
    if (failed)
        m_services.messages.show_message(kNotPrinted);
}
