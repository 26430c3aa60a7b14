/*
 * Checks the widget-side helpers of the user interface: message boxes, file dialogs, dialog-unit
 * scaling, skin loading and the in-place task list. Boxes and dialogs are mostly built without
 * being run, so their properties can be read directly. Where a call blocks in a modal loop, an
 * action queued beforehand answers it. The skin tests set the application-wide style sheet and
 * compare grabbed images of one widget in two states, which is why the sheet is reset after a
 * test. The list test applies two row sets in turn to one table and checks texts and item
 * identity.
 */
#include "ui/ControlValues.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBoxService.h"
#include "ui/QtFileChooser.h"
#include "ui/Skin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

// Runs act on the next modal window that opens, once it is up.
void on_next_modal(std::function<void(QWidget*)> act) {
    // The zero timer fires from the next event loop to run, normally that of the modal call the
    // test makes right after this. It therefore has to be queued before the blocking call. With no
    // modal window up at that moment, act is dropped without a word.
    QTimer::singleShot(0, [act] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
    });
}

// A short write counts as failure too. The file is closed when f goes out of scope, so its content
// is on disk for the code under test once this returns.
bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// On an unreadable skin the application's current sheet stays and the caller's QVERIFY fails. On
// success the sheet covers the whole application until cleanup() removes it.
bool apply_shipped_skin() {
    const auto sheet = read_skin(VM_SHIPPED_SKIN);
    if (!sheet)
        return false;
    qApp->setStyleSheet(*sheet);
    return true;
}

