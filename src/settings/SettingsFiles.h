#pragma once
// The program's settings files and the schedule database's place: the window title file
// config.ini, the database settings file database_path.ini and the database file in the program
// directory. Paths are raw file-system bytes throughout.
// Fatal configuration problems throw ConfigurationError with their message and exit code -1.
// Threading: all functions are to be called from the interface thread.

#include "services/ConfigurationError.h"

#include <string>

inline constexpr const char* kTitleFileName = "config.ini";
inline constexpr const char* kSettingsFileName = "database_path.ini";
inline constexpr const char* kDatabaseFileName = "VureVevuDAR.mdb";

// The running executable's directory, or the per-user program directory when the executable is
// an installed one (the rule is in ProgramDirectory.h). Needs a QCoreApplication.
std::string program_directory();
// "<dir>/VureVevuDAR.mdb" and "<dir>/database_path.ini".
std::string database_path_for(const std::string& program_dir);
std::string settings_file_path(const std::string& program_dir);

// The whole content of config.ini in the working directory, line ends included.
// Missing or not openable for update: "Can not Open the Configuration File!".
std::string read_window_title();

// Creates or truncates <program_dir>/database_path.ini and writes the database path into it,
// without a line end, for other programs to find the schedule (the windows are handed it). Failure: "Failed to
// initialize the database information file!".
void write_database_settings(const std::string& program_dir, const std::string& database_path);

// Proves that database_path.ini opens for update in the working directory (content unused).
// Failure: "Open the database settings file failed!".
void check_database_settings();
