/*
 * Builds the main window's child controls at fixed places and hands them back as typed pointers,
 * entering those with an id in the id map as well. The font comes first, because the dialog units
 * behind every position are measured from it; small helpers then create, place and register one
 * control each. Nothing is connected here, and the lists are left for the caller to fill. The
 * window owns the controls as their parent, so the returned pointers and the map entries are valid
 * only as long as it lives.
 */
#include "ui/MainWindowControls.h"

#include "ui/ControlIds.h"
#include "ui/DialogUnits.h"
#include "ui/PortListBox.h"
#include "ui/StateButton.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

#include <algorithm>

namespace {

// Entry k belongs to id kMonday + k, so the order must stay Monday first: entry 2, WEDNESDAY, gets
// 1057.
const char* const kWeekdayCaptions[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// The zone buttons' places in dialog units, zone n at index n - 1: two rows of ten, and the four
// hidden ones below them, which have no usable place in the layout.
struct ZonePlace {
    int x;
    int y;
    bool hidden;
};
// The step of 40 units equals the width the buttons are given, so a row has no gaps. Zone 13 is
// index 12, that is k = 2 in the second row: x = 329 + 80 = 409, y = 190.
std::array<ZonePlace, kZoneCount> zone_places() {
    std::array<ZonePlace, kZoneCount> places{};
    for (int k = 0; k < 10; ++k) {
        places[static_cast<std::size_t>(k)] = {329 + 40 * k, 156, false};
        places[static_cast<std::size_t>(10 + k)] = {329 + 40 * k, 190, false};
    }
    // These indices require kZoneCount to be at least 24. A zone added without a place here would
    // keep the zero values and show up in the window's top left corner.
    places[20] = {369, 227, true};
    places[21] = {329, 227, true};
    places[22] = {409, 227, true};
    places[23] = {449, 227, true};
    return places;
}

} // namespace

MainWindowControls MainWindowControls::create(QDialog& window, ControlMap& ids) {
    // The window's font: Times New Roman 7 pt (Liberation Serif where that is not installed).
    window.setFont(
        dialog_font({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")}, 7, window.logicalDpiY()));
    // Taken after setFont(); before it, the units would describe the default font and the layout
    // would not fit the texts.
    const DialogUnits du(window.font());
    const int line = QFontMetrics(window.font()).height();
    MainWindowControls c;

    // An ampersand in the text sets the Alt shortcut: "&UPLOAD" answers to Alt+U.
    auto push = [&](int id, const char* text, QRect r) {
        auto* b = new QPushButton(QString::fromUtf8(text), &window);
        b->setGeometry(r);
        register_control(ids, id, b);
        return b;
    };
    // Labels have no id and are not returned, so their texts are fixed once the window is built.
    auto label = [&](const char* text, QRect r) {
        auto* l = new QLabel(QString::fromUtf8(text), &window);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(r);
        return l;
    };
    // A drop-down list's layout height is the height of its open list; closed, it shows one line
    // in a frame, as tall as a time picker beside it.
    auto drop_down = [&](int id, QRect r, QComboBox* box = nullptr) {
        if (!box)
            box = new QComboBox(&window);
        const int closed = line + 9;
        box->setGeometry(r.x(), r.y(), r.width(), closed);
        // Turns the open height into a number of entries. With a line of 13 pixels the closed box
        // is 22 high; a layout height of 67 units is 109 pixels, so (109 - 22) / 13 = 6 entries
        // show before the list scrolls. At least one is kept for short layouts.
        box->setMaxVisibleItems(std::max(1, (r.height() - closed) / std::max(1, line)));
        register_control(ids, id, box);
        return box;
    };
    auto picker = [&](int id, QRect r) {
        auto* t = new QTimeEdit(QTime(0, 0, 0), &window);
        t->setGeometry(r);
        register_control(ids, id, t);
        return t;
    };

    c.upload = push(ctl::kUpload, "&UPLOAD", du.rect(38, 12, 49, 19));
    c.open = push(ctl::kOpen, "&OPEN", du.rect(102, 12, 49, 19));
    c.save = push(ctl::kSave, "&SAVE", du.rect(166, 12, 49, 19));
    c.copy = push(ctl::kCopy, "&COPY", du.rect(230, 12, 49, 19));
    for (int k = 0; k < 7; ++k) {
        auto* day = push(ctl::kMonday + k, kWeekdayCaptions[k], du.rect(294 + 64 * k, 12, 49, 19));
        day->setCheckable(true);
        // Together with checkable, this makes the seven buttons act as one choice: pressing one
        // releases the others, and the pressed one cannot be released by clicking it again. It
        // works among buttons with the same parent, and none is checked at the start.
        day->setAutoExclusive(true);
        // Stops a focused day button from taking Enter as a click, so the key goes on to the
        // window.
        day->setAutoDefault(false);
        c.days[static_cast<std::size_t>(k)] = day;
    }
    label("SERIAS PORT:", du.rect(35, 41, 56, 9));
    // Created here and passed in, because the helper would otherwise make a plain QComboBox.
    c.ports = new PortListBox(&window);
    drop_down(ctl::kPortList, du.rect(112, 39, 45, 59), c.ports);
    label("POWER-ON TIME:", du.rect(35, 62, 66, 12));
    c.power_on = picker(ctl::kPowerOn, du.rect(112, 59, 45, 15));
    label("POWER-OFF TIME:", du.rect(35, 84, 70, 11));
    c.power_off = picker(ctl::kPowerOff, du.rect(113, 81, 45, 15));
    label("TIME", du.rect(176, 62, 20, 10));
    c.task_time = picker(ctl::kTaskTime, du.rect(210, 59, 94, 12));
    label("MEDIA", du.rect(172, 84, 35, 12));
    c.media = drop_down(ctl::kMedia, du.rect(210, 81, 94, 67));
    label("MODE", du.rect(310, 62, 29, 11));
    c.mode = drop_down(ctl::kMode, du.rect(381, 59, 68, 72));
    label("MUSIC NAME", du.rect(310, 84, 56, 11));
    c.music = drop_down(ctl::kMusic, du.rect(381, 81, 68, 70));
    label("REMARK:", du.rect(459, 62, 34, 16));
    c.remark = new QPlainTextEdit(&window);
    c.remark->setGeometry(du.rect(497, 59, 237, 39));
    c.remark->setTabChangesFocus(true); // Enter starts a new line; Tab still leaves the field
    register_control(ids, ctl::kRemark, c.remark);

    (new QGroupBox(QStringLiteral("TASK LIST"), &window))->setGeometry(du.rect(38, 108, 276, 200));
    c.task_list = new QTableWidget(&window);
    c.task_list->setGeometry(du.rect(44, 123, 261, 178));
    // The cells are for display; a double click or typing does not open an editor in them.
    c.task_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Ctrl and Shift extend the selection, so code that reads it must expect several rows.
    c.task_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The selection stays as visible while another control has the focus.
    QPalette pal = c.task_list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    c.task_list->setPalette(pal);
    register_control(ids, ctl::kTaskList, c.task_list);

    (new QGroupBox(QStringLiteral("AREA"), &window))->setGeometry(du.rect(323, 108, 412, 170));
    const auto places = zone_places();
    // Captions and ids count from 1, the arrays from 0: zone 24 uses index 23 and id 1011 + 23 =
    // 1034, which is kLastZone.
    for (int n = 1; n <= kZoneCount; ++n) {
        const ZonePlace& place = places[static_cast<std::size_t>(n - 1)];
        auto* zone = new CStateButton(QString::number(n), &window);
        zone->setGeometry(du.rect(place.x, place.y, 40, 19));
        if (place.hidden)
            zone->hide();
        register_control(ids, ctl::kFirstZone + n - 1, zone);
        c.zones[static_cast<std::size_t>(n - 1)] = zone;
    }

    c.add = push(ctl::kAdd, "&ADD", du.rect(339, 285, 50, 23));
    c.remove = push(ctl::kDelete, "&DELETE", du.rect(431, 285, 50, 23));
    c.modify = push(ctl::kModify, "&MODIFY", du.rect(513, 285, 50, 23));
    c.disconnect = push(ctl::kDisconnect, "DISCONNECT", du.rect(669, 285, 50, 23));

    c.ok = push(ctl::kOk, "OK", du.rect(403, 335, 50, 6));
    c.ok->setDefault(true);
    // An explicit hide() lasts when the window is shown, so this button stays out of sight but can
    // still be reached through its pointer and its id.
    c.ok->hide();
    c.cancel = push(ctl::kCancel, "Cancel", du.rect(571, 327, 50, 14));
    c.cancel->hide();
    // No pointer is kept in the result for this button or the list after it; they can be found by
    // id alone.
    push(ctl::kUnused1003, "Button1", du.rect(341, 335, 51, 6))->hide();
    drop_down(ctl::kUnusedList1045, du.rect(253, 329, 61, 60))->hide();
    label("Static", du.rect(220, 331, 30, 8))->hide();
    // A hidden edit that holds text without showing it; it is registered, so it can be read or set
    // by id too.
    c.program_directory = new QLineEdit(&window);
    c.program_directory->setGeometry(du.rect(483, 329, 78, 12));
    c.program_directory->hide();
    register_control(ids, ctl::kProgramDirectory, c.program_directory);
    return c;
}
