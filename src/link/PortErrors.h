#pragma once
// What the operator is told when a port cannot be set up: the link's own text as the first line,
// then the device path and the cause in words, from the errno the open reported, so that the
// message says what to do (join the dialout group, plug the adapter in, close the other program).
// Pure functions; safe from any thread.

#include "link/PortDiscovery.h"

#include <string>
#include <vector>

enum class PortStep { Open, LineSettings };

// The cause alone, one or more lines without the trailing line break. `error` is the errno of the
// failed step (0 when none was reported); `found` are the devices discovery finds, named for a
// path where nothing is plugged in.
std::string port_error_cause(PortStep step, const std::string& device_path, int error,
                             const std::vector<DiscoveredPort>& found);

// first_line, "Device: <path>", then the cause.
std::string port_error_message(const std::string& first_line, PortStep step, const std::string& device_path, int error,
                               const std::vector<DiscoveredPort>& found);

// first_line, "Device: <address>", then a cause the transport put in words of its own.
std::string port_problem_message(const std::string& first_line, const std::string& address, const std::string& cause);

// Whether the cause is that nothing is at the path (so listing the devices that exist helps).
bool is_missing_device_error(int error);
