#pragma once
// The schedule editor as the operator meets it in the main window, on a real database: a window
// driven through its controls, and pictures of a zone button to look at.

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

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

class NoFiles : public FileChooser {
public:
    std::string choose_database_file(Mode) override {
        if (answers.empty())
            return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    std::string choose_calendar_file() override { return {}; }
    std::deque<std::string> answers;
};

// A CD task written straight into a day, with zone 1 open, for days prepared before start-up.
inline void insert_task(ScheduleDatabase& db, int day, int step, const std::string& time, const std::string& remark) {
    exec_sql(db, "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
                 "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', "
                 "'0x01,', '" +
                     format_item(day) + "', 'X', '" + format_item(step) + "', " + std::to_string(step) +
                     ", '0x00,', '0x00,', '0x00,', '0x02,', '0x03,', '0x01,', '0x01,0x00,0x00,', '" + time + "', '" +
                     remark + "', '1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,')");
    exec_sql(db,
             "UPDATE PreSendTable SET AllSteps = '" + format_item(step) + "' WHERE week = '" + format_item(day) + "'");
}

// A program directory with a fresh database, config.ini and the working directory set to it, and
// a main window on scripted services that records the steps it runs.
struct Window {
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
        if (!config.open(QIODevice::WriteOnly) || config.write("VESTOMARK") != 9)
            qFatal("cannot write config.ini");
        config.close();
        QDir::setCurrent(QString::fromStdString(db.dir()));
        window = std::make_unique<CVESTOMARKDlg>(
            schedule, MainWindowServices{messages, files, pacer, offline_settings(db.dir()), db.dir(),
                                         [this](std::string_view step) { steps.emplace_back(step); }});
    }
    Window(const Window&) = delete;

    // Prepares the database through a connection of its own, before the window starts.
    void prepare(const std::function<void(ScheduleDatabase&)>& fill) {
        ScheduleDatabase other(kTestPassword);
        other.connect(db.path());
        fill(other);
    }

    void start(bool shown = true) {
        window->OnInitDialog();
        if (shown) {
            window->show();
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
    CStateButton* zone(int n) { return control<CStateButton>(ctl::kFirstZone + n - 1); }

    void click(int id) { QTest::mouseClick(control(id), Qt::LeftButton); }
    void set_time(int id, const QTime& t) { control<QTimeEdit>(id)->setTime(t); }
    void choose(int id, const QString& entry) {
        auto* box = control<QComboBox>(id);
        const int index = box->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        box->setCurrentIndex(index);
    }
    void type_remark(const QString& text) {
        auto* remark = control<QPlainTextEdit>(ctl::kRemark);
        remark->selectAll();
        QTest::keyClick(remark, Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(remark, Qt::Key_Return);
            QTest::keyClicks(remark, lines[i]);
        }
    }
    void add_task_at(const QTime& t, const QString& remark = {}) {
        set_time(ctl::kTaskTime, t);
        type_remark(remark);
        click(ctl::kAdd);
    }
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
    std::vector<int> open_zone_buttons() {
        std::vector<int> open;
        for (int n = 1; n <= kZoneCount; ++n)
            if (zone(n)->state() == CStateButton::kOpen)
                open.push_back(n);
        return open;
    }
};

// The window shows exactly what the editor holds.
inline void verify_zone_buttons_follow_zones(Window& w) {
    for (int n = 1; n <= kZoneCount; ++n) {
        const bool open = w.state().open_zones.test(static_cast<std::size_t>(n - 1));
        QCOMPARE(w.zone(n)->state() == CStateButton::kOpen, open);
    }
}

// ---- pictures of a zone button ----

inline QImage picture(CStateButton& b) {
    return b.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor pixel(const QImage& img, int x, int y) {
    return QColor(img.pixel(x, y));
}

// A colour as a plain RGB value, so that colours held in different colour models compare by what
// they show.
inline QColor plain(const QColor& c) {
    return QColor(c.rgb());
}

// The bounding box of the pixels near a colour.
inline QRect ink_box(const QImage& img, const QColor& ink) {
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
