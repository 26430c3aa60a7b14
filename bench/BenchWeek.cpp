/*
 * Sets up benchmark input: a schedule written with direct SQL, and an ini file carrying the
 * password that schedule is opened with.
 */
#include "BenchWeek.h"

#include "TestDb.h"
#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"

#include <cstdio>
#include <cstdlib>

void fill_week(const std::string& path) {
    ScheduleDatabase db(kTestPassword);
    db.connect(path);
    // One transaction spares a separate commit for each of the 700 statements.
    Transaction t(db);
    for (int day = 1; day <= kBenchDays; ++day) {
        // An UPDATE adds no row, so the day's row must already exist; AllSteps has to match the
        // tasks inserted below.
        db.execute("UPDATE PreSendTable SET AllSteps = ?1, H_PowerOn = '0x06,', M_PowerOn = '0x00,', "
                   "H_PowerOff = '0x16,', M_PowerOff = '0x00,' WHERE week = ?2",
                   {format_item(kBenchTasksPerDay), format_item(day)});
        // s is both step number and minutes after 06:00: 59 gives 06:59, 60 gives 07:00.
        for (int s = 1; s <= kBenchTasksPerDay; ++s)
            db.execute("INSERT INTO SendMessageTable (Address, Len, Control, week, weektitle, step, steptitle, Hours, "
                       "Minutes, Second, media, Music, mode, zone, PlayTime, remark, roombits) VALUES ('0xfe,', "
                       "'0x0c,', '0x01,', ?1, '', ?2, ?3, ?4, ?5, '0x00,', '0x05,', ?2, '0x00,', "
                       "'0x01,0x00,0x00,', '', '', '')",
                       {format_item(day), format_item(s), static_cast<long long>(s), format_item(6 + s / 60),
                        format_item(s % 60)});
    }
    t.commit();
}

void write_bench_settings(const std::string& dir) {
    std::FILE* f = std::fopen((dir + "/vestomark.ini").c_str(), "wb");
    // The close is checked too, as buffered text may fail to be written only then.
    if (!f || std::fprintf(f, "[database]\npassword=%s\n", kTestPassword) < 0 || std::fclose(f) != 0)
        std::abort();
}
