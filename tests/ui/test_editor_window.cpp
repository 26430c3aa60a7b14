// The schedule editor as the operator meets it in the main window: pickers, choice lists, zone
// buttons, the task list and the ADD, MODIFY, DELETE, COPY and OPEN buttons, on a real database.

#include "Fakes.h"
#include "SqlProbe.h"
#include "TestDb.h"
#include "protocol/HexText.h"
#include "ui/ControlIds.h"
#include "ui/CopyMissionDialog.h"
#include "ui/StateButton.h"
#include "ui/VESTOMARKDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace {

// Lets QCOMPARE work on QStrings, which it prints readably when a comparison of stored text fails.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Answers the window's request for a file from a queue, so that no real file dialog opens and
// blocks the test. Without a queued answer it returns an empty path.
class NoFiles : public FileChooser {
public:
    std::string choose_database_file(Mode) override {
        if (answers.empty())
            return {};
        // The answer is copied before pop_front() destroys the element it came from.
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::string> answers;
};

// A CD task written straight into a day, with zone 1 open, for days prepared before start-up.
void insert_task(ScheduleDatabase& db, int day, int step, const std::string& time, const std::string& remark) {
    // The time goes into PlayTime alone, while Hours, Minutes and Second stay zero; the start-up
    // test still expects the picker at the full time. Zone 1 is stated twice and must agree: as
    // bit 0 of the first zone byte and as the first entry of roombits.
    exec_sql(db, "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
                 "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', "
                 "'0x01,', '" +
                     format_item(day) + "', 'X', '" + format_item(step) + "', " + std::to_string(step) +
                     ", '0x00,', '0x00,', '0x00,', '0x02,', '0x03,', '0x01,', '0x01,0x00,0x00,', '" + time + "', '" +
                     remark + "', '1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,')");
    // AllSteps becomes this task's step, so tasks have to be inserted in rising order: after steps
    // 1 and 2 the day counts two.
    exec_sql(db,
             "UPDATE PreSendTable SET AllSteps = '" + format_item(step) + "' WHERE week = '" + format_item(day) + "'");
}

// A program directory with a fresh database, config.ini and the working directory set to it, and
// a main window on scripted services that records the steps it runs.
struct Window {
    // The window is declared last and therefore destroyed first, while the services, the step list
    // and the schedule it uses still exist.
    TestDb db;
    FakeMessages messages;
    NoFiles files;
    FakePacer pacer;
    std::vector<std::string> steps;
    // The schedule the program would hand the window; it outlives the window.
    ScheduleWorkspace schedule{kTestPassword};
    std::unique_ptr<CVESTOMARKDlg> window;

    Window() {
        QFile config(QString::fromStdString(db.dir() + "/config.ini"));
        // The nine bytes expected back are the length of the text, so a short write also stops the
        // run.
        if (!config.open(QIODevice::WriteOnly) || config.write("VESTOMARK") != 9)
            qFatal("cannot write config.ini");
        config.close();
        // The working directory belongs to the whole process; cleanup() puts the old one back
        // after the test.
        QDir::setCurrent(QString::fromStdString(db.dir()));
        window = std::make_unique<CVESTOMARKDlg>(
            schedule, MainWindowServices{messages, files, pacer, offline_settings(db.dir()), db.dir(),
                                         [this](std::string_view step) { steps.emplace_back(step); }});
    }
    // The step callback holds this object's address and the window uses its members, so a copy
    // would leave them tied to the original. Deleting the copy constructor also rules out an
    // implicit move.
    Window(const Window&) = delete;

    // Prepares the database through a connection of its own, before the window starts.
    void prepare(const std::function<void(ScheduleDatabase&)>& fill) {
        // This connection is local and closes when prepare() returns, so the filling is finished
        // before the window reads the file.
        ScheduleDatabase other(kTestPassword);
        other.connect(db.path());
        fill(other);
    }

    // Passing false runs the initialisation without showing the window, enough for tests that just
    // read what was loaded.
    void start(bool shown = true) {
        window->OnInitDialog();
        if (shown) {
            window->show();
            // Waits until the window is really on screen, since simulated clicks rely on a
            // finished layout.
            if (!QTest::qWaitForWindowExposed(window.get()))
                qFatal("window not exposed");
        }
    }

    ScheduleDatabase& database() { return window->database(); }
    const EditorState& state() const { return window->editor().state(); }
    template <class T = QWidget>
    T* control(int id) {
        return window->control_as<T>(id);
    }
    QTableWidget* list() { return control<QTableWidget>(ctl::kTaskList); }
    // Zones count from 1 and their control ids are consecutive, so zone 3 is kFirstZone + 2.
    CStateButton* zone(int n) { return control<CStateButton>(ctl::kFirstZone + n - 1); }

