// The main window's editing beyond its classic controls, through the real widgets: times typed
// into the pickers, MUSIC NAME found by a typed number or name, track and zone names in the lists,
// ALL and NONE, and the ZONES column.

#include "EditorWindow.h"
#include "store/ScheduleNames.h"
#include "ui/EditingAids.h"
#include "ui/NamesDialog.h"
#include "ui/TypedTimeEdit.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>

#include <numeric>

namespace {

// The window shown and active, so that the focus moves as it does for the operator.
void start_active(Window& w) {
    w.start();
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
}

QLineEdit* field_of(QTimeEdit* picker) {
    return picker->findChild<QLineEdit*>();
}

bool whole_field_selected(QTimeEdit* picker) {
    const QLineEdit* field = field_of(picker);
    return field->hasSelectedText() && field->selectedText() == field->text();
}

TimeValue editor_time(const Window& w, int id) {
    const EditorState& s = w.state();
    return id == ctl::kTaskTime ? s.task_time : id == ctl::kPowerOn ? s.power_on_time : s.power_off_time;
}

void name(Window& w, NamedKind kind, const NameMap& names) {
    w.prepare([&](ScheduleDatabase& db) { write_names(db, kind, names, kZonesShown); });
}

} // namespace

class TestEditorWindowAids : public QObject {
    Q_OBJECT

    QString m_saved_cwd;
    int m_saved_interval = 0;

private Q_SLOTS:
    void init() {
        m_saved_cwd = QDir::currentPath();
        // A typed search goes on while keys follow each other within this interval: here the keys
        // of one search always do, however busy the machine.
        m_saved_interval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(600000);
    }
    void cleanup() {
        QApplication::setKeyboardInputInterval(m_saved_interval);
        QDir::setCurrent(m_saved_cwd);
    }

    // ---- typed times ----

