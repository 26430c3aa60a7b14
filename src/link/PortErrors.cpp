/*
 * Turns an errno and the step that failed into text for the operator. port_error_message puts the
 * first line and the device line in front of what port_error_cause chooses, and the cause alone
 * can be had without them. An open that fails goes through the errno switch in open_cause; a
 * line-setting failure has its own shorter set of texts. No state is kept between calls.
 */
#include "link/PortErrors.h"

#include <cerrno>
#include <cstring>

namespace {

std::string system_says(int error) {
    return "The system reports: " + std::string(std::strerror(error)) + ".";
}

// Each entry begins with its own line break, so the text ends without one. A mapped adapter reads
// like "FTDI FT232R: /dev/ttyUSB0 (COM3)", with the by-id link in place of the node when there is
// one.
std::string found_devices(const std::vector<DiscoveredPort>& found) {
    if (found.empty())
        return "No serial device was found on this computer.";
    std::string text = "Serial devices found on this computer:";
    for (const auto& d : found) {
        text += "\n    " + d.description + ": " + d.port_name();
        if (!d.mapped_by.empty())
            text += " (" + d.mapped_by + ")";
    }
    return text;
}

std::string open_cause(const std::string& path, int error, const std::vector<DiscoveredPort>& found) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "This user may not open " + path +
               " (permission denied). Serial ports belong to the dialout group; add the user to it with\n"
               "    sudo usermod -aG dialout $USER\n"
               "then log out and back in, so that the new group takes effect.";
    // The same three codes as in is_missing_device_error; the two lists have to change together.
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "Nothing is plugged in at " + path + ".\n" + found_devices(found);
    // flock(2) reports a lock held elsewhere as EWOULDBLOCK, not EBUSY, so both lead to the same
    // advice.
    case EBUSY:
    case EWOULDBLOCK:
        return "Another program holds " + path +
               ". Close that program (or end its use of the port), then choose the port again.";
    default:
        return system_says(error);
    }
}

} // namespace

bool is_missing_device_error(int error) {
    return error == ENOENT || error == ENODEV || error == ENXIO;
}

std::string port_error_cause(PortStep step, const std::string& device_path, int error,
                             const std::vector<DiscoveredPort>& found) {
    // Tested before the step and the error, since without a path neither says anything useful.
    if (device_path.empty())
        return "No device is set for this port in vestomark.ini.";
    if (step == PortStep::Open)
        return error == 0 ? "The device could not be opened." : open_cause(device_path, error, found);
    if (error == ENOTTY)
        return device_path + " is not a serial port.";
    if (error != 0)
        return system_says(error);
    // Reached with error 0 outside the open step: no call failed, yet the settings did not hold.
    return device_path +
           " does not keep the line settings the controller needs (19200 baud, 8 data bits, space parity, 1 stop bit).";
}

std::string port_problem_message(const std::string& first_line, const std::string& address, const std::string& cause) {
    return first_line + "\nDevice: " + (address.empty() ? std::string("(none)") : address) + "\n" + cause;
}

std::string port_error_message(const std::string& first_line, PortStep step, const std::string& device_path, int error,
                               const std::vector<DiscoveredPort>& found) {
    return port_problem_message(first_line, device_path, port_error_cause(step, device_path, error, found));
}