// Sum of the three channel differences, alpha ignored: 0 for equal colours, 765 for black against
// white. #000000 against #102030 gives 16 + 32 + 48 = 96.
int colour_distance(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// The pixels of r where two grabs of one widget differ by more than a shade.
QSet<QPoint> differing_pixels(const QImage& a, const QImage& b, const QRect& r, int min_distance) {
    // r must lie inside both images. QRect's right() and bottom() are the last column and row
    // within it, hence the <= in the loops. A distance of exactly min_distance does not count as
    // different.
    QSet<QPoint> out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (colour_distance(a.pixel(x, y), b.pixel(x, y)) > min_distance)
                out.insert(QPoint(x, y));
    return out;
}

// The emptiest quarter of r against the fullest, in marked pixels: about 1 for a dot, a ring or a
// filled box, well below for a tick, whose top left quarter stays nearly empty.
double quarter_balance(const QSet<QPoint>& pixels, const QRect& r) {
    // Index 0 is top left, 1 top right, 2 bottom left, 3 bottom right. Pixels on the centre column
    // or row go to the left or top: for x from 0 to 9 the centre is 4, so 0 to 4 is left and 5 to
    // 9 right.
    std::array<int, 4> quarters{};
    for (const QPoint& p : pixels)
        ++quarters[(p.x() > r.center().x() ? 1 : 0) + (p.y() > r.center().y() ? 2 : 0)];
    const auto [least, most] = std::minmax_element(quarters.begin(), quarters.end());
    // Counts of 2, 10, 12 and 16 give 2 / 16 = 0.125. With no marked pixel the result is 1, which
    // avoids dividing by zero and cannot pass for a tick.
    return *most == 0 ? 1.0 : double(*least) / double(*most);
}

// setChecked() works on a disabled button as well, so both data rows can use this. On a
// high-density screen the grab has more pixels than the widget has units; scaling it back lets
// widget rectangles index it, and the fast transformation picks existing pixels instead of
// blending colours. The button keeps the state it was given.
QImage grab_checked(QAbstractButton& button, bool checked) {
    button.setChecked(checked);
    QImage image = button.grab().toImage();
    // Compared pixel by pixel in widget coordinates.
    return image.scaled(button.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

class TestUiServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each data row as well as after each plain test, also when one
    // fails, so no sheet leaks into the next.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void messageBoxes_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("shown_caption");
        QTest::addColumn<int>("shown_icon");
        QTest::addColumn<int>("buttons");
        // Worked out at run time, so that renaming the test executable does not break the row with
        // the empty caption.
        const QString app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        QTest::newRow("message, application's name") << "" << int(MessageService::Icon::None) << false << app
                                                     << int(QMessageBox::NoIcon) << int(QMessageBox::Ok);
        QTest::newRow("message, own caption") << "TIP" << int(MessageService::Icon::Warning) << false << "TIP"
                                              << int(QMessageBox::Warning) << int(QMessageBox::Ok);
        QTest::newRow("question") << "Confirm Operation" << int(MessageService::Icon::Question) << true
                                  << "Confirm Operation" << int(QMessageBox::Question)
                                  << int(QMessageBox::Ok | QMessageBox::Cancel);
    }
    void messageBoxes() {
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(bool, question);
        QFETCH(QString, shown_caption);
        QFETCH(int, shown_icon);
        QFETCH(int, buttons);
        QWidget owner;
        MessageBoxService service(&owner);
        // The box is inspected without being run, so no modal loop has to be answered here.
        auto box = service.make_box("未发送！", caption.toStdString(), MessageService::Icon(icon), question);
        QCOMPARE(box->text(), QStringLiteral("未发送！"));
        QCOMPARE(box->windowTitle(), shown_caption);
        QCOMPARE(int(box->icon()), shown_icon);
        QCOMPARE(int(box->standardButtons()), buttons);
        QCOMPARE(box->parentWidget(), &owner);
    }

    void dialogOwnsBoxesWhileItRuns() {
        QWidget window, dialog;
        MessageBoxService service(&window);
        {
            // The inner block matters: the dialog is the owner only while scope lives, and the
            // check after the block expects the window as owner again.
            const MessageOwnerScope scope(service, &dialog);
            QCOMPARE(service.make_box("x", {}, MessageService::Icon::None, false)->parentWidget(), &dialog);
        }
        QCOMPARE(service.make_box("x", {}, MessageService::Icon::None, false)->parentWidget(), &window);
    }

    void questionAnswers_data() {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("answer");
        QTest::newRow("OK") << int(QMessageBox::Ok) << true;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
    }
    void questionAnswers() {
        QFETCH(int, press);
        QFETCH(bool, answer);
        MessageBoxService service;
        // Queued before ask(), which does not return until the box is answered. The press goes
        // through the real button, so the mapping from button to answer is what gets tested.
        on_next_modal([press](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->button(QMessageBox::StandardButton(press))->click();
        });
        QCOMPARE(service.ask("Are you sure?", "Confirm Operation"), answer);
    }

    void nameFilters_data() {
        QTest::addColumn<QString>("pipes");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("database files") << QString::fromUtf8(kDatabaseFileFilter)
                                        << QStringList{QStringLiteral("Access数据库文件(*.mdb)")};
        // Labels and patterns alternate between the pipes. "Text" with "*.txt;*.log" becomes "Text
        // (*.txt *.log)", semicolons turning into spaces, and the closing double pipe adds no
        // empty filter.
        QTest::newRow("patterns not shown")
            << "Text|*.txt;*.log|All|*.*||" << QStringList{"Text (*.txt *.log)", "All (*.*)"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void nameFilters() {
        QFETCH(QString, pipes);
        QFETCH(QStringList, filters);
        QCOMPARE(qt_name_filters(pipes), filters);
    }

    void fileDialogs() {
        auto open = QtFileChooser::make_dialog(nullptr, FileChooser::Mode::Open);
        QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(open->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(open->nameFilters(), QStringList{QStringLiteral("Access数据库文件(*.mdb)")});
        QCOMPARE(open->defaultSuffix(), QString());

        auto save = QtFileChooser::make_dialog(nullptr, FileChooser::Mode::Save);
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        // With this option unset, Qt itself asks before an existing file is replaced.
        QVERIFY(!save->testOption(QFileDialog::DontConfirmOverwrite));
        // No suffix is appended, so a name typed without an extension stays as typed.
        QCOMPARE(save->defaultSuffix(), QString());
        QCOMPARE(save->nameFilters(), QStringList{QStringLiteral("Access数据库文件(*.mdb)")});
    }

    void chooserReturnsThePathOrNothing() {
        QTemporaryDir dir;
        // The name is deliberately not ASCII: the chooser has to return the path in the file
        // system's encoding, which the comparison with QFile::encodeName() checks.
        const QString path = dir.path() + QStringLiteral("/周一.mdb");
        // The file must exist, since a dialog in ExistingFile mode does not accept a missing one
        // and would stay open.
        QVERIFY(write_bytes(path, "x"));
        QtFileChooser chooser;

        on_next_modal([&](QWidget* w) {
            if (auto* d = qobject_cast<QFileDialog*>(w)) {
                d->selectFile(path);
                // accept() is protected in QFileDialog but public in QDialog. The call through the
                // base still reaches the file dialog's own override.
                static_cast<QDialog*>(d)->accept();
            }
        });
        QCOMPARE(chooser.choose_database_file(FileChooser::Mode::Open), QFile::encodeName(path).toStdString());

        on_next_modal([](QWidget* w) {
            if (auto* d = qobject_cast<QFileDialog*>(w))
                d->reject();
        });
        // A cancelled dialog is reported as an empty string, not as an error.
        QCOMPARE(chooser.choose_database_file(FileChooser::Mode::Save), std::string());

        // A calendar to import is offered under its own filter first, and chosen as raw bytes too.
        const QString ics = dir.path() + QStringLiteral("/Ferien 2027.ics");
        QVERIFY(write_bytes(ics, "BEGIN:VCALENDAR"));
        // Filled by the queued action while choose_calendar_file() blocks, so capturing it by
        // reference is sound and it can be read afterwards.
        QStringList filters;
        on_next_modal([&](QWidget* w) {
            if (auto* d = qobject_cast<QFileDialog*>(w)) {
                filters = d->nameFilters();
                d->selectFile(ics);
                static_cast<QDialog*>(d)->accept();
            }
        });
        QCOMPARE(chooser.choose_calendar_file(), QFile::encodeName(ics).toStdString());
        // value(0) yields an empty string for an empty list, so a missing filter fails the
        // comparison instead of reading out of range.
        QCOMPARE(filters.value(0), QStringLiteral("iCalendar (*.ics)"));
    }

    void dialogUnits() {
        // Base units from the font: the 52 letters' average width and the line height.
        QFont font(QStringLiteral("Liberation Serif"));
        // A size in pixels keeps the metrics independent of the screen's resolution.
        font.setPixelSize(9);
        const QFontMetrics fm(font);
        const DialogUnits du(font);
        // The half-pixel tolerance leaves room for a base unit rounded to a whole pixel.
        QVERIFY(qAbs(du.base_x() -
                     fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                         52.0) <= 0.5);
        QCOMPARE(du.base_y(), fm.height());

        // Each value is scaled on its own and rounded to the nearest pixel.
        const DialogUnits five_ten(5, 10);
        // Horizontal values are multiplied by 5/4, vertical ones by 10/8: 38 gives 47.5 and so 48,
        // 12 gives 15, 49 gives 61.25 and so 61, 19 gives 23.75 and so 24. Halves round up.
        QCOMPARE(five_ten.rect(38, 12, 49, 19), QRect(48, 15, 61, 24));
        QCOMPARE(five_ten.rect(758, 348, 1, 3), QRect(948, 435, 1, 4));
        // Points become pixels as size * dpi / 72: 7 * 96 / 72 = 9.33, rounded to 9, and 9 * 120 /
        // 72 = 15 exactly.
        QCOMPARE(dialog_font({QStringLiteral("Liberation Serif")}, 7, 96).pixelSize(), 9);
        QCOMPARE(dialog_font({QStringLiteral("Liberation Serif")}, 9, 120).pixelSize(), 15);
    }

    void skinFiles_data() {
        QTest::addColumn<QByteArray>("content"); // "<none>": no file
        QTest::addColumn<bool>("applied");
        QTest::newRow("no file") << QByteArray("<none>") << false;
        // The explicit length is needed because of the embedded zero byte; without it the array
        // would end after "SMF".
        QTest::newRow("binary skin of another kind") << QByteArray("SMF\0\x01\x02", 6) << false;
        QTest::newRow("not UTF-8") << QByteArray("QLabel { color: \xff\xfe; }") << false;
        QTest::newRow("style sheet") << QByteArray("QLabel { color: #123456; }") << true;
        // An empty file is a valid sheet: it counts as applied and replaces the previous sheet
        // with nothing.
        QTest::newRow("empty") << QByteArray() << true;
    }
    void skinFiles() {
        QFETCH(QByteArray, content);
        QFETCH(bool, applied);
        QTemporaryDir dir;
        if (content != "<none>")
            QVERIFY(write_bytes(dir.path() + "/corona.smf", content));
        // A sheet set beforehand shows both outcomes: a refused skin must leave it in place, an
        // accepted one must replace it.
        qApp->setStyleSheet(QStringLiteral("QWidget { color: red; }"));
        QCOMPARE(apply_skin(*qApp, dir.path().toStdString()), applied);
        QCOMPARE(qApp->styleSheet(), applied ? QString::fromUtf8(content) : QStringLiteral("QWidget { color: red; }"));
    }

    void shippedSkinParses() {
        const auto sheet = read_skin(VM_SHIPPED_SKIN);
        QVERIFY(sheet && !sheet->isEmpty());
        // Has to be armed before the sheet is set, because Qt reports a bad sheet merely as a
        // warning and carries on unstyled.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("[Cc]ould not parse")));
        qApp->setStyleSheet(*sheet);
        QDialog window;
        // One widget of several kinds, owned by the window, so that the sheet is resolved and
        // drawn for them when the window is shown and grabbed.
        auto* list = new QTableWidget(2, 2, &window);
        list->setHorizontalHeaderLabels({"A", "B"});
        new QPushButton("&UPLOAD", &window);
        new QComboBox(&window);
        new QTimeEdit(&window);
        new QPlainTextEdit(&window);
        new QGroupBox("AREA", &window);
        new QLabel("MODE", &window);
        new QProgressBar(&window);
        new QCheckBox("MONDAY", &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grab();
    }

    // The upload dialog locks its day boxes while it sends the checked days: a checked box must
    // still look checked then, and checked must read as a tick, not as a radio button's dot.
    void skinCheckBoxShowsItsTick_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void skinCheckBoxShowsItsTick() {
        QFETCH(bool, enabled);
        QVERIFY(apply_shipped_skin());
        QWidget window;
        auto* box = new QCheckBox(QStringLiteral("MONDAY"), &window);
        box->setEnabled(enabled);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Asks the style where the skin puts the indicator, in the box's own coordinates. Done
        // after the window is exposed, when the box has its final size and style.
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // At least 8 by 8, so that 4 by 4 = 16 pixels remain after two are trimmed from each side,
        // enough for the 8 the mark must show.
        QVERIFY(indicator.width() >= 8 && indicator.height() >= 8);
        // Inside the frame and its rounded corners: what the box holds, not its outline.
        const QRect inside = indicator.adjusted(2, 2, -2, -2);

        const QImage unchecked = grab_checked(*box, false);
        const QImage checked = grab_checked(*box, true);
        // A pixel belongs to the mark when its channels differ by more than 60 in sum; 20 in each
        // channel is not enough.
        const QSet<QPoint> mark = differing_pixels(checked, unchecked, inside, 60);
        QVERIFY2(mark.size() >= 8, qPrintable(QStringLiteral("%1 pixels of the box show the check").arg(mark.size())));
        const double balance = quarter_balance(mark, inside);
        QVERIFY2(balance < 0.4, qPrintable(QStringLiteral("quarters of the mark balance at %1").arg(balance)));
    }

    // The main window's day buttons: the chosen day stands out from the others, and keeps standing
    // out should the buttons be disabled.
    void skinCheckedButtonStandsOut_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void skinCheckedButtonStandsOut() {
        QFETCH(bool, enabled);
        QVERIFY(apply_shipped_skin());
        QWidget window;
        auto* day = new QPushButton(QStringLiteral("MONDAY"), &window);
        day->setCheckable(true);
        day->setGeometry(0, 0, 61, 24);
        day->setEnabled(enabled);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage unchecked = grab_checked(*day, false);
        const QImage checked = grab_checked(*day, true);
        const QRect all(QPoint(0, 0), day->size());
        const QSet<QPoint> changed = differing_pixels(checked, unchecked, all, 24);
        const int area = all.width() * all.height();
        // At least half the area must change: of 61 * 24 = 1464 pixels, 732. Doubling the count
        // avoids rounding in an integer division.
        QVERIFY2(changed.size() * 2 >= area,
                 qPrintable(QStringLiteral("%1 of %2 pixels change").arg(changed.size()).arg(area)));
    }

    // The task list changed in place: whatever the change, the cells end as the new rows say, and
    // the rows before the first difference keep their items (nothing there was rebuilt).
    void taskRowsChangeInPlace_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("filled") << ""
                                << "a b c";
        QTest::newRow("emptied") << "a b c"
                                 << "";
        QTest::newRow("added in the middle") << "a b c d"
                                             << "a b x c d";
        QTest::newRow("added at the end") << "a b c"
                                          << "a b c d";
        QTest::newRow("removed apart") << "a b c d e"
                                       << "a c e";
        QTest::newRow("moved first to last") << "a b c d"
                                             << "b c d a";
        QTest::newRow("another day, as many") << "a b c"
                                              << "x y z";
        QTest::newRow("another day, more") << "a b"
                                           << "x y z w";
        QTest::newRow("unchanged") << "a b c"
                                   << "a b c";
    }
    void taskRowsChangeInPlace() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Makes one row per letter: "a" becomes "a", "a:00:00", "MP3", "Single", "7", "remark a".
        // Equal letters give equal rows, and an empty string gives none.
        const auto rows_of = [](const QString& names) {
            std::vector<TaskRow> rows;
            for (const QString& n : names.split(' ', Qt::SkipEmptyParts)) {
                const std::string t = n.toStdString();
                rows.push_back({t, t + ":00:00", "MP3", "Single", "7", "remark " + t});
            }
            return rows;
        };
        QTableWidget list(0, 6);
        // What the table currently shows, kept by the caller between calls. The same vector has to
        // go into both mirror_rows() calls, as the second works from what the first left in it.
        std::vector<TaskRow> shown;
        mirror_rows(&list, rows_of(before), shown);
        // Addresses to compare later, not to dereference: items of rows that were removed or
        // rebuilt may be gone after the second call.
        std::vector<QTableWidgetItem*> items_before;
        for (int r = 0; r < list.rowCount(); ++r)
            items_before.push_back(list.item(r, 0));

        const std::vector<TaskRow> rows = rows_of(after);
        mirror_rows(&list, rows, shown);
        QVERIFY(shown == rows);
        QCOMPARE(list.rowCount(), static_cast<int>(rows.size()));
        for (int r = 0; r < list.rowCount(); ++r)
            for (int c = 0; c < 6; ++c) {
                // A cell without an item yields null, so this stops the test before text() is
                // called on it.
                QVERIFY(list.item(r, c));
                QCOMPARE(list.item(r, c)->text().toStdString(), rows[r][c]);
            }
        const std::vector<TaskRow> old_rows = rows_of(before);
        // Walks the common prefix and stops at the first difference. From "a b c d" to "a b x c d"
        // it checks rows 0 and 1; for "moved first to last" there is no common prefix and nothing
        // is compared.
        for (std::size_t r = 0; r < rows.size() && r < old_rows.size() && rows[r] == old_rows[r]; ++r)
            QCOMPARE(list.item(static_cast<int>(r), 0), items_before[r]);
    }
};

// Supplies main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestUiServices)
#include "test_ui_services.moc"
