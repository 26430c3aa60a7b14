/*
 * Builds the main window's widgets from constant tables of places in dialog units and hands them
 * back as a struct of plain pointers. The window's font is set first, since every rectangle is
 * worked out from it. Table rows become widgets through make_controls, and their pointers are then
 * fetched back by id from the ControlMap; the port list, remark, task list, zone buttons and
 * program directory are created singly and registered as they are made. Those are children of the
 * window, which deletes them, so the struct owns nothing and its pointers must not outlive the
 * window.
 */
#include "ui/MainWindowControls.h"

#include "ui/ControlIds.h"
#include "ui/ControlTable.h"
#include "ui/DialogUnits.h"
#include "ui/PortListBox.h"
#include "ui/StateButton.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

#include <utility>

namespace {

using K = ControlKind;

// From the command row to the remark's caption.
constexpr ControlRow kFieldRows[] = {
    {ctl::kUpload, K::Button, "&UPLOAD", 38, 12, 49, 19},
    {ctl::kOpen, K::Button, "&OPEN", 102, 12, 49, 19},
    {ctl::kSave, K::Button, "&SAVE", 166, 12, 49, 19},
    {ctl::kCopy, K::Button, "&COPY", 230, 12, 49, 19},
    {ctl::kMonday, K::Button, "MONDAY", 294, 12, 49, 19, kExclusive},
    {ctl::kMonday + 1, K::Button, "TUESDAY", 358, 12, 49, 19, kExclusive},
    {ctl::kMonday + 2, K::Button, "WEDNESDAY", 422, 12, 49, 19, kExclusive},
    {ctl::kMonday + 3, K::Button, "THURSDAY", 486, 12, 49, 19, kExclusive},
    {ctl::kMonday + 4, K::Button, "FRIDAY", 550, 12, 49, 19, kExclusive},
    {ctl::kMonday + 5, K::Button, "SATURDAY", 614, 12, 49, 19, kExclusive},
    {ctl::kMonday + 6, K::Button, "SUNDAY", 678, 12, 49, 19, kExclusive},
    {0, K::Label, "SERIAS PORT:", 35, 41, 56, 9},
};
// Kept apart from kFieldRows because the port list is created between the two tables, and the
// remark right after this one, behind its caption. Qt's initial Tab order follows creation order,
// so moving a row moves its control in the Tab order too.
constexpr ControlRow kTaskRows[] = {
    {0, K::Label, "POWER-ON TIME:", 35, 62, 66, 12},  {ctl::kPowerOn, K::TimePicker, nullptr, 112, 59, 45, 15},
    {0, K::Label, "POWER-OFF TIME:", 35, 84, 70, 11}, {ctl::kPowerOff, K::TimePicker, nullptr, 113, 81, 45, 15},
    {0, K::Label, "TIME", 176, 62, 20, 10},           {ctl::kTaskTime, K::TimePicker, nullptr, 210, 59, 94, 12},
    {0, K::Label, "MEDIA", 172, 84, 35, 12},          {ctl::kMedia, K::DropDown, nullptr, 210, 81, 94, 67},
    {0, K::Label, "MODE", 310, 62, 29, 11},           {ctl::kMode, K::DropDown, nullptr, 381, 59, 68, 72},
    {0, K::Label, "MUSIC NAME", 310, 84, 56, 11},     {ctl::kMusic, K::DropDown, nullptr, 381, 81, 68, 70},
    {0, K::Label, "REMARK:", 459, 62, 34, 16},
};
// The commands under the task list and the area, then the controls the layout keeps out of sight.
constexpr ControlRow kCommandRows[] = {
    {ctl::kAdd, K::Button, "&ADD", 339, 285, 50, 23},
    {ctl::kDelete, K::Button, "&DELETE", 431, 285, 50, 23},
    {ctl::kModify, K::Button, "&MODIFY", 513, 285, 50, 23},
    {ctl::kDisconnect, K::Button, "DISCONNECT", 669, 285, 50, 23},
    {ctl::kWeek, K::Button, "WEEK", 669, 314, 50, 16, kNoAutoDefault},
    {ctl::kCalendar, K::Button, "CALENDAR…", 513, 314, 50, 16, kNoAutoDefault},
    {ctl::kOk, K::Button, "OK", 403, 335, 50, 6, kDefault | kHidden},
    {ctl::kCancel, K::Button, "Cancel", 571, 327, 50, 14, kHidden},
    {ctl::kUnused1003, K::Button, "Button1", 341, 335, 51, 6, kHidden},
    {ctl::kUnusedList1045, K::DropDown, nullptr, 253, 329, 61, 60, kHidden},
    {0, K::Label, "Static", 220, 331, 30, 8, kHidden},
};

// The zone buttons' places in dialog units, zone n at index n - 1: two rows of ten, and the four
// hidden ones below them, which have no usable place in the layout.
struct ZonePlace {
    int x;
    int y;
    // The button is still created and registered, so the zone keeps its pointer and id; it is only
    // not shown.
    bool hidden;
};
// The visible buttons are 40 units wide and 40 apart, so they touch: zone 1 starts at x 329, zone
// 10 at 329 + 40 * 9 = 689, and zone 11 starts the second row at index 10. The fixed indices reach
// 23, so kZoneCount must be at least 24; an entry beyond those would stay at 0, 0 and count as
// visible.
std::array<ZonePlace, kZoneCount> zone_places() {
    std::array<ZonePlace, kZoneCount> places{};
    for (int k = 0; k < 10; ++k) {
        places[static_cast<std::size_t>(k)] = {329 + 40 * k, 156, false};
        places[static_cast<std::size_t>(10 + k)] = {329 + 40 * k, 190, false};
    }
    // Zones 21 and 22 are not in order from left to right: index 20 lies at x 369 and index 21 at
    // 329.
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
    // Must come after setFont, as it takes the font the window has at this moment; a later font
    // change would not move the controls.
    const DialogUnits du(window.font());
    const int line = QFontMetrics(window.font()).height();
    const ControlPlace place{window, du, ids};
    MainWindowControls c;

    // The creation order from here on is also the Tab order: commands and weekdays, the port list,
    // the task fields, the remark, the task list, the zones and the commands below.
    make_controls(place, kFieldRows);
    c.ports = new PortListBox(&window);
    place_drop_down(*c.ports, du.rect(112, 39, 45, 59), line);
    register_control(ids, ctl::kPortList, c.ports);
    make_controls(place, kTaskRows);
    c.remark = new QPlainTextEdit(&window);
    c.remark->setGeometry(du.rect(497, 59, 237, 39));
    c.remark->setTabChangesFocus(true); // Enter starts a new line; Tab still leaves the field
    register_control(ids, ctl::kRemark, c.remark);

    (new QGroupBox(QStringLiteral("TASK LIST"), &window))->setGeometry(du.rect(38, 108, 276, 200));
    // The group box is a sibling of the list and not its parent. The list is created after it
    // because later siblings lie on top; the same holds for the zone buttons and their frame.
    c.task_list = new QTableWidget(&window);
    c.task_list->setGeometry(du.rect(44, 123, 261, 178));
    // Cells cannot be typed into; the list changes only through code.
    c.task_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several tasks can be selected at once with Ctrl or Shift.
    c.task_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The selection stays as visible while another control has the focus.
    QPalette pal = c.task_list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    // The palette changed above is a copy, so it has to be set again to take effect.
    c.task_list->setPalette(pal);
    register_control(ids, ctl::kTaskList, c.task_list);

    (new QGroupBox(QStringLiteral("AREA"), &window))->setGeometry(du.rect(323, 108, 412, 170));
    const auto places = zone_places();
    // Zones count from 1 while the array and the ids count from 0: zone 24 goes to index 23 and id
    // kFirstZone + 23. The ids from kFirstZone on must therefore be consecutive.
    for (int n = 1; n <= kZoneCount; ++n) {
        const ZonePlace& zp = places[static_cast<std::size_t>(n - 1)];
        auto* zone = new CStateButton(QString::number(n), &window);
        zone->setGeometry(du.rect(zp.x, zp.y, 40, 19));
        // An explicit hide() lasts when the window is shown later; without it the button would
        // appear along with its parent.
        if (zp.hidden)
            zone->hide();
        register_control(ids, ctl::kFirstZone + n - 1, zone);
        c.zones[static_cast<std::size_t>(n - 1)] = zone;
    }

    make_controls(place, kCommandRows);
    c.program_directory = new QLineEdit(&window);
    c.program_directory->setGeometry(du.rect(483, 329, 78, 12));
    c.program_directory->hide();
    register_control(ids, ctl::kProgramDirectory, c.program_directory);

    using C = MainWindowControls;
    // The lookups need all the tables to have been made into controls already. A row that has no
    // member here, such as kUnused1003, can be reached through its id only.
    for (auto [member, id] : {std::pair{&C::upload, ctl::kUpload},
                              {&C::open, ctl::kOpen},
                              {&C::save, ctl::kSave},
                              {&C::copy, ctl::kCopy},
                              {&C::add, ctl::kAdd},
                              {&C::remove, ctl::kDelete},
                              {&C::modify, ctl::kModify},
                              {&C::disconnect, ctl::kDisconnect},
                              {&C::week, ctl::kWeek},
                              {&C::calendar, ctl::kCalendar},
                              {&C::ok, ctl::kOk},
                              {&C::cancel, ctl::kCancel}})
        c.*member = control_of<QPushButton>(ids, id);
    // Relies on the seven weekday ids being consecutive: index 0 is MONDAY and index 6, id kMonday
    // + 6, is SUNDAY.
    for (int k = 0; k < 7; ++k)
        c.days[static_cast<std::size_t>(k)] = control_of<QPushButton>(ids, ctl::kMonday + k);
    // The time pickers and drop-downs have loops of their own because the list of pairs needs a
    // single member type.
    for (auto [member, id] :
         {std::pair{&C::power_on, ctl::kPowerOn}, {&C::power_off, ctl::kPowerOff}, {&C::task_time, ctl::kTaskTime}})
        c.*member = control_of<QTimeEdit>(ids, id);
    for (auto [member, id] : {std::pair{&C::media, ctl::kMedia}, {&C::mode, ctl::kMode}, {&C::music, ctl::kMusic}})
        c.*member = control_of<QComboBox>(ids, id);
    return c;
}