    void click(int id) { QTest::mouseClick(control(id), Qt::LeftButton); }
    void set_time(int id, const QTime& t) { control<QTimeEdit>(id)->setTime(t); }
    // The entry is found by its text, so a missing choice fails with its name. The failure returns
    // from this helper alone and the calling test goes on. Choosing the entry already shown emits
    // no change signal.
    void choose(int id, const QString& entry) {
        auto* box = control<QComboBox>(id);
        const int index = box->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        box->setCurrentIndex(index);
    }
    // The text is sent as key presses, so it meets the same length limit as the operator's typing.
    // An empty text splits into one empty line, which leaves the field cleared.
    void type_remark(const QString& text) {
        auto* remark = control<QPlainTextEdit>(ctl::kRemark);
        remark->selectAll();
        QTest::keyClick(remark, Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A line break is typed as Return between two lines, not before the first.
            if (i > 0)
                QTest::keyClick(remark, Qt::Key_Return);
            QTest::keyClicks(remark, lines[i]);
        }
    }
    // The remark is retyped each time, so leaving it out clears what an earlier task left in the
    // field.
    void add_task_at(const QTime& t, const QString& remark = {}) {
        set_time(ctl::kTaskTime, t);
        type_remark(remark);
        click(ctl::kAdd);
    }
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the table. ControlModifier adds the row to the selection instead of replacing it.
    void click_row(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTableWidgetItem* item = list()->item(row, 1);
        QVERIFY(item);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->visualItemRect(item).center());
    }
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < list()->rowCount(); ++r)
            out << (list()->item(r, c) ? list()->item(r, c)->text() : QStringLiteral("<none>"));
        return out;
    }
    // What the editor said. The serial link reports its port on its own ("TIP") whenever its reader
    // gets to it; that is not the editor's business here.
    std::vector<FakeMessages::Entry> editor_messages() const {
        std::vector<FakeMessages::Entry> out;
        for (auto& e : messages.entries())
            if (e.caption != kTipCaption)
                out.push_back(e);
        return out;
    }
    std::vector<std::string> editor_texts() const {
        std::vector<std::string> out;
        for (const auto& e : editor_messages())
            out.push_back(e.text);
        return out;
    }
    // Reads the buttons themselves, not the editor's state, and returns zone numbers counted from
    // 1 in rising order.
    std::vector<int> open_zone_buttons() {
        std::vector<int> open;
        for (int n = 1; n <= kZoneCount; ++n)
            if (zone(n)->state() == CStateButton::kOpen)
                open.push_back(n);
        return open;
    }
};

// The window shows exactly what the editor holds.
void verify_zone_buttons_follow_zones(Window& w) {
    // Three records of a zone have to agree: the editor's flag ("1," means open), the state of the
    // button, and the editor's note of how the button was last drawn. The arrays count from 0, so
    // zone n is at n - 1.
    for (int n = 1; n <= kZoneCount; ++n) {
        const bool flag_open = w.state().zone_flags[n - 1] == "1,";
        QCOMPARE(w.zone(n)->state() == CStateButton::kOpen, flag_open);
        QCOMPARE(w.state().zone_drawn_open[n - 1], flag_open);
    }
}

// ---- pictures of a zone button ----

