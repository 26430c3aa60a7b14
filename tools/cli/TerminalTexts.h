#pragma once
// What the command line says where the upload session speaks to the window's operator: the
// session's texts are written for a dialog (a prompt for the day boxes, "click the OK button",
// messages in Chinese); on a terminal each becomes a text to act on, or nothing where the outcome
// line says it all. A port held by another program is named with the program that holds it.
// Pure functions, except port_holders, which looks at the system; safe from any thread.

#include "link/UploadOutcome.h"

#include <functional>
#include <string>
#include <vector>

// A process that has a device open: its name (as the system lists it) and id.
struct PortHolder {
    std::string name;
    int pid = 0;
};

// The processes that hold the device (or the device a link points to) open, as far as this user
// may see: open descriptors of the processes under /proc, and a UUCP lock file in /run/lock or
// /var/lock. This process is not one of them.
std::vector<PortHolder> port_holders(const std::string& device_path);

// The processes that lock the device against other programs (a whole-file lock, as VESTOMARK's
// own links take, or a UUCP lock file), so that it cannot be opened now; this process is not one
// of them. Looks at the system without opening the device.
std::vector<PortHolder> port_lockers(const std::string& device_path);

// "VESTOMARK (process 4242)", "VESTOMARK (process 4242) and minicom (process 4243)".
std::string port_holder_names(const std::vector<PortHolder>& holders);

using HolderLookup = std::function<std::vector<PortHolder>(const std::string& device_path)>;

// The terminal's text for a message the session shows in a message box; empty when the command
// line shows nothing for it. A message that is not the session's own passes as it is.
std::string terminal_text(const std::string& window_text, const HolderLookup& holders = port_holders);

// Whether the text is the window's prompt under the day boxes that ends every session.
bool is_day_box_prompt(const std::string& status_text);
// Whether the text is the link monitor's time-out, which the command line tells once a session runs.
bool is_connection_time_out(const std::string& window_text);
// A session's outcome as its outcome line says it, in the window's words ("Upload Completed!"); a
// session that ended without saying how counts as failed.
std::string outcome_line_text(UploadOutcome outcome);
