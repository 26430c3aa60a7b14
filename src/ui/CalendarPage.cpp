/*
 * Shows the calendar file as coloured days, a legend and a list of exceptions, and turns the
 * user's commands into changes of that file. refresh() reads programmes and calendar into members,
 * from which the show_ methods fill the controls; the view asks for colours and tips through
 * callbacks that read the same members. Assigning, giving back and removing go through change(),
 * which alters the stored calendar and then refreshes, while the import writes through import_ics
 * and repeats those closing steps. Selecting a listed exception selects its days in the view,
 * whose signal in turn updates the selection text and fields.
 */
#include "ui/CalendarPage.h"

#include "programmes/IcsImport.h"
#include "programmes/ProgrammeCalendar.h"
#include "programmes/ProgrammeNames.h"
#include "ui/CalendarView.h"
#include "ui/EditedProgramme.h"
#include "ui/ProgrammesPage.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// Auto-default is off because Enter in the note field has a meaning of its own here; in a dialog
// it would otherwise press a button as well.
QPushButton* command_button(const QString& caption, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    b->setToolTip(tip);
    return b;
}

QIcon swatch(const QColor& colour) {
    QPixmap square(14, 14);
    square.fill(colour);
    QPainter p(&square);
    p.setPen(Qt::darkGray);
    // A one-pixel outline of width 13 covers pixels 0 to 13, exactly the edge of the 14-pixel
    // square.
    p.drawRect(0, 0, 13, 13);
    return QIcon(square);
}

} // namespace

CalendarPage::CalendarPage(EditedProgramme& edited, CalendarPageServices services, QWidget* parent)
    : QWidget(parent), m_edited(edited), m_services(std::move(services)) {
    // The order matters: connecting needs the controls to exist, and refresh() fills them. The
    // page keeps a reference to the edited programme, which must outlive it.
    build();
    connect_controls();
    refresh();
}

