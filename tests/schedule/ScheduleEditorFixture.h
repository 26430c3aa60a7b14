#pragma once
// One main window's worth of editor on a fresh default database, and the probes its tests share:
// the zone state as the editor holds it, task rows written straight into the table.

#include "Fakes.h"
#include "SqlProbe.h"
#include "TestDb.h"
#include "protocol/DeviceCommands.h"
#include "protocol/HexText.h"
#include "schedule/ScheduleEditor.h"
#include "store/FrameRecords.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <QStringList>
#include <QtTest>

#include <map>
#include <memory>
#include <sqlite3.h>

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline QStringList qlist(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v)
        out << qs(s);
    return out;
}

// A zone as the editor holds it: open, closed, or without a value since its row could not be read.
inline QString zone_state(const EditorState& s, int zone) {
    const auto i = static_cast<std::size_t>(zone - 1);
    return s.open_zones.test(i) ? "open" : s.unread_zones.test(i) ? "unread" : "closed";
}

// A task row written straight into the table, for days prepared in bulk.
inline void insert_task(ScheduleDatabase& db, int day, int step, const std::string& time) {
    exec_sql(db,
             "INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, Minutes, "
             "Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', '0x0c,', '0x01,', '" +
                 format_item(day) + "', 'X', '" + format_item(step) + "', " + std::to_string(step) +
                 ", '0x00,', '0x00,', '0x00,', '0x05,', '0x01,', '0x00,', '0x00,0x00,0x00,', '" + time +
                 "', '', '0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,')");
}

inline void set_step_count(ScheduleDatabase& db, int day, const std::string& text) {
    exec_sql(db, "UPDATE PreSendTable SET AllSteps = '" + text + "' WHERE week = '" + format_item(day) + "'");
}

inline std::string time_text(int h, int m, int s) {
    return play_time_text({h, m, s});
}

// One main window's worth of editor on a fresh default database, loaded as at start-up.
struct Fixture {
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    FakeMessages messages;
    std::unique_ptr<ScheduleEditor> editor;

    explicit Fixture(bool start = true) {
        db.connect(file.path());
        editor = std::make_unique<ScheduleEditor>(db, messages);
        if (start)
            this->start();
    }
    void start() {
        editor->load_at_start();
        editor->select_first_row();
    }
    ScheduleEditor& ed() { return *editor; }
    const EditorState& s() const { return editor->state(); }

    void choose_media(const std::string& name) { editor->choose_media(s().media_list.find(name)); }
    void choose_mode(const std::string& name) { editor->choose_mode(s().mode_list.find(name)); }
    void choose_track(const std::string& name) { editor->choose_track(s().track_list.find(name)); }

    bool add(int h, int m, int sec, const std::string& remark = {}) {
        editor->set_task_time({h, m, sec});
        editor->set_remark(remark);
        return editor->add_task();
    }
    void click_row(int row) {
        editor->set_list_selection(row, {row});
        editor->on_list_click();
    }
    QStringList column(int c) const {
        QStringList out;
        for (const auto& row : s().task_list.rows)
            out << qs(row[static_cast<std::size_t>(c)]);
        return out;
    }
};

inline const char* const kNotSaved = "The task could not be saved, please try again!";
inline const char* const kNotDeleted = "the items can not be deleted successfully,please try again!";
