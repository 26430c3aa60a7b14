#pragma once
// Choosing a database file to open or to save to, or a calendar file to import. The windows use QtFileChooser; tests
// script one. Threading: interface thread only.

#include <string>

class FileChooser {
public:
    enum class Mode { Open, Save };
    virtual ~FileChooser() = default;
    // The chosen path as raw file-system bytes, or an empty text when the operator cancels.
    virtual std::string choose_database_file(Mode mode) = 0;
    // An iCalendar file (.ics) to read dates from, or an empty text when the operator cancels.
    virtual std::string choose_calendar_file() = 0;
};
