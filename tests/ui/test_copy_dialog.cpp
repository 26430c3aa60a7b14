/*
 * Tests the copy dialog through its own widgets against a real database file, with the message
 * boxes scripted. A test builds a Fixture, which opens a workspace, hands it to the dialog and
 * normally initialises it; the test then clicks or types and checks the widgets, the stored rows,
 * the dialog's result and the recorded messages. The dialog works on its own connection while
 * tasks are written and read back through the workspace's, so a passing copy test also shows that
 * the change reached the shared file. Answers to a question have to be queued before the action
 * that asks it.
 */
#include "Fakes.h"
#include "TestDb.h"
#include "protocol/HexText.h"
#include "store/ScheduleWorkspace.h"
#include "ui/CopyMissionDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <map>
#include <memory>
#include <sqlite3.h>

namespace {
// The length is passed on because a string_view need not end in a zero byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The rows of one day, read through another connection than the dialog's, as the main window would.
QStringList day_rows(ScheduleDatabase& db, int day) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    // The week column holds the day as hex text with a comma, so day 1 is looked up as '0x01,'.
    // Ordering by steptitle and then rowid keeps the result stable even if two rows carry the same
    // step.
    const std::string sql = "SELECT week, weektitle, steptitle, PlayTime, remark FROM SendMessageTable WHERE week = '" +
                            format_item(day) + "' ORDER BY steptitle, rowid";
    // A rejected statement aborts the whole run: an empty list returned here would look like a day
    // without tasks.
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("SQL rejected: %s", sql.c_str());
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        // A NULL column gives a null pointer, which fromUtf8 turns into an empty cell.
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        out << cells.join('|');
    }
    // A statement left unfinalized would keep the connection from closing.
    sqlite3_finalize(st);
    return out;
}

void exec(ScheduleDatabase& db, const std::string& statement) {
    if (sqlite3_exec(db.handle(), statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("SQL failed: %s", statement.c_str());
}

// The title is stored as 'X', not as a day's name, so a row that shows a real name later must have
// been written by the copy. PlayTime is "0" plus the step, so step 2 gives 02:00:00 and steps must
// stay within 1 to 9. The remark goes into the SQL unescaped and must not contain a quote.
void add_task(ScheduleDatabase& db, int day, int step, const std::string& remark) {
    exec(db, "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, Minutes, "
             "Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', '0x01,', '" +
                 format_item(day) + "', 'X', '" + format_item(step) + "', " + std::to_string(step) +
                 ", '0x08,', '0x00,', '0x00,', '0x05,', '0x01,', '0x00,', '0x01,0x00,0x00,', '0" +
                 std::to_string(step) + ":00:00', '" + remark + "', '1,0,')");
}

const char* const kCloseQuestion = "Are you sure you want to close the current window?";
// In week order from index 0, one less than the day number in the database; FRIDAY is index 4 but
// day 5.
const QStringList kAllDays = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// A schedule open as the main window opens it, and the dialog handed it.
struct Fixture {
    // Members are destroyed in reverse order, so the dialog goes before the workspace and messages
    // it was given, and the database file goes last.
    TestDb file;
    FakeMessages messages;
    ScheduleWorkspace schedule{kTestPassword};
    ScheduleDatabase& main_db = schedule.connection(); // the main window's, open beside the dialog's
    std::unique_ptr<CCopyMissionDialog> dialog;

    // Passing false leaves the dialog uninitialised, so that a test can change the workspace
    // before the dialog looks at it.
    explicit Fixture(bool init = true) {
        if (!schedule.open(file.path(), messages))
            qFatal("the schedule does not open");
        dialog = std::make_unique<CCopyMissionDialog>(schedule, CopyDialogServices{messages});
        if (init)
            dialog->OnInitDialog();
    }
    QComboBox* source() const { return dialog->control_as<QComboBox>(copy_ctl::kSourceList); }
    QListWidget* targets() const { return dialog->control_as<QListWidget>(copy_ctl::kTargetList); }
    QPushButton* button(int id) const { return dialog->control_as<QPushButton>(id); }
    QStringList target_names() const {
        QStringList out;
        for (int i = 0; i < targets()->count(); ++i)
            out << targets()->item(i)->text();
        return out;
    }
    // Each comparison adds 0 or 1, which makes the sum the number of ticked days.
    int marked() const {
        int n = 0;
        for (int i = 0; i < targets()->count(); ++i)
            n += targets()->item(i)->checkState() == Qt::Checked;
        return n;
    }
    // A failed QCOMPARE returns from this helper, not from the test, which runs on but is reported
    // as failed. The return also keeps front() from being called on an empty result.
    void mark(const QString& name) {
        const auto found = targets()->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        found.front()->setCheckState(Qt::Checked);
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& t : messages.texts())
            out << qs(t);
        return out;
    }
};

// The list is taken by value, so removing a day leaves the caller's kAllDays intact.
QStringList without(QStringList days, const QString& day) {
    days.removeAll(day);
    return days;
}
} // namespace

class TestCopyDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsWithMondayAsSource() {
        Fixture f;
        QCOMPARE(f.dialog->windowTitle(), QString("COPY THE TASK LIST"));
        QVERIFY(f.dialog->database() && f.dialog->database()->connected());
        QCOMPARE(f.source()->count(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(f.source()->itemText(i), kAllDays[i]);
        QCOMPARE(f.source()->currentText(), QString("MONDAY"));
        QCOMPARE(f.target_names(), without(kAllDays, "MONDAY"));
        QCOMPARE(f.marked(), 0);
        for (int i = 0; i < f.targets()->count(); ++i)
            QVERIFY(f.targets()->item(i)->flags() & Qt::ItemIsUserCheckable);

        QCOMPARE(f.button(copy_ctl::kCopy)->text(), QString("COPY"));
        QCOMPARE(f.button(copy_ctl::kCancel)->text(), QString("CANCEL"));
        QVERIFY(f.button(copy_ctl::kOk)->isDefault());
        QCOMPARE(f.button(copy_ctl::kUnused1002)->text(), QString("取消"));
        // isVisible() is false for any child of a hidden window, so the dialog must be shown
        // before the two working buttons can be told from the two hidden ones.
        f.dialog->show();
        QVERIFY(f.button(copy_ctl::kCopy)->isVisible());
        QVERIFY(f.button(copy_ctl::kCancel)->isVisible());
        QVERIFY(!f.button(copy_ctl::kOk)->isVisible());
        QVERIFY(!f.button(copy_ctl::kUnused1002)->isVisible());
        QStringList labels;
        for (const auto* l : f.dialog->findChildren<QLabel*>())
            labels << l->text();
        // The whole list is compared, so an additional label or a different order fails here too.
        QCOMPARE(labels, QStringList({"COPY", "DATA TO..."}));
        QCOMPARE(f.dialog->findChild<QGroupBox*>()->title(), QString("OPTIONS"));
        // The texts fit their controls in the dialog's font.
        for (auto* b : {f.button(copy_ctl::kCopy), f.button(copy_ctl::kCancel)})
            QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width());
        // WEDNESDAY is the longest of the seven names; if it fits, the box is wide enough.
        QVERIFY(f.source()->fontMetrics().horizontalAdvance("WEDNESDAY") < f.source()->width());
        QVERIFY(f.messages.entries().empty());
    }

    void sourceChangeRebuildsTargetsUnmarked() {
        Fixture f;
        f.mark("TUESDAY");
        f.mark("SUNDAY");
        // The list covers a day in the middle, the last day and a return to the first.
        for (const QString& day : {QString("THURSDAY"), QString("SUNDAY"), QString("MONDAY")}) {
            f.source()->setCurrentIndex(static_cast<int>(kAllDays.indexOf(day)));
            QCOMPARE(f.target_names(), without(kAllDays, day));
            QCOMPARE(f.marked(), 0);
            // Ticks the day after the source, so the next rebuild has a mark to lose. The modulo
            // wraps SUNDAY (6 + 1) to MONDAY (0), and the next day is never the source, so it is
            // present in the list.
            f.mark(kAllDays[(kAllDays.indexOf(day) + 1) % 7]);
        }
    }