void CalendarPage::build() {
    m_c.previous = command_button(QStringLiteral("<"), QStringLiteral("A year back (a month in the month view)"), this);
    m_c.next = command_button(QStringLiteral(">"), QStringLiteral("A year on (a month in the month view)"), this);
    m_c.shown = new QLabel(this);
    m_c.shown->setAlignment(Qt::AlignCenter);
    m_c.shown->setMinimumWidth(120);
    m_c.today = command_button(QStringLiteral("&TODAY"), QStringLiteral("Selects today"), this);
    m_c.span = new QComboBox(this);
    m_c.span->addItems({QStringLiteral("YEAR"), QStringLiteral("MONTH")});
    auto* span_label = new QLabel(QStringLiteral("&VIEW:"), this);
    span_label->setBuddy(m_c.span);
    auto* navigation = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_c.previous, m_c.shown, m_c.next, m_c.today})
        navigation->addWidget(w);
    navigation->addStretch();
    navigation->addWidget(span_label);
    navigation->addWidget(m_c.span);

    m_c.view = new CalendarView(this);
    m_c.legend = new QListWidget(this);
    m_c.legend->setFlow(QListView::LeftToRight);
    m_c.legend->setWrapping(true);
    m_c.legend->setResizeMode(QListView::Adjust);
    m_c.legend->setSpacing(4);
    // The legend is for reading only: nothing in it can be selected, and Tab passes it by.
    m_c.legend->setSelectionMode(QAbstractItemView::NoSelection);
    m_c.legend->setFocusPolicy(Qt::NoFocus);
    m_c.legend->setMaximumHeight(56);
    m_c.problems = new QLabel(this);
    m_c.problems->setWordWrap(true);
    m_c.problems->setStyleSheet(QStringLiteral("color: #a00000"));
    m_c.problems->hide();
    auto* left = new QVBoxLayout;
    left->addLayout(navigation);
    left->addWidget(m_c.view, 1);
    left->addWidget(m_c.legend);
    left->addWidget(m_c.problems);

    auto* days = new QGroupBox(QStringLiteral("SELECTED DAYS"), this);
    m_c.selection = new QLabel(days);
    m_c.selection->setWordWrap(true);
    m_c.programme = new QComboBox(days);
    m_c.note = new QLineEdit(days);
    m_c.note->setMaxLength(static_cast<int>(kMaxNoteLength));
    m_c.note->setPlaceholderText(QStringLiteral("e.g. Christmas"));
    m_c.assign = command_button(QStringLiteral("&ASSIGN"),
                                QStringLiteral("The selected days run the programme chosen (Enter in the days)"), days);
    m_c.normal = command_button(QStringLiteral("N&ORMAL"),
                                QStringLiteral("The selected days run the normal programme again"), days);
    auto* programme_label = new QLabel(QStringLiteral("&PROGRAMME:"), days);
    programme_label->setBuddy(m_c.programme);
    auto* note_label = new QLabel(QStringLiteral("NOT&E:"), days);
    note_label->setBuddy(m_c.note);
    auto* fields = new QGridLayout(days);
    fields->addWidget(m_c.selection, 0, 0, 1, 2);
    fields->addWidget(programme_label, 1, 0);
    fields->addWidget(m_c.programme, 1, 1);
    fields->addWidget(note_label, 2, 0);
    fields->addWidget(m_c.note, 2, 1);
    auto* day_commands = new QHBoxLayout;
    day_commands->addWidget(m_c.assign);
    day_commands->addWidget(m_c.normal);
    day_commands->addStretch();
    fields->addLayout(day_commands, 3, 0, 1, 2);

    auto* listed = new QGroupBox(QStringLiteral("EXCEPTIONS"), this);
    m_c.exceptions = new QTableWidget(0, 4, listed);
    m_c.exceptions->setHorizontalHeaderLabels(
        {QStringLiteral("FROM"), QStringLiteral("TO"), QStringLiteral("PROGRAMME"), QStringLiteral("NOTE")});
    m_c.exceptions->verticalHeader()->hide();
    m_c.exceptions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_c.exceptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_c.exceptions->horizontalHeader()->setStretchLastSection(true);
    m_c.remove = command_button(QStringLiteral("&REMOVE"),
                                QStringLiteral("The marked exceptions are removed: their days run the normal "
                                               "programme (Del)"),
                                listed);
    m_c.import =
        command_button(QStringLiteral("&IMPORT .ICS…"),
                       QStringLiteral("The events of an iCalendar file (holidays) run the programme chosen"), listed);
    auto* listed_commands = new QHBoxLayout;
    listed_commands->addWidget(m_c.remove);
    listed_commands->addStretch();
    listed_commands->addWidget(m_c.import);
    auto* listed_layout = new QVBoxLayout(listed);
    listed_layout->addWidget(m_c.exceptions);
    listed_layout->addLayout(listed_commands);

    auto* right = new QVBoxLayout;
    right->addWidget(days);
    right->addWidget(listed, 1);
    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 3);
    page->addLayout(right, 2);

    // Del in the list removes what is marked, as in the main window's task list.
    auto* remove_key = new QAction(m_c.exceptions);
    remove_key->setShortcut(QKeySequence::Delete);
    // Del acts only while the list itself has the focus, so in the note field it still deletes
    // text.
    remove_key->setShortcutContext(Qt::WidgetShortcut);
    m_c.exceptions->addAction(remove_key);
    connect(remove_key, &QAction::triggered, this, &CalendarPage::on_remove);
}