    void typedTimes_data() {
        QTest::addColumn<QString>("reach"); // how the field is reached: tab, click, click again or ctrl+a
        QTest::addColumn<int>("picker");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("end"); // the key that takes it: enter or tab
        QTest::addColumn<QTime>("expected");
        QTest::addColumn<bool>("taken");
        const int task = ctl::kTaskTime, on = ctl::kPowerOn;
        QTest::newRow("0830") << "click" << task << "0830"
                              << "enter" << QTime(8, 30) << true;
        QTest::newRow("830") << "tab" << task << "830"
                             << "enter" << QTime(8, 30) << true;
        QTest::newRow("0745 after a second click") << "click again" << task << "0745"
                                                   << "enter" << QTime(7, 45) << true;
        QTest::newRow("power after a second click") << "click again" << on << "615"
                                                    << "tab" << QTime(6, 15) << true;
        QTest::newRow("8:30") << "ctrl+a" << task << "8:30"
                              << "tab" << QTime(8, 30) << true;
        QTest::newRow("08:30:00") << "click" << task << "08:30:00"
                                  << "tab" << QTime(8, 30) << true;
        QTest::newRow("083015") << "click" << task << "083015"
                                << "enter" << QTime(8, 30, 15) << true;
        QTest::newRow("hour alone") << "click" << task << "8"
                                    << "enter" << QTime(8, 0) << true;
        QTest::newRow("dots") << "click" << task << "8.30"
                              << "enter" << QTime(8, 30) << true;
        QTest::newRow("last second") << "click" << task << "235959"
                                     << "enter" << QTime(23, 59, 59) << true;
        QTest::newRow("power 1630") << "click" << on << "1630"
                                    << "enter" << QTime(16, 30) << true;
        QTest::newRow("power with :00") << "tab" << on << "07:30:00"
                                        << "enter" << QTime(7, 30) << true;
        QTest::newRow("hour 24") << "click" << task << "2400"
                                 << "enter" << QTime() << false;
        QTest::newRow("minute 60") << "click" << task << "8:60"
                                   << "enter" << QTime() << false;
        QTest::newRow("second 61") << "click" << task << "08:30:61"
                                   << "tab" << QTime() << false;
        QTest::newRow("seven digits") << "click" << task << "0830001"
                                      << "enter" << QTime() << false;
        QTest::newRow("dangling colon") << "click" << task << "8:"
                                        << "enter" << QTime() << false;
        QTest::newRow("no hour") << "click" << task << ":30"
                                 << "tab" << QTime() << false;
        QTest::newRow("power seconds") << "click" << on << "07:30:15"
                                       << "enter" << QTime() << false;
    }
    // What is typed replaces the field once it is reached, whichever way it was reached; a text
    // that is no time stays in the field, marked, the picker's time as it was, and ADD stores
    // nothing until it is mended or given up with Escape.
    void typedTimes() {
        QFETCH(QString, reach);
        QFETCH(int, picker);
        QFETCH(QString, typed);
        QFETCH(QString, end);
        QFETCH(QTime, expected);
        QFETCH(bool, taken);
        Window w;
        start_active(w);
        auto* edit = w.control<TypedTimeEdit>(picker);
        QVERIFY(edit);
        const QTime before = picker == ctl::kTaskTime ? QTime(10, 11, 12) : QTime(10, 11);
        w.set_time(picker, before);
        reach_field(edit, reach);
        if (reach != "click again")
            QTRY_VERIFY(whole_field_selected(edit));

        QTest::keyClicks(edit, typed);
        QCOMPARE(field_of(edit)->text(), typed);
        QTest::keyClick(edit, end == "enter" ? Qt::Key_Return : Qt::Key_Tab);
        // Enter takes the time: it does not end the window as it does elsewhere in it.
        QVERIFY(w.window->isVisible());
        if (taken) {
            QVERIFY(!edit->refused());
            QCOMPARE(edit->time(), expected);
            QCOMPARE(editor_time(w, picker), to_time_value(expected));
            return;
        }
        QVERIFY(edit->refused());
        QVERIFY2(edit->toolTip().contains(QStringLiteral("is not a time")), qPrintable(edit->toolTip()));
        QCOMPARE(field_of(edit)->text(), typed);
        QCOMPARE(edit->time(), before);
        QCOMPARE(editor_time(w, picker), to_time_value(before));
        w.click(ctl::kAdd);
        QVERIFY(day_tasks(w.database(), 1).empty());
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(w.window->isVisible());
        QVERIFY(!edit->refused());
        QCOMPARE(field_of(edit)->text(), before.toString(edit->displayFormat()));
    }

    // ADD and MODIFY take a time still being typed, even from their shortcut keys, which leave the
    // focus where it is.
    void addTakesTheTimeBeingTyped_data() {
        QTest::addColumn<bool>("shortcut");
        QTest::newRow("button") << false;
        QTest::newRow("Alt+A") << true;
    }
    void addTakesTheTimeBeingTyped() {
        QFETCH(bool, shortcut);
        Window w;
        start_active(w);
        w.choose(ctl::kMedia, "CD");
        auto* edit = w.control<TypedTimeEdit>(ctl::kTaskTime);
        reach_field(edit, "click");
        QTRY_VERIFY(whole_field_selected(edit));
        QTest::keyClicks(edit, "745");
        if (shortcut)
            QTest::keyClick(w.window.get(), Qt::Key_A, Qt::AltModifier);
        else
            w.click(ctl::kAdd);
        // A mnemonic clicks its button a moment after the key.
        QTRY_COMPARE(w.column(1), QStringList{"07:45:00"});
        QCOMPARE(edit->time(), QTime(7, 45));
    }

