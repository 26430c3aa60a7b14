#pragma once
// The program's settings files and the schedule database's place: the window title file
// config.ini, the database settings file database_path.ini, the database file in the program
// directory, and the copies OPEN and SAVE make. Paths are raw file-system bytes throughout.
// Fatal configuration problems throw ConfigurationError with their message and exit code -1.
// Threading: all functions are to be called from the interface thread.

#include "store/ScheduleDatabase.h"
#include "services/ConfigurationError.h"
#include "services/Services.h"

#include <memory>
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
// without a line end. Failure: "Failed to initialize the database information file!".
void write_database_settings(const std::string& program_dir, const std::string& database_path);

// Proves that database_path.ini opens for update in the working directory (content unused).
// Failure: "Open the database settings file failed!".
void check_database_settings();

// The two dialogs that find the database through the settings file; each has its own texts.
enum class SettingsReader { CopyDialog, UploadDialog };

// The whole content of <program_dir>/database_path.ini. Not openable: the reader's own message.
std::string read_database_settings(SettingsReader reader, const std::string& program_dir);

// A dialog's own connection to the database named in the settings file. An unreadable or empty
// file or a failed connection throws ConfigurationError with the dialog's message; never returns null.
std::unique_ptr<ScheduleDatabase> connect_copy_dialog_database(const std::string& program_dir,
                                                               const std::string& password);
std::unique_ptr<ScheduleDatabase> connect_upload_dialog_database(const std::string& program_dir,
                                                                 const std::string& password);

// Whether two paths name one file: the same text, or the same device and inode, or (when neither
// exists yet) the same path once links and dots are resolved.
bool is_same_file(const std::string& a, const std::string& b);

// ".mdb" appended unless the path already ends with exactly ".mdb".
std::string with_database_extension(const std::string& path);

// A path that comes back from a file dialog as a drive letter, a colon and two backslashes is
// used with one backslash. POSIX paths never have that shape and pass unchanged.
std::string single_root_separator(const std::string& path);

// The file a replacing write must go to: a symbolic link to an existing file is followed, so the
// file it points to is written and the link stays.
std::string resolve_write_target(const std::string& path);

enum class OpenOutcome {
    NotADatabase, // the chosen file was refused; nothing was touched, db stays connected
    CopyFailed,   // db was disconnected and the target left as it was
    Copied,       // db was disconnected and the target now holds the chosen database
};

// OPEN's copy of a chosen database file over the program's own database file (target). The
// chosen file must open with the password and hold the schedule's tables before anything changes.
// The chosen file being the target itself throws ConfigurationError with the refusal.
// After CopyFailed and Copied the caller reconnects db to the target.
OpenOutcome replace_database(ScheduleDatabase& db, const std::string& chosen, const std::string& target,
                             const std::string& password, MessageService& messages);

// SAVE's copy of the open database to a chosen path (".mdb" rule applied). Returns the path
// written, or an empty text when nothing was written (the message has been shown).
std::string save_database_copy(ScheduleDatabase& db, const std::string& chosen, const std::string& database_path,
                               MessageService& messages);