void CalendarPage::connect_controls() {
    CalendarView* view = m_c.view;
    // Steps from the current day, not from the first day shown, and reduces the selection to one
    // day. Qt shortens a date the target month lacks: a year on from 2024-02-29 is 2025-02-28, and
    // a month on from 31 January is the last day of February. select() then brings the new period
    // into sight.
    const auto step = [this, view](int direction) {
        const QDate c = view->current_date();
        const QDate to = view->span() == CalendarView::Span::Year ? c.addYears(direction) : c.addMonths(direction);
        view->select(to, to);
    };
    connect(m_c.previous, &QPushButton::clicked, this, [step] { step(-1); });
    connect(m_c.next, &QPushButton::clicked, this, [step] { step(1); });
    connect(m_c.today, &QPushButton::clicked, this, [this, view] {
        const QDate today = m_services.today();
        view->select(today, today);
    });
    // Index 1 is MONTH, by the order in which build() adds the items. Changing the span sends no
    // selection_changed, so the caption is brought up to date by hand.
    connect(m_c.span, &QComboBox::currentIndexChanged, this, [this, view](int index) {
        view->set_span(index == 1 ? CalendarView::Span::Month : CalendarView::Span::Year);
        show_span();
    });
    // Selecting a day out of sight moves the view to another year or month, so the caption may
    // need to change along with the selection.
    connect(view, &CalendarView::selection_changed, this, [this] {
        show_span();
        show_selection();
    });
    connect(view, &CalendarView::activated, this, &CalendarPage::on_assign);
    connect(m_c.assign, &QPushButton::clicked, this, &CalendarPage::on_assign);
    // A note typed and Enter: the days take it, as ASSIGN gives it.
    connect(m_c.note, &QLineEdit::returnPressed, this, &CalendarPage::on_assign);
    connect(m_c.normal, &QPushButton::clicked, this, &CalendarPage::on_normal);
    connect(m_c.remove, &QPushButton::clicked, this, &CalendarPage::on_remove);
    connect(m_c.import, &QPushButton::clicked, this, &CalendarPage::on_import);
    // Only the current row is followed, even when several are marked. It may be current without
    // being marked, for instance after Ctrl+click takes the mark away, and then the view stays
    // where it is.
    connect(m_c.exceptions, &QTableWidget::itemSelectionChanged, this, [this, view] {
        const int row = m_c.exceptions->currentRow();
        if (row < 0 || row >= static_cast<int>(m_calendar.exceptions().size()) ||
            !m_c.exceptions->item(row, 0)->isSelected())
            return;
        const CalendarException& e = m_calendar.exceptions()[static_cast<std::size_t>(row)];
        view->select(e.first, e.last);
    });

    // Looked up in m_calendar on each call, so a refresh needs no new callback. A day without an
    // exception gets 0, the normal programme; an exception whose programme is gone gets -1, which
    // the view paints grey.
    view->set_programme_of([this](const QDate& d) {
        const CalendarDay day = m_calendar.resolve(d);
        return day.exception() ? programme_index(day.programme) : 0;
    });
    // Builds the tip of a day, such as "2025-12-25 Thursday: " followed by the programme's name
    // and, if there is one, the note in brackets.
    view->set_describe([this](const QDate& d) {
        const CalendarDay day = m_calendar.resolve(d);
        QString text = iso(d) + QLatin1Char(' ') + QLocale::c().dayName(d.dayOfWeek()) + QStringLiteral(": ") +
                       qs(day.exception() ? day.programme : m_edited.library().working_name());
        if (!day.note.empty())
            text += QStringLiteral(" (") + qs(day.note) + QLatin1Char(')');
        return text;
    });
    // refresh() does not touch the caption, so its first text is set here.
    show_span();
}

