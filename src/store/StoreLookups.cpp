// The lookup side of the schedule store: choice names, the codes of chosen names, zone values and
// the tables by which stored codes are shown.

#include "store/ScheduleStore.h"

#include "protocol/HexText.h"
#include "store/ScheduleDatabase.h"
#include "store/Statements.h"
#include "store/StoredCode.h"

#include <bitset>

namespace {
// The field of every row in order; the names read before a row that cannot be read stay.
NameList read_names(ScheduleDatabase& db, std::string_view statement, const std::vector<SqlValue>& values,
                    const char* field) {
    NameList list;
    try {
        for (Statement r = db.select(statement, values); r.step();)
            list.names.push_back(r.text(field));
    } catch (const DatabaseError&) {
        list.complete = false;
    }
    return list;
}

CodeLookup read_code(ScheduleDatabase& db, std::string_view statement, std::string_view name, const char* field) {
    try {
        Statement r = db.select(statement, {std::string(name)});
        if (!r.step())
            return {CodeLookup::Status::NoRow, ChoiceCode::unnamed(), std::nullopt};
        std::string code = r.text(field);
        if (!single_item_byte(code))
            return {CodeLookup::Status::Unreadable, ChoiceCode::unnamed(), std::move(code)};
        return {CodeLookup::Status::Found, StoredCode::of(std::move(code)), std::nullopt};
    } catch (const DatabaseError&) {
        return {CodeLookup::Status::Unreadable, ChoiceCode::unnamed(), std::nullopt};
    }
}

// Rows whose code or name is NULL name nothing and are passed over. False when the table could
// not be read; the rows read before stay.
bool read_named_codes(ScheduleDatabase& db, std::string_view statement, const char* code_field, const char* name_field,
                      std::vector<std::pair<std::string, std::string>>& out) {
    try {
        for (Statement r = db.select(statement); r.step();)
            if (!r.is_null(code_field) && !r.is_null(name_field))
                out.emplace_back(r.text(code_field), r.text(name_field));
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}
} // namespace

NameList ScheduleStore::offered_media() {
    return read_names(m_db, sql::kOfferedMedia, {}, "Media");
}

NameList ScheduleStore::modes_for(std::string_view filter) {
    return read_names(m_db, sql::kModesForMedia, {std::string(filter)}, "mode");
}

NameList ScheduleStore::all_tracks() {
    return read_names(m_db, sql::kAllTracks, {}, "MusicID");
}

NameList ScheduleStore::tracks_flagged(std::string_view flag) {
    return read_names(m_db, sql::kTracksByFlag, {std::string(flag)}, "MusicID");
}

CodeLookup ScheduleStore::media_code(std::string_view name) {
    return read_code(m_db, sql::kOneMedia, name, "MediaHex");
}

CodeLookup ScheduleStore::mode_code(std::string_view name) {
    return read_code(m_db, sql::kOneMode, name, "modeHex");
}

CodeLookup ScheduleStore::track_code(std::string_view name) {
    return read_code(m_db, sql::kOneTrack, name, "MusicHex");
}

std::string ScheduleStore::zone_value(int zone, bool open) {
    Statement r = m_db.select(sql::kOneZone, {std::to_string(zone)});
    if (!r.step())
        throw DatabaseError("no current row");
    return r.text(open ? "Open" : "Close");
}

ZoneRows ScheduleStore::zone_rows() {
    // One reading of the table for every write of a task: each zone is the first row named by its
    // number as kOneZone finds it.
    ZoneRows rows;
    std::bitset<kZoneCount> seen;
    try {
        for (Statement r = m_db.select(sql::kAllZones); r.step();) {
            std::size_t i = kZoneCount;
            try {
                if (r.is_null("ZoneName"))
                    continue;
                const std::string name = r.text("ZoneName");
                for (std::size_t z = 0; z < kZoneCount && i == kZoneCount; ++z)
                    if (name == std::to_string(z + 1))
                        i = z;
                if (i == kZoneCount || seen.test(i))
                    continue;
                seen.set(i);
                if (!r.is_null("Close"))
                    rows.closed[i] = r.text("Close");
                if (!r.is_null("Open"))
                    rows.open[i] = r.text("Open");
            } catch (const DatabaseError&) {
                if (i < kZoneCount) {
                    rows.closed[i].reset();
                    rows.open[i].reset();
                }
            }
        }
    } catch (const DatabaseError&) {
        // The zones read before the failure keep their values.
    }
    return rows;
}

LookupTables ScheduleStore::lookup_tables() {
    LookupTables t;
    const bool media = read_named_codes(m_db, sql::kAllMedia, "MediaHex", "Media", t.media);
    const bool modes = read_named_codes(m_db, sql::kAllModes, "modeHex", "mode", t.modes);
    t.complete = media && modes;
    return t;
}