QImage picture(CStateButton& b) {
    // Renders the button into an image of a fixed pixel format, so that colours can be read the
    // same way whatever the screen's format.
    return b.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor pixel(const QImage& img, int x, int y) {
    return QColor(img.pixel(x, y));
}

// A colour as a plain RGB value, so that colours held in different colour models compare by what
// they show.
QColor plain(const QColor& c) {
    return QColor(c.rgb());
}

// The bounding box of the pixels near a colour.
QRect ink_box(const QImage& img, const QColor& ink) {
    // Starts empty and grows by one pixel at a time; it stays empty if nothing matches. A channel
    // may differ by up to 69, which lets in softened glyph edges but not the fill: blue ink (0, 0,
    // 255) is 210 away from the open fill in red.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = pixel(img, x, y);
            if (std::abs(c.red() - ink.red()) < 70 && std::abs(c.green() - ink.green()) < 70 &&
                std::abs(c.blue() - ink.blue()) < 70)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

// Apart from the two that test a CStateButton by itself or supply data, the tests drive a whole
// main window through Window and check three places: the widgets, the editor's state and the
// database rows.
class TestEditorWindow : public QObject {
    Q_OBJECT

    QString m_saved_cwd;

private Q_SLOTS:
    // Runs before every test function and data row, ahead of the directory change in Window's
    // constructor.
    void init() { m_saved_cwd = QDir::currentPath(); }
    // Runs after a failed test as well, so the next one does not start in the directory of a
    // database that is gone.
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    // ---- the zone button ----

    void zoneButtonLooks_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("caption");
        QTest::newRow("closed") << int(CStateButton::kClosed) << QColor(250, 180, 200) << QColor(0, 0, 0);
        QTest::newRow("open") << int(CStateButton::kOpen) << QColor(210, 255, 210) << QColor(0, 0, 255);
    }
    void zoneButtonLooks() {
        QFETCH(int, state);
        QFETCH(QColor, fill);
        QFETCH(QColor, caption);
        // The button stands alone here, without a window or a zone, so just its drawing is tested.
        CStateButton b(QStringLiteral("17"));
        // The pixel positions below depend on this size: the last column is 119 and the last row
        // 59.
        b.resize(120, 60);
        b.set_state(state);
        QCOMPARE(b.state(), state);
        const QImage img = picture(b);
        const QPalette pal = b.palette();
        const int r = img.width() - 1, bottom = img.height() - 1;
        const bool open = state == CStateButton::kOpen;

        // The fill everywhere inside the edges, away from the caption and the focus rectangle.
        for (QPoint p : {QPoint(3, 3), QPoint(r - 3, bottom - 3), QPoint(10, 30), QPoint(5, 5), QPoint(r - 5, 5)})
            QCOMPARE(pixel(img, p.x(), p.y()), fill);
        // The raised edge: its inner ring always shows; its outer ring lies under the dark frame when open.
        QCOMPARE(pixel(img, 20, 1), plain(pal.color(QPalette::Light)));
        QCOMPARE(pixel(img, 1, 20), plain(pal.color(QPalette::Light)));
        // Bottom and right take the dark colour where top and left take the light one, which makes
        // the edge look raised.
        QCOMPARE(pixel(img, 20, bottom - 1), plain(pal.color(QPalette::Dark)));
        QCOMPARE(pixel(img, r - 1, 20), plain(pal.color(QPalette::Dark)));
        // The outermost ring differs by state: the palette's edge colours when closed, a dark grey
        // and black frame when open.
        QCOMPARE(pixel(img, 20, 0), open ? QColor(51, 51, 51) : plain(pal.color(QPalette::Midlight)));
        QCOMPARE(pixel(img, 0, 20), open ? QColor(51, 51, 51) : plain(pal.color(QPalette::Midlight)));
        QCOMPARE(pixel(img, 20, bottom), open ? QColor(0, 0, 0) : plain(pal.color(QPalette::Shadow)));
        QCOMPARE(pixel(img, r, 20), open ? QColor(0, 0, 0) : plain(pal.color(QPalette::Shadow)));
        // The focus rectangle, four pixels in: every other pixel inverted.
        const QColor inverted(255 - fill.red(), 255 - fill.green(), 255 - fill.blue());
        // Inverted pixels are those whose x + y is even: (4,4), (6,4) and (4,6) are, (5,4) is not.
        // For the open fill (210, 255, 210) the inverse is (45, 0, 45). A closed button shows
        // plain fill at all of these points.
        QCOMPARE(pixel(img, 4, 4), open ? inverted : fill);
        QCOMPARE(pixel(img, 5, 4), fill);
        QCOMPARE(pixel(img, 6, 4), open ? inverted : fill);
        QCOMPARE(pixel(img, 4, 6), open ? inverted : fill);
        // The opposite corner is (115, 55), whose sum of 170 is even, so the pattern holds there
        // too.
        QCOMPARE(pixel(img, r - 4, bottom - 4), open ? inverted : fill);

        // The caption in its colour, centred on one line.
        const QRect ink = ink_box(img.copy(8, 8, img.width() - 16, img.height() - 16), caption).translated(8, 8);
        // The search left out an eight-pixel margin, so frame and focus rectangle cannot count as
        // ink, and the box was shifted back to the button's coordinates. An empty box has no
        // useful centre and is ruled out before the centring checks.
        QVERIFY(!ink.isEmpty());
        QVERIFY2(std::abs(ink.center().x() - img.width() / 2) <= 3, qPrintable(QString::number(ink.center().x())));
        QVERIFY2(std::abs(ink.center().y() - img.height() / 2) <= 4, qPrintable(QString::number(ink.center().y())));
        // The limits leave room for two digits on a single line; a wrapped or stretched caption
        // would exceed them.
        QVERIFY(ink.width() < 40 && ink.height() < 30);
    }

    // The drawn state is the zone's: it changes with a switch, by mouse or by the space bar, never
    // on the press itself, and not at all when the switch fails.
    void zoneButtonFollowsItsZone_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("space bar") << true;
    }
    void zoneButtonFollowsItsZone() {
        QFETCH(bool, keyboard);
        Window w;
        w.start();
        CStateButton* b = w.zone(3);
        // Switches the zone by the input under test. The space bar acts on the focused widget,
        // hence setFocus() first.
        auto activate = [&] {
            if (keyboard) {
                b->setFocus();
                QTest::keyClick(b, Qt::Key_Space);
            } else {
                QTest::mouseClick(b, Qt::LeftButton);
            }
        };
        QCOMPARE(b->state(), CStateButton::kClosed);
        // Press and release are sent apart so that the state in between can be checked; this first
        // switch uses the mouse in both data rows.
        QTest::mousePress(b, Qt::LeftButton);
        QCOMPARE(b->state(), CStateButton::kClosed); // a press alone changes nothing
        QTest::mouseRelease(b, Qt::LeftButton);
        QCOMPARE(b->state(), CStateButton::kOpen);
        // Zone 3 is the third bit of its byte, 1 << 2 = 4, so its open value is 0x04. The index 2
        // is the zone number less one.
        QCOMPARE(qs(w.state().zone_values[2]), qs("0x04,"));
        activate();
        QCOMPARE(b->state(), CStateButton::kClosed);
        QCOMPARE(qs(w.state().zone_values[2]), qs("0x00,"));
        activate();
        QCOMPARE(b->state(), CStateButton::kOpen);
        QCOMPARE(qs(w.state().zone_flags[2]), qs("1,"));
        verify_zone_buttons_follow_zones(w);

        // A zone without its row cannot be switched: "Exception!", and the button stays as it was.
        exec_sql(w.database(), "DELETE FROM ZoneStateTable WHERE ZoneName = '3'");
        // The zone is open at this point, so a switch that went ahead would close it; staying open
        // shows that the failed update left the button alone.
        activate();
        QCOMPARE(w.editor_texts(), std::vector<std::string>{"Exception!"});
        QCOMPARE(b->state(), CStateButton::kOpen);
        verify_zone_buttons_follow_zones(w);
        // isHidden() tells whether a button was hidden itself, independent of whether its window
        // is on screen.
        QVERIFY(w.zone(21)->isHidden() && w.zone(24)->isHidden());
    }

    // ---- start-up ----

    void startUpShowsMondaysFirstTask() {
        Window w;
        // The rows must be in place before start(), because the window loads Monday during its
        // initialisation.
        w.prepare([](ScheduleDatabase& db) {
            insert_task(db, 1, 1, "07:15:30", "morning");
            insert_task(db, 1, 2, "12:00:00", "noon");
            exec_sql(db, "UPDATE PreSendTable SET H_PowerOn='0x06,', M_PowerOn='0x1e,', H_PowerOff='0x16,', "
                         "M_PowerOff='0x00,' WHERE week='0x01,'");
        });
        w.start(false);

        // The editor's loading runs inside the window's start-up hooks, in their order.
        std::vector<std::string> editor_steps;
        // The window reports other steps as well; keeping just these six tests their order without
        // fixing what runs between them.
        for (const auto& s : w.steps)
            if (s == "load_zone_values" || s == "select_monday" || s == "load_lookup_choices" || s == "init_editor" ||
                s == "load_task_list" || s == "select_first_row")
                editor_steps.push_back(s);
        QCOMPARE(editor_steps, (std::vector<std::string>{"load_zone_values", "select_monday", "load_lookup_choices",
                                                         "init_editor", "load_task_list", "select_first_row"}));
        QVERIFY(w.editor_messages().empty());

        QCOMPARE(w.column(0), QStringList({"1", "2"}));
        QCOMPARE(w.column(2), QStringList({"CD", "CD"}));
        // The current row and the selected row are separate things in Qt, so both are checked.
        QCOMPARE(w.list()->currentRow(), 0);
        QCOMPARE(w.list()->selectionModel()->selectedRows().size(), 1);
        // The window's own focusWidget() works although the window was never shown; the
        // application-wide one needs an active window.
        QCOMPARE(w.window->focusWidget(), w.list());
        QVERIFY(w.control<QPushButton>(ctl::kMonday)->isChecked());
        QCOMPARE(w.control<QTimeEdit>(ctl::kTaskTime)->time(), QTime(7, 15, 30));
        // The stored hex pairs decode to hour and minute: 0x06 and 0x1e are 6 and 30, and 0x16 and
        // 0x00 in the next check are 22 and 0.
        QCOMPARE(w.control<QTimeEdit>(ctl::kPowerOn)->time(), QTime(6, 30));
        QCOMPARE(w.control<QTimeEdit>(ctl::kPowerOff)->time(), QTime(22, 0));
        QCOMPARE(w.control<QPlainTextEdit>(ctl::kRemark)->toPlainText(), QStringLiteral("morning"));
        auto* media = w.control<QComboBox>(ctl::kMedia);
        QCOMPARE(media->count(), 5);
        QCOMPARE(media->currentText(), QStringLiteral("CD"));
        // Music is stored as a number in hex text, so 0x03 selects the entry "3".
        QCOMPARE(w.control<QComboBox>(ctl::kMusic)->currentText(), QStringLiteral("3"));
        QCOMPARE(w.open_zone_buttons(), std::vector<int>{1});
        verify_zone_buttons_follow_zones(w);
    }

    // ---- ADD, click, MODIFY, DELETE ----

    void workedExampleThroughTheWindow() {
        Window w;
        w.start();
        // Day buttons have consecutive ids, so Monday + 2 is WEDNESDAY, stored as day code 0x03.
        w.click(ctl::kMonday + 2);
        QCOMPARE(qs(w.state().current_day_code), qs("0x03,"));
        for (int h : {8, 9, 10})
            w.add_task_at(QTime(h, 0, 0), QStringLiteral("earlier"));
        // Three earlier tasks make the next one the fourth, which the expected step and AllSteps
        // rely on.
        QCOMPARE(w.column(0), QStringList({"1", "2", "3"}));

        // Differs from 08:00, 09:00 and 10:00 in hour, minute and second, and comes after them, so
        // the new task is the last of the day.
        w.set_time(ctl::kTaskTime, QTime(14, 30, 5));
        w.set_time(ctl::kPowerOn, QTime(6, 30));
        w.set_time(ctl::kPowerOff, QTime(22, 0));
        w.choose(ctl::kMedia, "CD");
        w.choose(ctl::kMode, "ALL");
        w.choose(ctl::kMusic, "12");
        // One zone from each byte of eight: 3 is bit 2 of the first (0x04), 9 is bit 0 of the
        // second (0x01) and 17 is bit 0 of the third (0x01).
        for (int n : {3, 9, 17})
            QTest::mouseClick(w.zone(n), Qt::LeftButton);
        w.type_remark("News\nand weather");
        w.click(ctl::kAdd);

        QVERIFY(w.editor_messages().empty());
        const auto tasks = day_tasks(w.database(), 3);
        QCOMPARE(tasks.size(), std::size_t{4});
        // Worked by hand from the choices above: 14:30:05 gives 0x0e, 0x1e, 0x05, track 12 gives
        // 0x0c, and the zones give 0x04,0x01,0x01. The same zones appear in roombits as 1 at the
        // third, ninth and seventeenth of 24 places.
        const Row expected_task = {{"Address", "0xfe,"},
                                   {"Len", "0x0c,"},
                                   {"Control", "0x01,"},
                                   {"week", "0x03,"},
                                   {"weektitle", "WEDNESDAY"},
                                   {"step", "0x04,"},
                                   {"steptitle", "4"},
                                   {"Hours", "0x0e,"},
                                   {"Minutes", "0x1e,"},
                                   {"Second", "0x05,"},
                                   {"media", "0x02,"},
                                   {"Music", "0x0c,"},
                                   {"mode", "0x02,"},
                                   {"zone", "0x04,0x01,0x01,"},
                                   {"PlayTime", "14:30:05"},
                                   {"remark", "News\nand weather"},
                                   {"roombits", "0,0,1,0,0,0,0,0,1,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,"}};
        // The field name is put on both sides so that a failure names the column that differs.
        for (const auto& [field, text] : expected_task)
            QCOMPARE(qs(field + "=" + tasks[3].at(field)), qs(field + "=" + text));
        // AllSteps is the day's task count, now 4. The power times 06:30 and 22:00 become 0x06,
        // 0x1e and 0x16, 0x00.
        const Row expected_header = {{"Address", "0xfe,"},    {"Len", "0x07,"},       {"Control", "0x0a,"},
                                     {"AllSteps", "0x04,"},   {"H_PowerOn", "0x06,"}, {"M_PowerOn", "0x1e,"},
                                     {"H_PowerOff", "0x16,"}, {"M_PowerOff", "0x00,"}};
        const Row wednesday = day_header(w.database(), 3);
        for (const auto& [field, text] : expected_header)
            QCOMPARE(qs(field + "=" + wednesday.at(field)), qs(field + "=" + text));
        // ADD was pressed for WEDNESDAY, yet the power times are expected in the headers of all
        // seven days.
        for (int day = 1; day <= 7; ++day) {
            const Row h = day_header(w.database(), day);
            QCOMPARE(qs(h.at("H_PowerOn") + h.at("M_PowerOn") + h.at("H_PowerOff") + h.at("M_PowerOff")),
                     qs("0x06,0x1e,0x16,0x00,"));
        }

        QCOMPARE(w.list()->rowCount(), 4);
        QStringList shown;
        // Column order: step, time, media, mode, music name, remark. The calls to column() in
        // other tests rely on these numbers.
        for (int c = 0; c < 6; ++c)
            shown << w.list()->item(3, c)->text();
        QCOMPARE(shown, QStringList({"4", "14:30:05", "CD", "ALL", "12", "News\nand weather"}));
        // ADD leaves the editors as they were.
        QCOMPARE(w.open_zone_buttons(), (std::vector<int>{3, 9, 17}));
        QCOMPARE(w.control<QComboBox>(ctl::kMode)->currentText(), QStringLiteral("ALL"));
        QVERIFY(w.control<QPushButton>(ctl::kMonday + 2)->isChecked());
    }

    // The REMARK field holds at most 100 characters, as a one-line edit with that maximum length
    // does: typing beyond it is dropped, a paste is cut to fit at its end (a character outside the
    // 16-bit range is one and is never split), and ADD stores what the field shows. A remark
    // stored longer is shown whole and does not grow.
    void remarkFieldHoldsItsLimit() {
        Window w;
        w.prepare([](ScheduleDatabase& db) { insert_task(db, 1, 1, "07:00:00", std::string(150, 'r')); });
        w.start();
        auto* remark = w.control<QPlainTextEdit>(ctl::kRemark);
        QCOMPARE(remark->toPlainText(), QString(150, 'r'));
        // The field already holds 150 characters, over the limit, so a further key is dropped
        // while the long text is left uncut.
        QTest::keyClicks(remark, "q");
        QCOMPARE(remark->toPlainText(), QString(150, 'r'));

        const QString a99(99, 'a');
        w.type_remark(a99 + "bcd");
        // Ninety-nine characters leave room for one: "b" is kept, "c" and "d" are dropped.
        QCOMPARE(remark->toPlainText(), a99 + "b");
        w.type_remark("xy");
        // Puts the cursor between "x" and "y", so the paste has text on both sides.
        remark->moveCursor(QTextCursor::Start);
        remark->moveCursor(QTextCursor::NextCharacter);
        remark->insertPlainText(QString(200, 'z'));
        // The two characters present leave room for 98 of the 200 pasted. The paste loses its own
        // end, and the "y" behind it is not pushed out.
        QCOMPARE(remark->toPlainText(), "x" + QString(98, 'z') + "y");
        // The editor's copy of the remark has to follow the cut text, since it is what ADD works
        // from.
        QCOMPARE(qs(w.state().remark), remark->toPlainText());

        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        w.type_remark(a99);
        remark->insertPlainText(smile + smile);
        // One of the two fits as the hundredth character although it takes two QChars, so the
        // QString is 101 long. A limit counted in QChars would have refused it or cut it in half.
        QCOMPARE(remark->toPlainText(), a99 + smile);
        w.set_time(ctl::kTaskTime, QTime(8, 0, 0));
        w.click(ctl::kAdd);
        // Index 1, because 08:00 comes after the prepared 07:00 task.
        QCOMPARE(qs(day_tasks(w.database(), 1)[1].at("remark")), a99 + smile);
    }

    void clickOnARowLoadsItsTask() {
        Window w;
        w.start();
        w.click(ctl::kMonday + 1);
        w.choose(ctl::kMedia, "CD");
        w.choose(ctl::kMode, "REPEAT ALL");
        w.choose(ctl::kMusic, "7");
        for (int n : {1, 12, 20})
            QTest::mouseClick(w.zone(n), Qt::LeftButton);
        w.add_task_at(QTime(7, 5, 9), QStringLiteral("line one\nline two"));
        // ADD leaves the zones open, so clicking them again closes them and the second task gets
        // zone 5 alone.
        for (int n : {1, 12, 20})
            QTest::mouseClick(w.zone(n), Qt::LeftButton);
        w.choose(ctl::kMedia, "AUX");
        // A media without modes and without its tracks: both lists empty and disabled.
        QCOMPARE(w.control<QComboBox>(ctl::kMode)->count(), 0);
        // An empty list must be disabled too, so that the operator cannot open a box without
        // choices.
        QVERIFY(!w.control<QComboBox>(ctl::kMode)->isEnabled());
        QVERIFY(!w.control<QComboBox>(ctl::kMusic)->isEnabled());
        QTest::mouseClick(w.zone(5), Qt::LeftButton);
        w.add_task_at(QTime(9, 0, 0), QStringLiteral("aux"));
        // The two tasks differ in media, mode, track, zones and remark, so a value left over from
        // the other row would show up after a click.
        QCOMPARE(w.column(2), QStringList({"CD", "AUX"}));
        QCOMPARE(w.column(3), QStringList({"REPEAT ALL", ""}));
        QCOMPARE(w.column(4), QStringList({"7", ""}));

        // The editors still hold the AUX task here, so the CD values below can come only from
        // loading the clicked row.
        w.click_row(0);
        QCOMPARE(w.list()->currentRow(), 0);
        QCOMPARE(w.control<QTimeEdit>(ctl::kTaskTime)->time(), QTime(7, 5, 9));
        QCOMPARE(w.control<QPlainTextEdit>(ctl::kRemark)->toPlainText(), QStringLiteral("line one\nline two"));
        auto* media = w.control<QComboBox>(ctl::kMedia);
        auto* mode = w.control<QComboBox>(ctl::kMode);
        auto* music = w.control<QComboBox>(ctl::kMusic);
        QCOMPARE(media->currentText(), QStringLiteral("CD"));
        QCOMPARE(mode->currentText(), QStringLiteral("REPEAT ALL"));
        QVERIFY(mode->isEnabled());
        QCOMPARE(music->currentText(), QStringLiteral("7"));
        QVERIFY(music->isEnabled());
        QStringList modes;
        for (int i = 0; i < mode->count(); ++i)
            modes << mode->itemText(i);
        // The number of entries in the box is compared with the editor's own list, which shows
        // that MODE was filled again after AUX had emptied it.
        QCOMPARE(modes.size(), static_cast<qsizetype>(w.state().mode_list.entries.size()));
        QCOMPARE(w.open_zone_buttons(), (std::vector<int>{1, 12, 20}));
        verify_zone_buttons_follow_zones(w);

        w.click_row(1);
        QCOMPARE(media->currentText(), QStringLiteral("AUX"));
        QCOMPARE(qs(w.state().media_code), qs("0x09,"));
        QVERIFY(!music->isEnabled());
        // Zones 1, 12 and 20 were open for the other row, so loading a task must close zones as
        // well as open them.
        QCOMPARE(w.open_zone_buttons(), std::vector<int>{5});
        QCOMPARE(w.control<QPlainTextEdit>(ctl::kRemark)->toPlainText(), QStringLiteral("aux"));
    }

    // A click beside the rows is a click on the list: with no row marked it only refreshes the
    // MODE and MUSIC NAME choices for the media shown, so their earlier selections are lost.
    void clickBesideTheRows() {
        Window w;
        w.start();
        w.choose(ctl::kMedia, "CD");
        w.choose(ctl::kMode, "ALL");
        w.choose(ctl::kMusic, "9");
        // With no rows in the table, the point (20, 20) clicked next cannot hit one.
        QCOMPARE(w.list()->rowCount(), 0);
        QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QCOMPARE(w.control<QComboBox>(ctl::kMedia)->currentText(), QStringLiteral("CD"));
        // MODE falls back from "ALL" to "ONE", and MUSIC NAME below from "9" to "1", the first
        // entries of the refreshed lists; the media itself is kept.
        QCOMPARE(w.control<QComboBox>(ctl::kMode)->currentText(), QStringLiteral("ONE"));
        QCOMPARE(w.control<QComboBox>(ctl::kMusic)->currentText(), QStringLiteral("1"));
        QVERIFY(w.editor_messages().empty());
    }

    void modifyMovesTheFirstTaskLast() {
        Window w;
        w.start();
        w.add_task_at(QTime(8, 0, 0), QStringLiteral("first"));
        w.add_task_at(QTime(9, 0, 0), QStringLiteral("second"));
        w.add_task_at(QTime(10, 0, 0), QStringLiteral("third"));
        w.click_row(0);
        QCOMPARE(w.control<QPlainTextEdit>(ctl::kRemark)->toPlainText(), QStringLiteral("first"));
        // Later than the other two tasks, so the changed row has to move from first place to last.
        w.set_time(ctl::kTaskTime, QTime(23, 0, 0));
        QTest::mouseClick(w.zone(2), Qt::LeftButton);
        w.click(ctl::kModify);

        QVERIFY(w.editor_messages().empty());
        // Steps are numbered again in time order: the old steps 2 and 3 become 1 and 2, and the
        // changed task becomes 3.
        QCOMPARE(w.column(0), QStringList({"1", "2", "3"}));
        QCOMPARE(w.column(1), QStringList({"09:00:00", "10:00:00", "23:00:00"}));
        QCOMPARE(w.column(5), QStringList({"second", "third", "first"}));
        const auto tasks = day_tasks(w.database(), 1);
        // Three fields are checked as one text: the remark "first", the step 0x03, and the first
        // four characters of roombits, "0,1,", which say zone 1 closed and zone 2 open.
        QCOMPARE(qs(tasks[2].at("remark") + tasks[2].at("step") + tasks[2].at("roombits").substr(0, 4)),
                 qs("first0x03,0,1,"));
        // MODIFY moves a task without adding one, so the count stays at three.
        QCOMPARE(qs(day_header(w.database(), 1).at("AllSteps")), qs("0x03,"));

        // Without a marked row there is nothing to modify.
        w.click(ctl::kMonday + 4);
        // FRIDAY has no tasks, so no row is marked. The message is the sole one of the test, as
        // the first MODIFY was silent.
        w.click(ctl::kModify);
        QCOMPARE(w.editor_texts(), std::vector<std::string>{"Please select the item you want to modify."});
    }

    void deleteRowsTwoAndFourOfFive() {
        Window w;
        w.start();
        const QStringList remarks = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < 5; ++i)
            w.add_task_at(QTime(8 + i, 0, 0), remarks[i]);
        QCOMPARE(qs(day_header(w.database(), 1).at("AllSteps")), qs("0x05,"));
        // Rows count from 0, so rows 1 and 3 are the tasks "b" and "d".
        w.click_row(1);
        // Without Ctrl this click would drop the first row and leave one selected.
        w.click_row(3, Qt::ControlModifier);
        QCOMPARE(w.list()->selectionModel()->selectedRows().size(), 2);
        // Queued before the click, because DELETE asks its question while the click is still being
        // handled.
        w.messages.queue_answers({true});
        w.click(ctl::kDelete);

        const auto entries = w.editor_messages();
        QCOMPARE(entries.size(), std::size_t{1});
        QCOMPARE(entries[0].text, std::string("Are you sure you want to remove the items?"));
        QCOMPARE(entries[0].caption, std::string("Confirm Operation"));
        QVERIFY(entries[0].question);
        // The three remaining steps 1, 3 and 5 are renumbered without gaps.
        QCOMPARE(w.column(0), QStringList({"1", "2", "3"}));
        QCOMPARE(w.column(5), QStringList({"a", "c", "e"}));
        // The header's count follows the rows: 5 - 2 = 3.
        QCOMPARE(qs(day_header(w.database(), 1).at("AllSteps")), qs("0x03,"));
        QCOMPARE(day_tasks(w.database(), 1).size(), std::size_t{3});
        // A selection kept by row number would now mark other tasks, which a second DELETE would
        // remove.
        QVERIFY(w.list()->selectionModel()->selectedRows().isEmpty());
    }

    // ---- COPY and OPEN ----

    // The dialog copies within the schedule the window holds, also once OPEN has replaced it.
    void copyReloadsTheTaskList_data() {
        QTest::addColumn<bool>("opened"); // the tasks came with a file chosen by OPEN
        QTest::newRow("the schedule started with") << false;
        QTest::newRow("the schedule OPEN put in place") << true;
    }
    void copyReloadsTheTaskList() {
        QFETCH(bool, opened);
        // Both data rows use the same two tasks, written into either the database at start-up or
        // the one chosen by OPEN.
        const auto fill = [](ScheduleDatabase& db) {
            insert_task(db, 1, 1, "06:00:00", "copied");
            insert_task(db, 1, 2, "07:00:00", "copied too");
        };
        Window w;
        TestDb chosen;
        if (opened) {
            // Declared inside this block so that the connection is closed before the window opens
            // the same file.
            ScheduleDatabase db(kTestPassword);
            db.connect(chosen.path());
            fill(db);
        } else
            w.prepare(fill);
        w.start();
        if (opened) {
            // OPEN takes this path from the queue instead of showing a file dialog.
            w.files.answers = {chosen.path()};
            w.click(ctl::kOpen);
        }
        // TUESDAY is the day on display and has no tasks yet, so rows can show up later only
        // through the copy and a reload of the list.
        w.click(ctl::kMonday + 1);
        QCOMPARE(w.list()->rowCount(), 0);

        bool copied = false;
        // The click on COPY does not return until the dialog closes. The timer is therefore set
        // beforehand and fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CCopyMissionDialog*>(QApplication::activeModalWidget());
            // If another widget is modal or none is, the lambda leaves copied false and the check
            // after the click fails.
            if (!dialog)
                return;
            auto* targets = dialog->control_as<QListWidget>(copy_ctl::kTargetList);
            for (int i = 0; i < targets->count(); ++i)
                if (targets->item(i)->text() == QStringLiteral("TUESDAY"))
                    targets->item(i)->setCheckState(Qt::Checked);
            // The source is the dialog's starting choice, MONDAY, where fill() put the tasks.
            dialog->on_copy();
            copied = true;
            dialog->reject(); // the close question is answered OK by default
        });
        w.click(ctl::kCopy);
        // Shows that the timer really reached the dialog; the row check alone could not tell why
        // nothing was copied.
        QVERIFY(copied);
        QCOMPARE(w.column(5), QStringList({"copied", "copied too"}));
    }

    void openShowsEveryZoneClosed() {
        Window w;
        w.start();
        for (int n : {2, 5, 11})
            QTest::mouseClick(w.zone(n), Qt::LeftButton);
        // The zones stay open when the day changes, so the task added to THURSDAY carries all
        // three.
        w.click(ctl::kMonday + 3);
        w.add_task_at(QTime(5, 0, 0), QStringLiteral("old file"));
        QCOMPARE(w.open_zone_buttons(), (std::vector<int>{2, 5, 11}));

        TestDb chosen; // no tasks: nothing is shown after the reload
        w.files.answers = {chosen.path()};
        w.click(ctl::kOpen);

        QVERIFY(w.editor_messages().empty());
        // Open zones belong to the schedule that was replaced and must not carry over into the
        // chosen one.
        QVERIFY(w.open_zone_buttons().empty());
        verify_zone_buttons_follow_zones(w);
        QCOMPARE(w.list()->rowCount(), 0);
        // OPEN returns to MONDAY although THURSDAY was on display before.
        QVERIFY(w.control<QPushButton>(ctl::kMonday)->isChecked());
        QVERIFY(!w.control<QPushButton>(ctl::kMonday + 3)->isChecked());
        QCOMPARE(w.control<QTimeEdit>(ctl::kTaskTime)->time(), QTime(0, 0, 0));
        // The first zone click after OPEN opens its zone and draws it open.
        QTest::mouseClick(w.zone(2), Qt::LeftButton);
        QCOMPARE(w.open_zone_buttons(), std::vector<int>{2});
        // The flag is checked along with the drawing: if OPEN had reset just one of them, this
        // click would have closed the zone or drawn it wrongly.
        QCOMPARE(qs(w.state().zone_flags[1]), qs("1,"));
    }
};

// Runs the tests in one process, which is why state shared by the process, such as the working
// directory, must be restored between them.
QTEST_MAIN(TestEditorWindow)
#include "test_editor_window.moc"
