#pragma once
// The schedule the program has open: its file, its password, and the connection the windows of the
// interface thread share. The program makes one and hands it to every window,
// as a document is handed to its views: no window finds the schedule again by itself. A thread of
// its own (the upload worker) takes a further connection to the same file, so that it never shares
// a connection with the interface thread. OPEN replaces the file's content and reconnects the same
// connection object, so everyone holding connection() sees the new content.
// Threading: all member functions are to be called from the interface thread; a connection from
// open_connection() is then used by one thread at a time, as every ScheduleDatabase.

#include "services/Services.h"
#include "store/DatabaseFiles.h"
#include "store/ScheduleDatabase.h"

#include <memory>
#include <string>

class ScheduleWorkspace {
public:
    // Holds no schedule until open().
    explicit ScheduleWorkspace(std::string password);
    ScheduleWorkspace(const ScheduleWorkspace&) = delete;
    ScheduleWorkspace& operator=(const ScheduleWorkspace&) = delete;

    // Takes the file at path as the schedule and connects connection() to it, refusing a file whose
    // zone values break the zone rules (connect_main_database). Returns whether it connected; the
    // file stays the schedule either way, so a later connection may still reach it.
    bool open(const std::string& path, MessageService& messages);
    // Disconnects connection() and lets the file go: the workspace holds no schedule.
    void close();

    // Whether a file has been taken as the schedule.
    bool holds_schedule() const { return !m_path.empty(); }
    // The schedule's file; empty while the workspace holds none.
    const std::string& path() const { return m_path; }
    const std::string& password() const { return m_password; }

    // The interface thread's connection; not connected while no file could be opened.
    ScheduleDatabase& connection() { return m_connection; }

    // A connection of the caller's own to the schedule's file. Throws DatabaseError when the
    // workspace holds no schedule or the file does not connect.
    std::unique_ptr<ScheduleDatabase> open_connection() const;

    // OPEN: the chosen file's content replaces the schedule's (replace_database), and connection()
    // is connected to the new content unless the chosen file was refused (NotADatabase: nothing
    // changed). Throws ConfigurationError when the chosen file is the schedule itself (nothing
    // changed) and DatabaseError when the file no longer connects afterwards.
    OpenOutcome replace_content(const std::string& chosen, MessageService& messages);
    // SAVE: a copy of the schedule at the chosen path (save_database_copy).
    std::string save_copy(const std::string& chosen, MessageService& messages);

private:
    std::string m_password;
    std::string m_path;
    ScheduleDatabase m_connection;
};
