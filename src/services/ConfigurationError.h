#pragma once
// A configuration problem the program cannot go on with (a settings file missing or not writable,
// a dialog's database not reachable, OPEN of the program's own database file). It carries the
// message the operator is shown and the exit code the program ends with; the layer that finds
// the problem throws it, the window shows it once and ends, and main returns the code.

#include <stdexcept>
#include <string>

class ConfigurationError : public std::runtime_error {
public:
    // Every configuration failure ends the program with -1 (255 to a POSIX shell).
    static constexpr int kExitCode = -1;

    explicit ConfigurationError(const std::string& text, int exit_code = kExitCode)
        : std::runtime_error(text), m_exit_code(exit_code) {}

    // The message, exactly as the operator is shown it (caption: the application's name).
    std::string text() const { return what(); }
    int exit_code() const { return m_exit_code; }

private:
    int m_exit_code;
};
