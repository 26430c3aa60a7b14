/*
 * Moves the window's one workspace between programme files and keeps m_working, m_name and the
 * hold in step with the file that is open. start() must run first, since the other operations
 * reach into m_library. switch_to proves the new file before the old one is let go and changes the
 * members once the new one is open; the change callback comes last in each operation.
 */
#include "ui/EditedProgramme.h"

#include "store/DatabaseFiles.h"

EditedProgramme::EditedProgramme(ScheduleWorkspace& schedule, MessageService& messages)
    : m_schedule(schedule), m_messages(messages) {}

void EditedProgramme::start() {
    m_library.emplace(m_schedule.path(), m_schedule.password());
    m_working = true;
    m_name.clear();
}

std::string EditedProgramme::name() const {
    return m_working ? m_library->working_name() : m_name;
}

bool EditedProgramme::is_edited(const Programme& programme) const {
    return is_same_file(programme.path, m_schedule.path());
}

bool EditedProgramme::library_in_use() const {
    // While the working schedule is edited, a list of one entry counts as a site without
    // programmes.
    return started() && (!m_working || m_library->list().size() > 1);
}

void EditedProgramme::tell(Change change) const {
    if (m_changed)
        m_changed(change);
}

Programme EditedProgramme::found(const std::string& name) const {
    if (auto programme = m_library->find(name))
        return *programme;
    throw ProgrammeError(ProgrammeError::Kind::UnknownProgramme, "There is no programme \"" + name + "\".");
}

void EditedProgramme::reopen(const std::string& path, const std::string& previous) {
    m_schedule.close();
    if (m_schedule.open(path, m_messages))
        return;
    // The failed attempt is closed before the previous file is opened again; the throw then keeps
    // switch_to from changing its members.
    m_schedule.close();
    m_schedule.open(previous, m_messages);
    throw ProgrammeError(ProgrammeError::Kind::InvalidFile, "The programme's file cannot be opened.");
}

void EditedProgramme::switch_to(const std::string& name) {
    const Programme programme = found(name);
    if (is_edited(programme))
        return;
    // Proved before the window lets its file go, as OPEN proves a chosen file.
    if (const std::string problem = m_library->file_problem(programme.path); !problem.empty())
        throw ProgrammeError(ProgrammeError::Kind::InvalidFile, problem);
    reopen(programme.path, m_schedule.path());
    // The new hold is made before the assignment drops the old one; the working schedule gets an
    // empty hold.
    m_hold = programme.working ? ProgrammeHold() : ProgrammeHold(programme.path);
    m_working = programme.working;
    m_name = programme.working ? std::string() : programme.name;
    tell(Change::Content);
}

Programme EditedProgramme::create(const std::string& name, const std::optional<std::string>& from) {
    Programme made = m_library->create(name, from);
    tell(Change::Names);
    return made;
}

void EditedProgramme::rename(const std::string& old_name, const std::string& new_name) {
    const Programme programme = found(old_name);
    // The working schedule keeps its file; another programme's file moves with its name.
    if (programme.working || !is_edited(programme)) {
        m_library->rename(old_name, new_name);
        tell(Change::Names);
        return;
    }
    const std::string before = m_schedule.path();
    // Connection and hold both go before the library moves the file, as both stand on the old
    // name.
    m_schedule.close();
    m_hold = ProgrammeHold();
    try {
        m_library->rename(old_name, new_name);
    } catch (...) {
        // Hold and workspace return to the old path, and the caller gets the library's own error;
        // no callback runs.
        m_hold = ProgrammeHold(before);
        m_schedule.open(before, m_messages);
        throw;
    }
    // Looked up again because the rename gave the file a new path.
    const Programme renamed = found(new_name);
    m_hold = ProgrammeHold(renamed.path);
    m_schedule.open(renamed.path, m_messages);
    m_name = renamed.name;
    tell(Change::Names);
}

void EditedProgramme::remove(const std::string& name) {
    const Programme programme = found(name);
    // The working schedule passes this test even while edited; its deletion is left to the library
    // to judge.
    if (is_edited(programme) && !programme.working)
        throw ProgrammeError(ProgrammeError::Kind::InUse, "\"" + programme.name +
                                                              "\" is open in the window: switch to another "
                                                              "programme before deleting it.");
    m_library->remove(name);
    tell(Change::Names);
}
