// The zone buttons of the main window, how they look and follow their zones, and what the window
// shows at start-up.

#include "EditorWindow.h"

class TestEditorWindowZones : public QObject {
    Q_OBJECT

    QString m_saved_cwd;

private Q_SLOTS:
    void init() { m_saved_cwd = QDir::currentPath(); }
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
        CStateButton b(QStringLiteral("17"));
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
        QCOMPARE(pixel(img, 20, bottom - 1), plain(pal.color(QPalette::Dark)));
        QCOMPARE(pixel(img, r - 1, 20), plain(pal.color(QPalette::Dark)));
        QCOMPARE(pixel(img, 20, 0), open ? QColor(51, 51, 51) : plain(pal.color(QPalette::Midlight)));
        QCOMPARE(pixel(img, 0, 20), open ? QColor(51, 51, 51) : plain(pal.color(QPalette::Midlight)));
        QCOMPARE(pixel(img, 20, bottom), open ? QColor(0, 0, 0) : plain(pal.color(QPalette::Shadow)));
        QCOMPARE(pixel(img, r, 20), open ? QColor(0, 0, 0) : plain(pal.color(QPalette::Shadow)));
        // The focus rectangle, four pixels in: every other pixel inverted.
        const QColor inverted(255 - fill.red(), 255 - fill.green(), 255 - fill.blue());
        QCOMPARE(pixel(img, 4, 4), open ? inverted : fill);
        QCOMPARE(pixel(img, 5, 4), fill);
        QCOMPARE(pixel(img, 6, 4), open ? inverted : fill);
        QCOMPARE(pixel(img, 4, 6), open ? inverted : fill);
        QCOMPARE(pixel(img, r - 4, bottom - 4), open ? inverted : fill);

        // The caption in its colour, centred on one line.
        const QRect ink = ink_box(img.copy(8, 8, img.width() - 16, img.height() - 16), caption).translated(8, 8);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(std::abs(ink.center().x() - img.width() / 2) <= 3, qPrintable(QString::number(ink.center().x())));
        QVERIFY2(std::abs(ink.center().y() - img.height() / 2) <= 4, qPrintable(QString::number(ink.center().y())));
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
        auto activate = [&] {
            if (keyboard) {
                b->setFocus();
                QTest::keyClick(b, Qt::Key_Space);
            } else {
                QTest::mouseClick(b, Qt::LeftButton);
            }
        };
        QCOMPARE(b->state(), CStateButton::kClosed);
        QTest::mousePress(b, Qt::LeftButton);
        QCOMPARE(b->state(), CStateButton::kClosed); // a press alone changes nothing
        QTest::mouseRelease(b, Qt::LeftButton);
        QCOMPARE(b->state(), CStateButton::kOpen);
        QVERIFY(w.state().open_zones.test(2));
        activate();
        QCOMPARE(b->state(), CStateButton::kClosed);
        QVERIFY(!w.state().open_zones.test(2));
        activate();
        QCOMPARE(b->state(), CStateButton::kOpen);
        QVERIFY(w.state().open_zones.test(2));
        verify_zone_buttons_follow_zones(w);

        // A zone without its row cannot be switched: "Exception!", and the button stays as it was.
        exec_sql(w.database(), "DELETE FROM ZoneStateTable WHERE ZoneName = '3'");
        activate();
        QCOMPARE(w.editor_texts(), std::vector<std::string>{"Exception!"});
        QCOMPARE(b->state(), CStateButton::kOpen);
        verify_zone_buttons_follow_zones(w);
        QVERIFY(w.zone(21)->isHidden() && w.zone(24)->isHidden());
    }

    // ---- start-up ----

    void startUpShowsMondaysFirstTask() {
        Window w;
        w.prepare([](ScheduleDatabase& db) {
            insert_task(db, 1, 1, "07:15:30", "morning");
            insert_task(db, 1, 2, "12:00:00", "noon");
            exec_sql(db, "UPDATE PreSendTable SET H_PowerOn='0x06,', M_PowerOn='0x1e,', H_PowerOff='0x16,', "
                         "M_PowerOff='0x00,' WHERE week='0x01,'");
        });
        w.start(false);

        // The editor's loading runs inside the window's start-up hooks, in their order.
        std::vector<std::string> editor_steps;
        for (const auto& s : w.steps)
            if (s == "load_zone_values" || s == "select_monday" || s == "load_lookup_choices" || s == "init_editor" ||
                s == "load_task_list" || s == "select_first_row")
                editor_steps.push_back(s);
        QCOMPARE(editor_steps, (std::vector<std::string>{"load_zone_values", "select_monday", "load_lookup_choices",
                                                         "init_editor", "load_task_list", "select_first_row"}));
        QVERIFY(w.editor_messages().empty());

        QCOMPARE(w.column(0), QStringList({"1", "2"}));
        QCOMPARE(w.column(2), QStringList({"CD", "CD"}));
        QCOMPARE(w.list()->currentRow(), 0);
        QCOMPARE(w.list()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(w.window->focusWidget(), w.list());
        QVERIFY(w.control<QPushButton>(ctl::kMonday)->isChecked());
        QCOMPARE(w.control<QTimeEdit>(ctl::kTaskTime)->time(), QTime(7, 15, 30));
        QCOMPARE(w.control<QTimeEdit>(ctl::kPowerOn)->time(), QTime(6, 30));
        QCOMPARE(w.control<QTimeEdit>(ctl::kPowerOff)->time(), QTime(22, 0));
        QCOMPARE(w.control<QPlainTextEdit>(ctl::kRemark)->toPlainText(), QStringLiteral("morning"));
        auto* media = w.control<QComboBox>(ctl::kMedia);
        QCOMPARE(media->count(), 5);
        QCOMPARE(media->currentText(), QStringLiteral("CD"));
        QCOMPARE(w.control<QComboBox>(ctl::kMusic)->currentText(), QStringLiteral("3"));
        QCOMPARE(w.open_zone_buttons(), std::vector<int>{1});
        verify_zone_buttons_follow_zones(w);
    }
};

QTEST_MAIN(TestEditorWindowZones)
#include "test_editor_window_zones.moc"