// Names are compared with same_programme_name rather than by plain equality, and the first match
// counts. The result is a position in the full list, the normal programme included, so it is not
// an index into the programme box, which leaves that one out.
int CalendarPage::programme_index(const std::string& name) const {
    for (std::size_t i = 0; i < m_programmes.size(); ++i)
        if (same_programme_name(m_programmes[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// Loads first, then shows. show_programmes() has to come before the other two: it gives the view
// the colours that the exception list's icons use, and fills the box in which show_selection()
// looks up a name. It sends no calendar_changed, so the programmes page can ask for it without
// starting a loop.
void CalendarPage::refresh() {
    m_programmes = m_edited.library().list();
    m_problems.clear();
    m_editable = true;
    const std::string path = m_edited.library().calendar_path();
    try {
        m_calendar = Calendar::load(path);
    } catch (const ProgrammeError& e) {
        // Shown as far as it reads, with what is wrong, and left alone until it is put right.
        m_editable = false;
        // The failed load left the previous calendar in place; it is emptied so that old days are
        // not shown as the file's. If the file cannot be opened, the calendar stays empty.
        m_calendar = Calendar();
        QFile file(QString::fromStdString(path));
        if (file.open(QIODevice::ReadOnly))
            m_calendar = Calendar::parse(file.readAll().toStdString(), &m_problems);
        if (m_problems.empty())
            m_problems.push_back({0, e.what()});
    }
    // A line naming a programme that is gone still reads; the dates show it, grey.
    for (const CalendarProblem& p : calendar_name_problems(m_calendar, m_edited.library()))
        m_problems.push_back(p);
    show_programmes();
    show_exceptions();
    show_selection();
    m_c.view->refresh();
}

void CalendarPage::show_programmes() {
    std::vector<QColor> colours;
    m_c.legend->clear();
    // Clearing the box loses the choice, so its text is kept and looked up again below. If that
    // programme is gone, Qt leaves the first item added as the current one.
    const QString chosen = m_c.programme->currentText();
    m_c.programme->clear();
    for (std::size_t i = 0; i < m_programmes.size(); ++i) {
        // The colour follows the position in the full list, so the legend, the box and the days
        // agree although the box skips the normal programme.
        const QColor colour = CalendarView::default_colour(static_cast<int>(i));
        colours.push_back(colour);
        m_c.legend->addItem(new QListWidgetItem(swatch(colour), qs(m_programmes[i].name)));
        // The normal programme is what a date has without an exception: NORMAL gives it back.
        if (!m_programmes[i].working)
            m_c.programme->addItem(swatch(colour), qs(m_programmes[i].name));
    }
    m_c.view->set_colours(colours);
    // One legend entry stands for all missing programmes, since they share one grey; the first one
    // found is enough.
    for (const CalendarException& e : m_calendar.exceptions())
        if (programme_index(e.programme) < 0) {
            m_c.legend->addItem(
                new QListWidgetItem(swatch(m_c.view->colour_of(-1)), QStringLiteral("(a programme that is gone)")));
            break;
        }
    if (const int index = m_c.programme->findText(chosen); index >= 0)
        m_c.programme->setCurrentIndex(index);
    // Assigning and importing need a programme to give, whereas NORMAL and REMOVE only take
    // exceptions away and work with an empty box.
    const bool can_assign = editable() && m_c.programme->count() > 0;
    m_c.assign->setEnabled(can_assign);
    m_c.import->setEnabled(can_assign);
    m_c.normal->setEnabled(editable());
    m_c.remove->setEnabled(editable());
    m_c.programme->setToolTip(
        m_c.programme->count() > 0 ? QString() : QStringLiteral("Make a programme on the PROGRAMMES page first"));
    QStringList lines;
    for (const CalendarProblem& p : m_problems)
        lines << (p.line > 0 ? QStringLiteral("line %1: ").arg(p.line) : QString()) + qs(p.what);
    m_c.problems->setText(lines.isEmpty() ? QString()
                                          : QStringLiteral("The calendar file is not changed until these lines are "
                                                           "put right:\n") +
                                                lines.join(QLatin1Char('\n')));
    m_c.problems->setVisible(!lines.isEmpty());
}

void CalendarPage::show_exceptions() {
    const auto& exceptions = m_calendar.exceptions();
    // Without this, rebuilding the rows could fire itemSelectionChanged, and its handler would
    // move the view's selection in the middle of a refresh.
    const QSignalBlocker block(m_c.exceptions);
    m_c.exceptions->clearSelection();
    m_c.exceptions->setRowCount(static_cast<int>(exceptions.size()));
    for (int r = 0; r < static_cast<int>(exceptions.size()); ++r) {
        // Row r shows exception r. The selection handler and on_remove() turn row numbers back
        // into exceptions this way, so the table must not be sorted or filtered on its own.
        const CalendarException& e = exceptions[static_cast<std::size_t>(r)];
        const QString cells[] = {iso(e.first), iso(e.last), qs(e.programme), qs(e.note)};
        for (int c = 0; c < 4; ++c)
            m_c.exceptions->setItem(r, c, new QTableWidgetItem(cells[c]));
        m_c.exceptions->item(r, 2)->setIcon(swatch(m_c.view->colour_of(programme_index(e.programme))));
    }
    m_c.exceptions->resizeColumnsToContents();
}

void CalendarPage::show_span() {
    const QDate first = m_c.view->first_shown();
    m_c.shown->setText(m_c.view->span() == CalendarView::Span::Year
                           ? QString::number(first.year())
                           : QLocale::c().monthName(first.month()) + QLatin1Char(' ') + QString::number(first.year()));
}

void CalendarPage::show_selection() {
    const QDate first = m_c.view->selection_first();
    const QDate last = m_c.view->selection_last();
    // Both ends count: 24 to 26 December is two days apart, plus one, and reads "(3 days)".
    const qint64 count = first.daysTo(last) + 1;
    QString text = first == last
                       ? iso(first) + QLatin1Char(' ') + QLocale::c().dayName(first.dayOfWeek())
                       : iso(first) + QStringLiteral(" .. ") + iso(last) + QStringLiteral(" (%1 days)").arg(count);
    QStringList names;
    const std::vector<CalendarDay> resolved = m_calendar.resolve_range(first, last);
    // Each name appears once, in the order first met: a normal day, two holidays and a normal day
    // give two names.
    for (const CalendarDay& day : resolved) {
        const QString name = qs(day.exception() ? day.programme : m_edited.library().working_name());
        if (!names.contains(name))
            names << name;
    }
    m_c.selection->setText(text + QStringLiteral("\nnow: ") + names.join(QStringLiteral(", ")));
    // Days inside one exception offer it again, so that its note can be corrected in place.
    const CalendarDay& one = resolved.front();
    // Decided by equal programme and note on all the days, so neighbouring exceptions that agree
    // in both count as one. If one day differs, or the programme is no longer in the box, both
    // fields keep what they hold, including a note being typed.
    const bool inside_one = one.exception() && std::all_of(resolved.begin(), resolved.end(), [&](const CalendarDay& d) {
                                return d.programme == one.programme && d.note == one.note;
                            });
    if (const int index = m_c.programme->findText(qs(one.programme)); inside_one && index >= 0) {
        m_c.programme->setCurrentIndex(index);
        m_c.note->setText(qs(one.note));
    }
}

// The alteration is applied to the calendar that change_calendar hands over, not to m_calendar, so
// it must work with dates and names rather than row numbers. After a refusal the page is still
// refreshed, to show what the file holds now, but calendar_changed is sent only on success.
bool CalendarPage::change(const std::function<void(Calendar&)>& alter) {
    if (!editable())
        return false;
    try {
        change_calendar(m_edited.library(), alter);
    } catch (const std::exception& e) {
        m_services.messages.show_message(refusal_text(e));
        refresh();
        return false;
    }
    refresh();
    Q_EMIT calendar_changed();
    return true;
}

void CalendarPage::on_assign() {
    // Enter in the days or in the note field arrives here without the button, so its state is
    // checked again: it stands for an editable calendar and at least one programme to choose.
    if (!m_c.assign->isEnabled())
        return;
    const QDate first = m_c.view->selection_first();
    const QDate last = m_c.view->selection_last();
    const std::string programme = m_c.programme->currentText().toStdString();
    const std::string note = m_c.note->text().toStdString();
    change([&](Calendar& c) { c.add(first, last, programme, note); });
}

// Needs no check of the button: change() does nothing while the calendar is not editable.
void CalendarPage::on_normal() {
    const QDate first = m_c.view->selection_first();
    const QDate last = m_c.view->selection_last();
    change([&](Calendar& c) { c.remove(first, last); });
}

void CalendarPage::on_remove() {
    // Rows are turned into dates first, because the calendar altered below may have other rows
    // than the one shown. All marked ranges go into a single change, and with nothing marked there
    // is no change and no signal.
    std::vector<std::pair<QDate, QDate>> marked;
    for (const QModelIndex& index : m_c.exceptions->selectionModel()->selectedRows()) {
        const CalendarException& e = m_calendar.exceptions()[static_cast<std::size_t>(index.row())];
        marked.emplace_back(e.first, e.last);
    }
    if (marked.empty())
        return;
    change([&](Calendar& c) {
        for (const auto& [first, last] : marked)
            c.remove(first, last);
    });
}

void CalendarPage::on_import() {
    if (!m_c.import->isEnabled())
        return;
    const std::string programme = m_c.programme->currentText().toStdString();
    const std::string path = m_services.files.choose_calendar_file();
    // An empty path means that no file was chosen, so the import ends without a message.
    if (path.empty())
        return;
    std::size_t added = 0;
    try {
        // import_ics does its own writing and so bypasses change(); the refresh and the signal
        // that change() would give follow here instead.
        added = import_ics(m_edited.library(), path, programme, m_services.today()).size();
    } catch (const std::exception& e) {
        m_services.messages.show_message(refusal_text(e));
        refresh();
        return;
    }
    refresh();
    Q_EMIT calendar_changed();
    // Comes last, so that the page already shows the imported days behind the message. One added
    // entry reads "1 exception", none reads "0 exceptions".
    m_services.messages.show_message(std::to_string(added) + (added == 1 ? " exception" : " exceptions") +
                                     " imported for \"" + programme + "\".");
}
