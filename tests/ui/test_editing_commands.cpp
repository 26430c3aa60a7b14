// The main window's editing commands through its real widgets: undo and redo by keyboard, the day
// picker of ADD TO DAYS and COPY TASKS, the status line, the weekday marks and the power pickers.

#include "MainWindowShell.h"
#include "SqlProbe.h"
#include "ui/CopyMissionDialog.h"
#include "ui/EditingCommands.h"

#include <QListWidget>

namespace {

// The window up and active, so that its shortcuts reach it.
struct ActiveShell : Shell {
    ActiveShell() {
        QVERIFY(!init());
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    EditingCommands& editing() { return *window->editing(); }
    QString status() { return editing().status_line()->text(); }
    void add_at(const QTime& t) {
        control<QTimeEdit>(ctl::kTaskTime)->setTime(t);
        control<QPushButton>(ctl::kAdd)->click();
    }
    QStringList times() {
        QStringList out;
        auto* list = control<QTableWidget>(ctl::kTaskList);
        for (int r = 0; r < list->rowCount(); ++r)
            out << list->item(r, 1)->text();
        return out;
    }
    QStringList stored_times(int day) {
        QStringList out;
        for (const Row& t : day_tasks(window->database(), day))
            out << QString::fromStdString(t.at("PlayTime"));
        return out;
    }
    // Whether the weekday button's mark shows anything (a changed or never uploaded day).
    bool marked(int day) { return !editing().day_marks()[static_cast<std::size_t>(day - 1)]->pixmap().isNull(); }
};

struct PickerCall {
    QString title;
    std::uint8_t day = 0;
    bool others_only = false;
};

} // namespace

class TestEditingCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyboardUndoAndRedo_data() {
        QTest::addColumn<QKeySequence>("redo");
        QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y);
    }
    void keyboardUndoAndRedo() {
        QFETCH(QKeySequence, redo);
        ActiveShell s;
        QAction* undo = s.editing().undo_action();
        QVERIFY(!undo->isEnabled());
        s.add_at(QTime(8, 30, 0));
        s.add_at(QTime(9, 0, 0));
        QCOMPARE(s.times(), QStringList({"08:30:00", "09:00:00"}));
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->text(), QString("Undo ADD MONDAY 09:00:00"));
        QVERIFY2(undo->toolTip().contains("Ctrl+Z") && undo->toolTip().contains("2 step(s) of at most 200"),
                 qPrintable(undo->toolTip()));
        QVERIFY(s.window->actions().contains(undo));

        QTest::keySequence(s.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(s.times(), QStringList({"08:30:00"}));
        QCOMPARE(s.status(), QString("Undone: ADD MONDAY 09:00:00 (1 more to undo)."));
        QTest::keySequence(s.window.get(), redo);
        QCOMPARE(s.times(), QStringList({"08:30:00", "09:00:00"}));
        QCOMPARE(s.status(), QString("Redone: ADD MONDAY 09:00:00 (0 more to redo)."));
        QVERIFY(!s.editing().redo_action()->isEnabled());
    }

    // ADD TO DAYS asks for the days (the listed one ticked first) and adds the editors' task to each.
    void addToDaysThroughThePicker() {
        ActiveShell s;
        std::vector<PickerCall> calls;
        std::optional<std::vector<std::uint8_t>> answer;
        s.editing().set_day_chooser([&](const QString& title, std::uint8_t day, bool others_only) {
            calls.push_back({title, day, others_only});
            return answer;
        });
        s.control<QPushButton>(ctl::kMonday + 1)->click();
        s.control<QTimeEdit>(ctl::kTaskTime)->setTime(QTime(10, 15, 0));
        s.control<QPushButton>(edit_ctl::kAddToDays)->click(); // cancelled
        QCOMPARE(s.stored_times(2), QStringList());
        answer = std::vector<std::uint8_t>{1, 2, 5};
        s.editing().add_to_days_action()->trigger();
        QCOMPARE(calls.size(), std::size_t{2});
        QCOMPARE(calls[1].day, std::uint8_t{2});
        QVERIFY(!calls[1].others_only);
        for (int day : {1, 2, 5})
            QCOMPARE(s.stored_times(day), QStringList({"10:15:00"}));
        QCOMPARE(s.times(), QStringList({"10:15:00"}));
        QCOMPARE(s.status(), QString("Task 10:15:00 added to MONDAY, TUESDAY, FRIDAY. Warning: no zone is open; the "
                                     "day's power-on time equals its power-off time 00:00."));
        QVERIFY(s.editing().add_to_days_action()->toolTip().contains("Ctrl+Shift+D"));
        // One step takes all three back.
        QTest::keySequence(s.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        for (int day : {1, 2, 5})
            QCOMPARE(s.stored_times(day), QStringList());
    }

    // COPY TASKS copies the selected rows into the days chosen among the others.
    void copyTasksThroughThePicker() {
        ActiveShell s;
        PickerCall call;
        s.editing().set_day_chooser([&](const QString& title, std::uint8_t day, bool others_only) {
            call = {title, day, others_only};
            return std::optional<std::vector<std::uint8_t>>({3, 4});
        });
        s.editing().copy_tasks();
        QCOMPARE(s.status(), QString("Select the tasks to copy first."));
        for (int h : {7, 8, 12})
            s.add_at(QTime(h, 0, 0));
        auto* list = s.control<QTableWidget>(ctl::kTaskList);
        list->setFocus();
        list->selectRow(0);
        list->selectionModel()->select(list->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keySequence(s.window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
        QCOMPARE(call.day, std::uint8_t{1});
        QVERIFY(call.others_only);
        QCOMPARE(s.stored_times(3), QStringList({"07:00:00", "12:00:00"}));
        QCOMPARE(s.stored_times(4), QStringList({"07:00:00", "12:00:00"}));
        QCOMPARE(s.status(), QString("2 tasks copied to WEDNESDAY, THURSDAY."));
    }

    // COPY in the copy dialog is one step that Ctrl+Z takes back, though the dialog writes
    // through a connection of its own.
    void copyDialogIsUndone() {
        ActiveShell s;
        s.add_at(QTime(7, 45, 0));
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CCopyMissionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QListWidget* targets = dialog->control_as<QListWidget>(copy_ctl::kTargetList);
            for (int i = 0; i < targets->count(); ++i)
                if (targets->item(i)->text() == "FRIDAY")
                    targets->item(i)->setCheckState(Qt::Checked);
            dialog->control_as<QPushButton>(copy_ctl::kCopy)->click();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        s.control<QPushButton>(ctl::kCopy)->click();
        QCOMPARE(s.stored_times(5), QStringList({"07:45:00"}));
        QCOMPARE(s.status(), QString("Done: COPY MONDAY TO FRIDAY."));
        s.editing().undo_action()->trigger();
        QCOMPARE(s.stored_times(5), QStringList());
        QCOMPARE(s.stored_times(1), QStringList({"07:45:00"}));
    }

    // A weekday's mark shows whether the day differs from what the port's device last received,
    // by content: undoing back to what was sent clears it.
    void marksFollowTheContent() {
        ActiveShell s;
        s.add_at(QTime(8, 0, 0));
        record_upload(s, {{1, *day_digest_now(s.window->database(), 1)}});
        s.editing().show_day_marks();
        QVERIFY(!s.marked(1));
        QVERIFY(s.marked(2)); // never uploaded
        s.add_at(QTime(9, 0, 0));
        QVERIFY(s.marked(1));
        QVERIFY(s.control(ctl::kMonday)->toolTip().startsWith("changed since the upload of"));
        QTest::keySequence(s.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(!s.marked(1));
        QCOMPARE(s.control(ctl::kMonday)->toolTip(), QString("unchanged"));
    }

    // The power pickers show the chosen day's own times and say where ADD and MODIFY write them.
    void powerPickersShowTheChosenDay() {
        ActiveShell s;
        exec_sql(s.window->database(), "UPDATE PreSendTable SET H_PowerOn='0x07,', M_PowerOn='0x1e,', "
                                       "H_PowerOff='0x10,', M_PowerOff='0x1e,' WHERE week<>'0x06,'");
        auto* on = s.control<QTimeEdit>(ctl::kPowerOn);
        auto* off = s.control<QTimeEdit>(ctl::kPowerOff);
        s.control<QPushButton>(ctl::kMonday + 4)->click();
        QCOMPARE(on->time(), QTime(7, 30));
        QCOMPARE(off->time(), QTime(16, 30));
        s.control<QPushButton>(ctl::kMonday + 5)->click();
        QCOMPARE(on->time(), QTime(0, 0));
        QCOMPARE(off->time(), QTime(0, 0));
        QVERIFY(on->toolTip().contains("into all seven days"));
    }

    // SAVE says where the copy went; the new controls sit in the free row under ADD and DELETE,
    // the status line under them across the window.
    void saveStatusAndPlaces() {
        ActiveShell s;
        QTemporaryDir elsewhere;
        s.files.answers = {elsewhere.path().toStdString() + "/week.mdb"};
        s.control<QPushButton>(ctl::kSave)->click();
        QCOMPARE(s.status(), "Saved a copy to " + elsewhere.path() + "/week.mdb");

        const QRect add = s.control(ctl::kAdd)->geometry();
        const QRect remove = s.control(ctl::kDelete)->geometry();
        const QRect to_days = s.control(edit_ctl::kAddToDays)->geometry();
        const QRect copy = s.control(edit_ctl::kCopyTasks)->geometry();
        const QRect status = s.control(edit_ctl::kStatusLine)->geometry();
        QCOMPARE(to_days.left(), add.left());
        QCOMPARE(copy.left(), remove.left());
        QVERIFY(to_days.top() > add.bottom() && copy.top() > remove.bottom());
        QVERIFY(status.top() > to_days.bottom());
        QVERIFY(status.width() > s.control(ctl::kDisconnect)->geometry().right() - add.left());
    }

    // Tab goes through the row below the commands as it reads, left to right, after DISCONNECT.
    void theRowBelowTheCommandsTabsLeftToRight() {
        ActiveShell s;
        s.control(ctl::kDisconnect)->setFocus();
        for (const int id : {edit_ctl::kAddToDays, edit_ctl::kCopyTasks, ctl::kCalendar, ctl::kWeek}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), s.control(id));
        }
    }
};

QTEST_MAIN(TestEditingCommands)
#include "test_editing_commands.moc"
