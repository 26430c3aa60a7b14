#pragma once
// Which programme the main window edits: the working schedule at start, or the programme the
// operator switched to. Switching puts that programme's file into the window's schedule workspace,
// so that ADD, MODIFY, DELETE, COPY, OPEN, SAVE and UPLOAD all work on it, as every window and
// dialog is handed the workspace. The library's changes that touch the edited programme go
// through here too: its file cannot be deleted from under the window, and renaming it (which
// moves its file) lets the file go first and takes it again under its new name, so that no
// connection is left on a name that no longer exists.
// Threading: all member functions are to be called from the interface thread.

#include "programmes/LibraryLock.h"
#include "programmes/ProgrammeLibrary.h"
#include "services/Services.h"
#include "store/ScheduleWorkspace.h"

#include <functional>
#include <optional>
#include <string>

class EditedProgramme {
public:
    // What a change did, for the window to show it: the schedule's content is another one
    // (reload the editor), or only names or the list of programmes changed (the title).
    enum class Change { Content, Names };

    // The workspace must hold the working schedule's file when start() runs.
    EditedProgramme(ScheduleWorkspace& schedule, MessageService& messages);

    // Takes the workspace's file as the working schedule of a library, and edits it.
    void start();
    bool started() const { return m_library.has_value(); }
    // Only after start().
    const ProgrammeLibrary& library() const { return *m_library; }

    // The edited programme's name, as the library has it now.
    std::string name() const;
    bool edits_working() const { return m_working; }
    bool is_edited(const Programme& programme) const;
    // Whether the site keeps programmes beside the working schedule: then the window names the
    // edited one wherever it is shown, and a site without programmes sees nothing new.
    bool library_in_use() const;

    void set_change_callback(std::function<void(Change)> changed) { m_changed = std::move(changed); }

    // Each throws ProgrammeError with nothing changed when refused: an unknown programme, a file
    // that fails OPEN's check (InvalidFile), the edited programme's deletion (InUse), and whatever
    // the library refuses.
    void switch_to(const std::string& name);
    Programme create(const std::string& name, const std::optional<std::string>& from);
    void rename(const std::string& old_name, const std::string& new_name);
    void remove(const std::string& name);

private:
    Programme found(const std::string& name) const;
    // The workspace on another file; back on the one it had when that file does not connect.
    void reopen(const std::string& path, const std::string& previous);
    void tell(Change change) const;

    ScheduleWorkspace& m_schedule;
    MessageService& m_messages;
    std::optional<ProgrammeLibrary> m_library;
    std::string m_name; // of a programme other than the working schedule
    bool m_working = true;
    // Keeps other programs from renaming or deleting the programme the window edits.
    ProgrammeHold m_hold;
    std::function<void(Change)> m_changed;
};