    // COPY runs on the dialog's own connection; the main window's connection sees the result.
    void copyChangesMarkedDays() {
        Fixture f;
        add_task(f.main_db, 5, 1, "bell");
        add_task(f.main_db, 5, 2, "news");
        add_task(f.main_db, 1, 1, "old monday");
        add_task(f.main_db, 3, 1, "wednesday stays");
        f.source()->setCurrentIndex(4); // FRIDAY
        f.mark("MONDAY");
        f.mark("SATURDAY");
        // No answer is queued, so the confirmation gets the default OK and the copy goes ahead.
        QTest::mouseClick(f.button(copy_ctl::kCopy), Qt::LeftButton);

        QCOMPARE(f.texts(),
                 QStringList({"Are you sure you want to copy your selected data tables?", "Copy completed!"}));
        // The old Monday task is gone: copying replaces a marked day's rows instead of adding to
        // them. The week code and title become the target's, while step, time and remark come from
        // Friday.
        QCOMPARE(day_rows(f.main_db, 1), QStringList({"0x01,|MONDAY|1|01:00:00|bell", "0x01,|MONDAY|2|02:00:00|news"}));
        QCOMPARE(day_rows(f.main_db, 6),
                 QStringList({"0x06,|SATURDAY|1|01:00:00|bell", "0x06,|SATURDAY|2|02:00:00|news"}));
        // WEDNESDAY was not marked, so its row keeps even the placeholder title.
        QCOMPARE(day_rows(f.main_db, 3), QStringList({"0x03,|X|1|01:00:00|wednesday stays"}));
        QCOMPARE(day_rows(f.main_db, 5).size(), 2);
        // The marks stay for another run, and the dialog stays open.
        QCOMPARE(f.marked(), 2);
    }

    // Return is tried on both lists, since the widget with the focus gets the key first and could
    // keep it from the dialog.
    void enterClosesWithoutQuestion_data() {
        QTest::addColumn<int>("focus");
        QTest::newRow("on the target list") << copy_ctl::kTargetList;
        QTest::newRow("on the source list") << copy_ctl::kSourceList;
    }
    void enterClosesWithoutQuestion() {
        QFETCH(int, focus);
        Fixture f;
        f.dialog->show();
        QTest::keyClick(f.dialog->control(focus), Qt::Key_Return);
        QVERIFY(!f.dialog->isVisible());
        // Accepted sets this way out apart from Escape, CANCEL and the close box, which end in
        // Rejected after a question.
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QVERIFY(f.messages.entries().empty());
    }

    void closingAsksFirst_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        // Three ways of closing times two answers give six runs.
        for (const char* how : {"escape", "cancel", "close box"}) {
            QTest::addRow("%s, OK", how) << QString(how) << true;
            QTest::addRow("%s, Cancel", how) << QString(how) << false;
        }
    }
    void closingAsksFirst() {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        Fixture f;
        f.dialog->show();
        // The question comes up inside the key press, click or close() below, so its answer has to
        // be waiting already.
        f.messages.queue_answers({answer});
        if (how == "escape")
            QTest::keyClick(f.targets(), Qt::Key_Escape);
        else if (how == "cancel")
            QTest::mouseClick(f.button(copy_ctl::kCancel), Qt::LeftButton);
        else
            f.dialog->close();

        const auto entries = f.messages.entries();
        QCOMPARE(entries.size(), std::size_t{1});
        QCOMPARE(qs(entries[0].text), QString(kCloseQuestion));
        QCOMPARE(qs(entries[0].caption), QString("Confirm Operation"));
        QVERIFY(entries[0].question);
        // Answering OK closes the dialog; answering Cancel must leave it open.
        QCOMPARE(f.dialog->isVisible(), !answer);
        // The result is checked just for the closed case: a fresh dialog already reports Rejected,
        // so checking an open one would prove nothing.
        if (answer)
            QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
    }

    void badSettingsEndProgram_data() {
        QTest::addColumn<QByteArray>("schedule"); // the file the workspace holds; empty: none
        QTest::addColumn<QString>("message");
        QTest::newRow("no schedule") << QByteArray() << "Unusual configuration database information!";
        QTest::newRow("database missing")
            << QByteArray("/nonexistent/VureVevuDAR.mdb") << "Database Initialization Error!";
    }
    void badSettingsEndProgram() {
        QFETCH(QByteArray, schedule);
        QFETCH(QString, message);
        // Initialisation is held back so that the dialog first meets the workspace after it has
        // been closed or pointed at a missing file.
        Fixture f(false);
        f.schedule.close();
        // The main window's start-up has said that the file cannot be opened; the dialog says its own.
        FakeMessages at_start_up;
        // The failed open reports to a separate recorder; otherwise its message would appear in
        // f.texts() beside the dialog's own.
        if (!schedule.isEmpty())
            QVERIFY(!f.schedule.open(schedule.toStdString(), at_start_up));
        // exec() returns at once with the program's exit code, without a modal loop.
        QCOMPARE(f.dialog->exec(), -1);
        QCOMPARE(f.dialog->exit_code(), -1);
        QVERIFY(!f.dialog->database());
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.texts(), QStringList({message}));
        QCOMPARE(qs(f.messages.entries().front().caption), QString());
    }
};

// Creates the QApplication that widgets need and runs the slots. The .moc file is included because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCopyDialog)
#include "test_copy_dialog.moc"
