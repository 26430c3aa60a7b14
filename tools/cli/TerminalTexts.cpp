/*
 * Rewords the window's messages for a terminal and finds the processes that hold a port. A message
 * is first looked up whole in a fixed table; any other text is passed on unchanged unless it is a
 * busy-port error, and only then is the holder lookup called. Holders come from the descriptors
 * and locks listed under /proc and from UUCP lock files, with the calling process left out. The
 * result is a snapshot, as processes can come and go while it is read.
 */
#include "TerminalTexts.h"

#include "link/DeviceSenders.h"
#include "link/PortErrors.h"
#include "link/UploadSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The program's file name as it was started (the kernel's own name for it is cut to 15
// characters).
std::string process_name(int pid) {
    // Arguments in cmdline are separated by NUL bytes, so reading up to the first one gives the
    // program alone: "/usr/bin/minicom", cut after its last slash to "minicom".
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    std::string name;
    std::getline(cmdline, name, '\0');
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    // A kernel thread or a zombie has an empty cmdline, so the kernel's short name has to do.
    if (name.empty()) {
        std::ifstream comm(proc + "/comm");
        std::getline(comm, name);
    }
    // Neither file can be read once the process has ended; the caller still gets a usable word.
    return name.empty() ? std::string("a program") : name;
}

// The processes that hold a whole-file lock on the device, from /proc/locks ("1: FLOCK  ADVISORY
// WRITE 4440 00:19:3 0 EOF": the lock's process, then the file's device in hex and its inode).
std::vector<int> lockers(const fs::path& device) {
    // An empty result can also mean that the device could not be examined.
    std::vector<int> pids;
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0)
        return pids;
    // Built in the form /proc/locks uses, so that a plain text comparison is enough: major 0,
    // minor 25 and inode 3 give "00:19:3". The numbers are those of the file system holding the
    // device node, not of the device behind it.
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, pid, where;
        // A line with "->" after its number is a process still waiting for the lock, which holds
        // nothing.
        if (fields >> id >> kind >> mode >> access >> pid >> where && kind != "->" && where == file)
            pids.push_back(std::atoi(pid.c_str()));
    }
    return pids;
}

// Keeps a process from being named twice when several sources report it.
bool listed(const std::vector<PortHolder>& holders, int pid) {
    for (const PortHolder& h : holders)
        if (h.pid == pid)
            return true;
    return false;
}

// The process named by a UUCP lock file: its id as ten digits of text (or as a binary int, the
// older form), when that process still runs.
int lock_owner(const fs::path& lock) {
    // Returns 0 when there is no owner to report: the file is absent or empty, holds no usable id,
    // or names a process that has ended.
    std::ifstream in(lock, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return 0;
    // Leading blanks are skipped, so a padded "      4242" reads as 4242.
    int pid = std::atoi(bytes.c_str());
    // The binary form is tried only when the text gave no id and the size fits an int exactly.
    if (pid <= 0 && bytes.size() == sizeof(int))
        std::memcpy(&pid, bytes.data(), sizeof(int));
    // Signal 0 delivers nothing and only tests for the process. A refusal for lack of rights means
    // it does exist, under another user, so only ESRCH marks the lock as stale.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH))
        return 0;
    return pid;
}

// "VESTOMARK (process 4242)", "VESTOMARK (process 4242) and minicom (process 4243)".
std::string holder_list(const std::vector<PortHolder>& holders) {
    std::string text;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        // The last name is joined with "and", earlier ones with a comma: three holders read "a
        // (process 1), b (process 2) and c (process 3)".
        if (i > 0)
            text += i + 1 == holders.size() ? " and " : ", ";
        text += holders[i].name + " (process " + std::to_string(holders[i].pid) + ")";
    }
    return text;
}

std::string busy_port_text(const std::string& device, const std::vector<PortHolder>& holders) {
    // No holder found does not mean the port is free: the caller gets here only after the port was
    // reported busy.
    if (holders.empty())
        return "Another program holds " + device + ", one this user cannot see (\"sudo fuser -v " + device +
               "\" names it). Close it, then run the command again.";
    return "Another program holds " + device + ": " + holder_list(holders) +
           ". Close it (or end its use of the port), then run the command again.";
}

// The cause of a port error message ("first line", "Device: PATH", cause...) when the port was
// busy: the window's words for it are replaced by the program that holds it.
std::string with_busy_port_named(const std::string& text, const HolderLookup& holders) {
    const std::string device_label = "\nDevice: ";
    const auto at = text.find(device_label);
    if (at == std::string::npos)
        return text;
    const auto device_end = text.find('\n', at + device_label.size());
    if (device_end == std::string::npos)
        return text;
    const std::string device = text.substr(at + device_label.size(), device_end - at - device_label.size());
    // The cause is recognised by building the window's own busy text for this device and comparing
    // everything after the device line with it. Any other cause, or extra text behind it, leaves
    // the message as it is.
    const std::string window_cause = port_error_cause(PortStep::Open, device, EBUSY, {});
    if (text.compare(device_end + 1, std::string::npos, window_cause) != 0)
        return text;
    // The first line and the device line are kept, including the line break; the lookup runs only
    // here, so other errors cost no search through the processes.
    return text.substr(0, device_end + 1) + busy_port_text(device, holders(device));
}

struct Rewording {
    const char* window;
    const char* terminal; // empty: nothing is shown
};

