#pragma once
// The control ids of the main window; the same numbers the window reports through
// CVESTOMARKDlg::control(id).

namespace ctl {
inline constexpr int kOk = 1;          // default command, hidden
inline constexpr int kCancel = 2;      // hidden
inline constexpr int kPortList = 1000; // "SERIAS PORT:"
inline constexpr int kUpload = 1001;
inline constexpr int kCopy = 1002;
inline constexpr int kUnused1003 = 1003; // hidden, no effect
inline constexpr int kDisconnect = 1004;
inline constexpr int kOpen = 1006;
inline constexpr int kTaskList = 1010;
inline constexpr int kFirstZone = 1011; // zone n (1..24) is kFirstZone + n - 1
inline constexpr int kLastZone = 1034;
inline constexpr int kTaskTime = 1037;
inline constexpr int kMedia = 1039;
inline constexpr int kMode = 1040;
inline constexpr int kMusic = 1041;
inline constexpr int kAdd = 1042;
inline constexpr int kModify = 1043;
inline constexpr int kDelete = 1044;
inline constexpr int kUnusedList1045 = 1045; // hidden, sorted
inline constexpr int kPowerOn = 1046;
inline constexpr int kPowerOff = 1047;
inline constexpr int kMonday = 1055; // MONDAY..SUNDAY are 1055..1061
inline constexpr int kSunday = 1061;
inline constexpr int kRemark = 1062;
inline constexpr int kSave = 1074;
inline constexpr int kProgramDirectory = 1075; // hidden edit
inline constexpr int kWeek = 1080;             // opens the WEEK window
inline constexpr int kCalendar = 1081;         // "CALENDAR…": the calendar and the programmes
} // namespace ctl