    // Up and Down step the section that was under the cursor when the field was reached.
    void stepsTheSectionUnderTheCursor_data() {
        QTest::addColumn<int>("cursor"); // where the click lands; -1: reached by Tab
        QTest::addColumn<int>("key");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("tab, hour down") << -1 << int(Qt::Key_Down) << QTime(9, 11, 12);
        QTest::newRow("minute up") << 4 << int(Qt::Key_Up) << QTime(10, 12, 12);
        QTest::newRow("second down") << 7 << int(Qt::Key_Down) << QTime(10, 11, 11);
    }
    void stepsTheSectionUnderTheCursor() {
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(QTime, expected);
        Window w;
        start_active(w);
        auto* edit = w.control<TypedTimeEdit>(ctl::kTaskTime);
        w.set_time(ctl::kTaskTime, QTime(10, 11, 12));
        if (cursor < 0) {
            edit->setFocus(Qt::TabFocusReason);
        } else {
            QLineEdit* field = field_of(edit);
            int x = 0;
            while (x < field->width() && field->cursorPositionAt(QPoint(x, field->height() / 2)) < cursor)
                ++x;
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(x + 1, field->height() / 2));
        }
        QTRY_VERIFY(whole_field_selected(edit));
        QTest::keyClick(edit, static_cast<Qt::Key>(key));
        QCOMPARE(edit->time(), expected);
        QCOMPARE(w.state().task_time, to_time_value(expected));
    }

    // ---- MUSIC NAME found by what is typed ----

    // Digits choose exactly the track of that number, whatever was chosen before; letters the
    // first track whose name begins with them. Each burst is typed after the list got the focus
    // afresh.
    void musicNameFindsTheTypedTrack_data() {
        QTest::addColumn<QStringList>("bursts");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1 after 20") << QStringList{"1"} << "1";
        QTest::newRow("100") << QStringList{"100"} << "100";
        QTest::newRow("no 256: 6") << QStringList{"256"} << "6";
        QTest::newRow("no track 0") << QStringList{"0"} << "20";
        QTest::newRow("fresh focus, fresh number") << QStringList{"1", "5"} << "5";
        QTest::newRow("name") << QStringList{"les"} << "17 Lesson bell";
        QTest::newRow("name, any case, blank inside") << QStringList{"ANTHEM L"} << "40 Anthem long";
        QTest::newRow("digits after a name") << QStringList{"anthem7"} << "7";
    }
    void musicNameFindsTheTypedTrack() {
        QFETCH(QStringList, bursts);
        QFETCH(QString, shown);
        Window w;
        name(w, NamedKind::Track, {{17, "Lesson bell"}, {40, "Anthem long"}});
        start_active(w);
        w.choose(ctl::kMedia, "CD");
        w.choose(ctl::kMusic, "20");
        auto* music = w.control<QComboBox>(ctl::kMusic);
        for (const QString& burst : bursts) {
            w.list()->setFocus();
            music->setFocus();
            QTRY_VERIFY(music->hasFocus());
            QTest::keyClicks(music, burst);
        }
        QCOMPARE(music->currentText(), shown);
        // The editor has the entry, by its number; ADD stores that track.
        QCOMPARE(qs(w.state().track_list.text()), shown.section(QLatin1Char(' '), 0, 0));
        w.click(ctl::kAdd);
        const auto tasks = day_tasks(w.database(), 1);
        QCOMPARE(tasks.size(), std::size_t{1});
        QCOMPARE(qs(tasks[0].at("Music")), qs(format_item(shown.section(QLatin1Char(' '), 0, 0).toInt())));
    }

    // ---- names, ZONES, ALL and NONE ----

    // The names stand beside the numbers in MUSIC NAME, the task list and the zone tooltips; the
    // stored task keeps the track's code and zone flags as ever.
    void namesBesideTheNumbers() {
        Window w;
        name(w, NamedKind::Track, {{17, "Lesson bell"}});
        name(w, NamedKind::Zone, {{3, "Hall"}, {7, "Yard"}});
        start_active(w);
        w.choose(ctl::kMedia, "CD");
        w.choose(ctl::kMusic, "17 Lesson bell");
        for (int n : {1, 2, 3, 4, 7})
            QTest::mouseClick(w.zone(n), Qt::LeftButton);
        w.add_task_at(QTime(8, 0));
        w.choose(ctl::kMusic, "18");
        QTest::mouseClick(w.zone(3), Qt::LeftButton);
        w.add_task_at(QTime(9, 0));

        QCOMPARE(w.column(4), (QStringList{"17 Lesson bell", "18"}));
        // The TRACK column makes room for the name.
        QVERIFY(w.list()->columnWidth(4) >=
                w.list()->fontMetrics().horizontalAdvance(QStringLiteral("17 Lesson bell")));
        QCOMPARE(w.column(6), (QStringList{QStringLiteral("1\u20134, 7"), "1, 2, 4, 7"}));
        QCOMPARE(w.list()->item(0, 6)->toolTip(), QStringLiteral("1, 2, 3 Hall, 4, 7 Yard"));
        QCOMPARE(w.zone(3)->toolTip(), QStringLiteral("Zone 3: Hall"));
        QCOMPARE(w.zone(4)->toolTip(), QStringLiteral("Zone 4"));
        const auto tasks = day_tasks(w.database(), 1);
        QCOMPARE(tasks[0].at("Music"), std::string("0x11,"));
        QCOMPARE(tasks[0].at("roombits"), std::string("1,1,1,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    }

    // The names dialog (F2, or the context menu) refuses a name that cannot be one and stays open
    // on it; what it accepts is stored and shown at once.
    void namesDialogStoresWhatItAccepts() {
        Window w;
        start_active(w);
        w.choose(ctl::kMedia, "CD");
        w.choose(ctl::kMusic, "5");
        bool refused_kept_open = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<NamesDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->table(NamedKind::Track)->item(4, 1)->setText(QStringLiteral("  Anthem "));
            dialog->table(NamedKind::Zone)->item(1, 1)->setText(QStringLiteral("Gym\tHall"));
            dialog->accept();
            refused_kept_open = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            dialog->table(NamedKind::Zone)->item(1, 1)->setText(QStringLiteral("Gym"));
            dialog->accept();
        });
        QTest::keyClick(w.window.get(), Qt::Key_F2);
        QVERIFY(refused_kept_open);
        QCOMPARE(w.editor_texts(), std::vector<std::string>{
                                       "Zone 2: a name cannot hold a tab, a line break or another control character."});
        const ScheduleNames stored = read_names(w.database());
        QCOMPARE(stored.tracks, (NameMap{{5, "Anthem"}}));
        QCOMPARE(stored.zones, (NameMap{{2, "Gym"}}));
        QCOMPARE(w.control<QComboBox>(ctl::kMusic)->currentText(), QStringLiteral("5 Anthem"));
        QCOMPARE(w.zone(2)->toolTip(), QStringLiteral("Zone 2: Gym"));
    }

    // OPEN brings the opened schedule's names with it, and drops the names of the one before.
    void openShowsTheOpenedNames() {
        Window w;
        name(w, NamedKind::Zone, {{4, "Old hall"}});
        start_active(w);
        QCOMPARE(w.zone(4)->toolTip(), QStringLiteral("Zone 4: Old hall"));
        TestDb chosen;
        {
            ScheduleDatabase db(kTestPassword);
            db.connect(chosen.path());
            write_names(db, NamedKind::Track, {{12, "Anthem"}}, kZonesShown);
        }
        w.files.answers = {chosen.path()};
        w.click(ctl::kOpen);
        QVERIFY(w.editor_messages().empty());
        QCOMPARE(w.zone(4)->toolTip(), QStringLiteral("Zone 4"));
        w.choose(ctl::kMedia, "CD");
        QVERIFY(w.control<QComboBox>(ctl::kMusic)->findText(QStringLiteral("12 Anthem")) >= 0);
    }

    // ALL and NONE sit inside AREA above the zone rows, right-aligned with them, and switch every
    // zone that has a button, by click or shortcut; an added task gets those zones.
    void allAndNone_data() {
        QTest::addColumn<bool>("shortcut");
        QTest::newRow("buttons") << false;
        QTest::newRow("shortcuts") << true;
    }
    void allAndNone() {
        QFETCH(bool, shortcut);
        Window w;
        start_active(w);
        EditingAids* aids = w.window->editing_aids();
        QPushButton* all = aids->all_zones();
        QPushButton* none = aids->no_zones();
        QCOMPARE(all->text(), QStringLiteral("ALL"));
        QCOMPARE(none->text(), QStringLiteral("NONE"));
        QVERIFY(all->isVisible() && none->isVisible());
        QVERIFY(all->geometry().bottom() < w.zone(1)->geometry().top());
        QCOMPARE(none->geometry().right(), w.zone(10)->geometry().right());
        QVERIFY(all->geometry().right() < none->geometry().left());
        QGroupBox* area = nullptr;
        for (auto* g : w.window->findChildren<QGroupBox*>())
            if (g->title() == QStringLiteral("AREA"))
                area = g;
        QVERIFY(area && area->geometry().contains(all->geometry()) && area->geometry().contains(none->geometry()));
        QVERIFY(all->toolTip().contains(QStringLiteral("Ctrl+Shift+A")));
        QVERIFY(none->toolTip().contains(QStringLiteral("Ctrl+Shift+N")));

        QTest::mouseClick(w.zone(5), Qt::LeftButton);
        if (shortcut)
            QTest::keyClick(w.window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QTest::mouseClick(all, Qt::LeftButton);
        std::vector<int> every(kZonesShown);
        std::iota(every.begin(), every.end(), 1);
        QCOMPARE(w.open_zone_buttons(), every);
        verify_zone_buttons_follow_zones(w);
        w.choose(ctl::kMedia, "CD");
        w.add_task_at(QTime(8, 0));
        QCOMPARE(w.column(6), QStringList{QStringLiteral("1\u201320")});

        if (shortcut)
            QTest::keyClick(w.window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QTest::mouseClick(none, Qt::LeftButton);
        QVERIFY(w.open_zone_buttons().empty());
        QVERIFY(w.editor_messages().empty());
    }

    // A zone that cannot be switched ends ALL there, with one message: the zones before it stay
    // open, as their buttons show.
    void allStopsAtAZoneThatCannotSwitch() {
        Window w;
        w.prepare([](ScheduleDatabase& db) { exec_sql(db, "DELETE FROM ZoneStateTable WHERE ZoneName = '7'"); });
        start_active(w);
        const std::size_t at_start = w.editor_messages().size();
        QTest::mouseClick(w.window->editing_aids()->all_zones(), Qt::LeftButton);
        QCOMPARE(w.open_zone_buttons(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        const auto texts = w.editor_texts();
        QCOMPARE(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(at_start), texts.end()),
                 std::vector<std::string>{"Exception!"});
    }

private:
    static void reach_field(TypedTimeEdit* edit, const QString& how) {
        QLineEdit* field = field_of(edit);
        if (how == "tab") {
            edit->setFocus(Qt::TabFocusReason);
            return;
        }
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
        if (how == "click again") {
            // A click into the field that has the focus already: the cursor lands in a section and
            // nothing is selected, where the picker's own typing took no digit.
            QTRY_VERIFY(whole_field_selected(edit));
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 4, field->height() / 2));
            QTRY_VERIFY(!field->hasSelectedText());
        }
        if (how == "ctrl+a") {
            QTRY_VERIFY(whole_field_selected(edit));
            // Inside one section first, as after a second click; then the whole field again.
            QTest::keyClick(edit, Qt::Key_Left);
            QVERIFY(!whole_field_selected(edit));
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        }
    }
};

QTEST_MAIN(TestEditorWindowAids)
#include "test_editor_window_aids.moc"