// The keys are the constants the link code itself defines, so a change of wording there is still
// matched here.
constexpr Rewording kRewordings[] = {
    {UploadSession::kConnectionTimedOut,
     "the controller stopped answering (no ready reply to 4 polls in a row); check that it is switched on and "
     "that its cable is plugged in"},
    {UploadSession::kConnectionLost,
     "the line to the controller was lost; check the cable and the adapter, then run the upload again"},
    {UploadSession::kMachineBusy, "the controller is busy and takes no days now; run the upload again later"},
    // The outcome line on standard output says it.
    {UploadSession::kDownloadFailed, ""},
    {DeviceSenders::kIdleNotSent, "an idle command could not be written to the port"},
    {DeviceSenders::kBusyQueryNotSent, "the busy query could not be written to the port"},
    {DeviceSenders::kInstructionNotSent, "a frame of the day could not be written to the port"},
    {DeviceSenders::kDisconnectNotSent, "the disconnect command could not be written to the port"},
    {DeviceSenders::kDisconnectSent, "the disconnect command was sent"},
};

} // namespace

namespace {
// Expects the resolved device path, as the lock is named after its last part: /dev/ttyUSB0 gives
// LCK..ttyUSB0. Where both directories are the same one, the check for listed processes prevents a
// second entry.
void add_uucp_lock_owner(std::vector<PortHolder>& holders, const fs::path& device, int self) {
    for (const char* dir : {"/run/lock", "/var/lock"}) {
        const int pid = lock_owner(fs::path(dir) / ("LCK.." + device.filename().string()));
        if (pid > 0 && pid != self && !listed(holders, pid))
            holders.push_back({process_name(pid), pid});
    }
}
} // namespace

std::vector<PortHolder> port_holders(const std::string& device_path) {
    std::vector<PortHolder> holders;
    std::error_code ec;
    // Descriptor links show the real path, so a device given through a symbolic link must be
    // resolved before comparing. A path that cannot be resolved gives an empty list.
    const fs::path device = fs::canonical(device_path, ec);
    if (ec)
        return holders;
    const int self = static_cast<int>(::getpid());
    for (const fs::directory_entry& proc : fs::directory_iterator("/proc", ec)) {
        const std::string name = proc.path().filename().string();
        // Only the directories with all-digit names stand for processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::atoi(name.c_str());
        if (pid == self)
            continue;
        // Kept apart from the outer error code, so that one unreadable process does not end the
        // search through the others.
        std::error_code fd_ec;
        // Another user's descriptors are not readable: the iteration just ends.
        for (fs::directory_iterator fd(proc.path() / "fd", fd_ec), end; !fd_ec && fd != end; fd.increment(fd_ec)) {
            // A descriptor may be closed between listing and reading; the link then reads as an
            // empty path and does not match.
            std::error_code link_ec;
            if (fs::read_symlink(fd->path(), link_ec) == device && !listed(holders, pid)) {
                holders.push_back({process_name(pid), pid});
                break;
            }
        }
    }
    // Where some of them lock the device, those are the ones that keep others out.
    const std::vector<int> locking = lockers(device);
    const auto locks = [&](const PortHolder& h) {
        return std::find(locking.begin(), locking.end(), h.pid) != locking.end();
    };
    // This only narrows the list: of three processes with the port open and one locking it, that
    // one remains; if none locks it, all three stay.
    if (std::any_of(holders.begin(), holders.end(), locks))
        holders.erase(std::remove_if(holders.begin(), holders.end(), [&](const PortHolder& h) { return !locks(h); }),
                      holders.end());
    // Comes after the narrowing, which would otherwise drop an owner known only from its lock
    // file.
    add_uucp_lock_owner(holders, device, self);
    return holders;
}

std::string port_holder_names(const std::vector<PortHolder>& holders) {
    return holder_list(holders);
}

// Unlike port_holders, leaves out a process that merely has the port open. It needs no look into
// other processes' descriptors, so it can name lockers whose descriptors this user cannot read.
std::vector<PortHolder> port_lockers(const std::string& device_path) {
    std::vector<PortHolder> holders;
    std::error_code ec;
    const fs::path device = fs::canonical(device_path, ec);
    if (ec)
        return holders;
    const int self = static_cast<int>(::getpid());
    for (const int pid : lockers(device))
        if (pid != self && !listed(holders, pid))
            holders.push_back({process_name(pid), pid});
    add_uucp_lock_owner(holders, device, self);
    return holders;
}

// The text must match a table entry in full. An empty result for a text that was not empty means
// that nothing is to be shown.
std::string terminal_text(const std::string& window_text, const HolderLookup& holders) {
    for (const Rewording& r : kRewordings)
        if (window_text == r.window)
            return r.terminal;
    return with_busy_port_named(window_text, holders);
}

bool is_day_box_prompt(const std::string& status_text) {
    return status_text == UploadSession::kSelectDays;
}

// Needs the window's text as it came: after terminal_text has reworded it, it no longer matches.
bool is_connection_time_out(const std::string& window_text) {
    return window_text == UploadSession::kConnectionTimedOut;
}

std::string outcome_line_text(UploadOutcome outcome) {
    switch (outcome) {
    case UploadOutcome::Completed:
        return UploadSession::kUploadCompleted;
    case UploadOutcome::MachineBusy:
        return UploadSession::kMachineBusy;
    // An upload that ended without an outcome is reported as failed, never as completed.
    case UploadOutcome::Failed:
    case UploadOutcome::None:
        break;
    }
    return UploadSession::kDownloadFailed;
}
