// The task list through the main window: the ADD, MODIFY, DELETE, COPY and OPEN buttons and clicks
// on its rows.

#include "EditorWindow.h"

// Drives the task list through the main window's controls and checks the result on both sides:
// what the window shows (column(), control(), open_zone_buttons()) and what its database holds
// (day_tasks(), day_header()). A test builds its own Window, fills the database with prepare() if
// it needs earlier tasks, then calls start(), which loads Monday. After that it sets the editors
// and clicks a button or a row. Answers to questions and file choices are queued before the click
// that asks for them, since that click does not return until they are used. The working directory
// belongs to the whole process, so it is noted before a test and put back after it.
class TestEditorWindowTasks : public QObject {
    Q_OBJECT

    QString m_saved_cwd;

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row. cleanup() also runs after a failed check, which merely returns from the test function,
    // so the next test starts from the same directory.
    void init() { m_saved_cwd = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_saved_cwd); }

    // ---- ADD, click, MODIFY, DELETE ----

    void workedExampleThroughTheWindow() {
        Window w;
        w.start();
        // Buttons count from zero and days from one: kMonday + 2 is WEDNESDAY, stored as day 3.
        w.click(ctl::kMonday + 2);
        QCOMPARE(w.state().current_day, std::uint8_t{3});
        // Three tasks ahead of the one under test make it step 4, which is index 3 in the stored
        // tasks and row 3 of the list.
        for (int h : {8, 9, 10})
            w.add_task_at(QTime(h, 0, 0), QStringLiteral("earlier"));
        QCOMPARE(w.column(0), QStringList({"1", "2", "3"}));

        w.set_time(ctl::kTaskTime, QTime(14, 30, 5));
        w.set_time(ctl::kPowerOn, QTime(6, 30));
        w.set_time(ctl::kPowerOff, QTime(22, 0));
        w.choose(ctl::kMedia, "CD");
        w.choose(ctl::kMode, "ALL");
        w.choose(ctl::kMusic, "12");
        // One zone from each of the three bytes of the "zone" field. Zone n is bit (n - 1) % 8 of
        // byte (n - 1) / 8: zone 3 gives 0x04 in the first byte, zones 9 and 17 give 0x01 in the
        // second and third.
        for (int n : {3, 9, 17})
            QTest::mouseClick(w.zone(n), Qt::LeftButton);
        w.type_remark("News\nand weather");
        w.click(ctl::kAdd);

        QVERIFY(w.editor_messages().empty());
        const auto tasks = day_tasks(w.database(), 3);
        // A failed QCOMPARE returns from the test, so tasks[3] below is not reached with fewer
        // tasks.
        QCOMPARE(tasks.size(), std::size_t{4});
        // Numbers are stored as hex bytes with a comma after them: 14:30:05 becomes 0x0e, 0x1e and
        // 0x05, and track 12 becomes 0x0c. "roombits" repeats the zones as 24 flags, zone n at
        // position n - 1, so the ones stand at 2, 8 and 16.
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
        // The field name is put in front of both sides so that a failure tells which column
        // differs; two bare hex bytes would not.
        for (const auto& [field, text] : expected_task)
            QCOMPARE(qs(field + "=" + tasks[3].at(field)), qs(field + "=" + text));
        // AllSteps is the day's number of tasks, here 3 + 1. The power times are split like the
        // task time: 6:30 is 0x06 and 0x1e, 22:00 is 0x16 and 0x00.
        const Row expected_header = {{"Address", "0xfe,"},    {"Len", "0x07,"},       {"Control", "0x0a,"},
                                     {"AllSteps", "0x04,"},   {"H_PowerOn", "0x06,"}, {"M_PowerOn", "0x1e,"},
                                     {"H_PowerOff", "0x16,"}, {"M_PowerOff", "0x00,"}};
        const Row wednesday = day_header(w.database(), 3);
        for (const auto& [field, text] : expected_header)
            QCOMPARE(qs(field + "=" + wednesday.at(field)), qs(field + "=" + text));
        // The power times were entered with WEDNESDAY chosen, yet ADD writes them to the headers
        // of all seven days.
        for (int day = 1; day <= 7; ++day) {
            const Row h = day_header(w.database(), day);
            QCOMPARE(qs(h.at("H_PowerOn") + h.at("M_PowerOn") + h.at("H_PowerOff") + h.at("M_PowerOff")),
                     qs("0x06,0x1e,0x16,0x00,"));
        }

        QCOMPARE(w.list()->rowCount(), 4);
        QStringList shown;
        // The list shows plain decimal text where the database has hex: "12" here, "0x0c," there.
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
        // The long remark is put straight into the database because the field would not take it.
        // It is Monday's first task, so start() loads it into the editors.
        w.prepare([](ScheduleDatabase& db) { insert_task(db, 1, 1, "07:00:00", std::string(150, 'r')); });
        w.start();
        auto* remark = w.control<QPlainTextEdit>(ctl::kRemark);
        QCOMPARE(remark->toPlainText(), QString(150, 'r'));
        // The field is already over its limit, so the key is dropped and the 150 characters stay;
        // they are not cut back to 100 either.
        QTest::keyClicks(remark, "q");
        QCOMPARE(remark->toPlainText(), QString(150, 'r'));

        const QString a99(99, 'a');
        // With 99 characters in place there is room for one more: "b" goes in, "c" and "d" are
        // dropped.
        w.type_remark(a99 + "bcd");
        QCOMPARE(remark->toPlainText(), a99 + "b");
        w.type_remark("xy");
        // The cursor goes between "x" and "y". Two of the 100 places are taken, so 98 of the 200
        // characters fit, and the "y" after them must survive: the cut falls on the pasted text,
        // not on the end of the field.
        remark->moveCursor(QTextCursor::Start);
        remark->moveCursor(QTextCursor::NextCharacter);
        remark->insertPlainText(QString(200, 'z'));
        QCOMPARE(remark->toPlainText(), "x" + QString(98, 'z') + "y");
        QCOMPARE(qs(w.state().remark), remark->toPlainText());

        // Four UTF-8 bytes for one character, which a QString holds as two QChars. After 99
        // letters one such character fits, giving 100 characters but 101 QChars, so
        // QString::size() is not the measure of the limit.
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        w.type_remark(a99);
        remark->insertPlainText(smile + smile);
        QCOMPARE(remark->toPlainText(), a99 + smile);
        w.set_time(ctl::kTaskTime, QTime(8, 0, 0));
        w.click(ctl::kAdd);
        // Index 1, because the task prepared before start-up is Monday's first.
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
        // A second click closes the same zones again. Otherwise the AUX task would be stored with
        // them as well as with zone 5.
        for (int n : {1, 12, 20})
            QTest::mouseClick(w.zone(n), Qt::LeftButton);
        w.choose(ctl::kMedia, "AUX");
        // A media without modes and without its tracks: both lists empty and disabled.
        QCOMPARE(w.control<QComboBox>(ctl::kMode)->count(), 0);
        QVERIFY(!w.control<QComboBox>(ctl::kMode)->isEnabled());
        QVERIFY(!w.control<QComboBox>(ctl::kMusic)->isEnabled());
        QTest::mouseClick(w.zone(5), Qt::LeftButton);
        w.add_task_at(QTime(9, 0, 0), QStringLiteral("aux"));
        QCOMPARE(w.column(2), QStringList({"CD", "AUX"}));
        QCOMPARE(w.column(3), QStringList({"REPEAT ALL", ""}));
        QCOMPARE(w.column(4), QStringList({"7", ""}));

        // The editors now show AUX with both lists empty, so loading this row has to refill MODE
        // and MUSIC NAME for CD as well as pick the stored entries.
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
        // entries.size() is unsigned while QStringList counts in qsizetype, and QCOMPARE wants the
        // same type on both sides.
        QCOMPARE(modes.size(), static_cast<qsizetype>(w.state().mode_list.entries.size()));
        QCOMPARE(w.open_zone_buttons(), (std::vector<int>{1, 12, 20}));
        verify_zone_buttons_follow_zones(w);

        // The way back: leaving CD for AUX must disable the track list again and replace the three
        // open zones by the one stored with this task.
        w.click_row(1);
        QCOMPARE(media->currentText(), QStringLiteral("AUX"));
        QVERIFY(!music->isEnabled());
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
        QCOMPARE(w.list()->rowCount(), 0);
        // A table takes mouse events on its viewport, so the click is sent there. With no rows in
        // the list, any point of it lies beside the rows.
        QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QCOMPARE(w.control<QComboBox>(ctl::kMedia)->currentText(), QStringLiteral("CD"));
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
        // The row is loaded first and changed afterwards; the other way round, the click on the
        // row would overwrite the new time and zone.
        w.set_time(ctl::kTaskTime, QTime(23, 0, 0));
        QTest::mouseClick(w.zone(2), Qt::LeftButton);
        w.click(ctl::kModify);

        QVERIFY(w.editor_messages().empty());
        // The changed task takes the last step and the two others move up by one, so the numbers
        // still run from 1 to 3 without a gap.
        QCOMPARE(w.column(0), QStringList({"1", "2", "3"}));
        QCOMPARE(w.column(1), QStringList({"09:00:00", "10:00:00", "23:00:00"}));
        QCOMPARE(w.column(5), QStringList({"second", "third", "first"}));
        const auto tasks = day_tasks(w.database(), 1);
        // Three fields in one comparison: remark "first", step "0x03,", and the first four
        // characters of the flags, "0,1,", which stand for zone 1 closed and zone 2 open.
        QCOMPARE(qs(tasks[2].at("remark") + tasks[2].at("step") + tasks[2].at("roombits").substr(0, 4)),
                 qs("first0x03,0,1,"));
        QCOMPARE(qs(day_header(w.database(), 1).at("AllSteps")), qs("0x03,"));

        // Without a marked row there is nothing to modify.
        w.click(ctl::kMonday + 4);
        w.click(ctl::kModify);
        // FRIDAY has no tasks, so no row can be marked there. The whole list of messages is
        // compared, which also shows that the steps before gave none.
        QCOMPARE(w.editor_texts(), std::vector<std::string>{"Please select the item you want to modify."});
    }

    void deleteRowsTwoAndFourOfFive() {
        Window w;
        w.start();
        const QStringList remarks = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < 5; ++i)
            w.add_task_at(QTime(8 + i, 0, 0), remarks[i]);
        QCOMPARE(qs(day_header(w.database(), 1).at("AllSteps")), qs("0x05,"));
        w.click_row(1);
        // Ctrl adds this row to the one marked before; a plain click would leave it marked alone.
        // Rows 1 and 3 are "b" and "d".
        w.click_row(3, Qt::ControlModifier);
        QCOMPARE(w.list()->selectionModel()->selectedRows().size(), 2);
        // The question comes up inside the click on DELETE, so its answer has to be waiting.
        w.messages.queue_answers({true});
        w.click(ctl::kDelete);

        const auto entries = w.editor_messages();
        QCOMPARE(entries.size(), std::size_t{1});
        QCOMPARE(entries[0].text, std::string("Are you sure you want to remove the items?"));
        QCOMPARE(entries[0].caption, std::string("Confirm Operation"));
        QVERIFY(entries[0].question);
        // The remaining tasks close the gaps: "c" goes from step 3 to 2 and "e" from 5 to 3.
        QCOMPARE(w.column(0), QStringList({"1", "2", "3"}));
        QCOMPARE(w.column(5), QStringList({"a", "c", "e"}));
        QCOMPARE(qs(day_header(w.database(), 1).at("AllSteps")), qs("0x03,"));
        QCOMPARE(day_tasks(w.database(), 1).size(), std::size_t{3});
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
        // The same two Monday tasks go either into the window's own database or into the file that
        // OPEN will choose, so both rows expect the same result.
        const auto fill = [](ScheduleDatabase& db) {
            insert_task(db, 1, 1, "06:00:00", "copied");
            insert_task(db, 1, 2, "07:00:00", "copied too");
        };
        Window w;
        TestDb chosen;
        if (opened) {
            ScheduleDatabase db(kTestPassword);
            db.connect(chosen.path());
            fill(db);
        } else
            w.prepare(fill);
        w.start();
        if (opened) {
            w.files.answers = {chosen.path()};
            w.click(ctl::kOpen);
        }
        // TUESDAY is chosen and empty before the copy. Tasks seen there afterwards come from the
        // copy and from the reload that follows it.
        w.click(ctl::kMonday + 1);
        QCOMPARE(w.list()->rowCount(), 0);

        bool copied = false;
        // The click on COPY does not return while the dialog is open, so the work inside it is
        // queued beforehand and runs in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            // If the dialog is not there the function returns early and `copied` stays false,
            // which the check after the click reports.
            auto* dialog = qobject_cast<CCopyMissionDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* targets = dialog->control_as<QListWidget>(copy_ctl::kTargetList);
            for (int i = 0; i < targets->count(); ++i)
                if (targets->item(i)->text() == QStringLiteral("TUESDAY"))
                    targets->item(i)->setCheckState(Qt::Checked);
            dialog->on_copy();
            copied = true;
            // Ends the dialog's event loop; until then the click on COPY does not return.
            dialog->reject(); // the close question is answered OK by default
        });
        w.click(ctl::kCopy);
        QVERIFY(copied);
        QCOMPARE(w.column(5), QStringList({"copied", "copied too"}));
    }

    void openShowsEveryZoneClosed() {
        Window w;
        w.start();
        for (int n : {2, 5, 11})
            QTest::mouseClick(w.zone(n), Qt::LeftButton);
        w.click(ctl::kMonday + 3);
        w.add_task_at(QTime(5, 0, 0), QStringLiteral("old file"));
        QCOMPARE(w.open_zone_buttons(), (std::vector<int>{2, 5, 11}));

        TestDb chosen; // no tasks: nothing is shown after the reload
        w.files.answers = {chosen.path()};
        w.click(ctl::kOpen);

        QVERIFY(w.editor_messages().empty());
        QVERIFY(w.open_zone_buttons().empty());
        verify_zone_buttons_follow_zones(w);
        QCOMPARE(w.list()->rowCount(), 0);
        // OPEN goes back to MONDAY, although THURSDAY was chosen when it was clicked.
        QVERIFY(w.control<QPushButton>(ctl::kMonday)->isChecked());
        QVERIFY(!w.control<QPushButton>(ctl::kMonday + 3)->isChecked());
        QCOMPARE(w.control<QTimeEdit>(ctl::kTaskTime)->time(), QTime(0, 0, 0));
        // The first zone click after OPEN opens its zone and draws it open.
        QTest::mouseClick(w.zone(2), Qt::LeftButton);
        QCOMPARE(w.open_zone_buttons(), std::vector<int>{2});
        // Zones count from one and bits from zero, so zone 2 is bit 1.
        QVERIFY(w.state().open_zones.test(1));
    }
};

QTEST_MAIN(TestEditorWindowTasks)
#include "test_editor_window_tasks.moc"
