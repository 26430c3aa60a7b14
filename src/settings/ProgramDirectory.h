#pragma once
// Where the program directory is: the directory that holds the schedule database, vestomark.ini,
// database_path.ini and the skin.
//
// A program that is not installed (build/bin, or any program directory it has been copied into)
// uses the directory that holds its executable. An installed program - its executable in
// <prefix>/bin or <prefix>/libexec/vestomark, with the shipped files in <prefix>/share/vestomark
// (the directories are the build's GNU install directories, see InstallLayout.h) - has no
// writable directory of its own and uses the per-user program directory instead, the one the
// vestomark launcher fills on its first run:
//   $VESTOMARK_HOME                     when set and not empty (relative: to the working directory)
//   else $XDG_DATA_HOME/vestomark       when XDG_DATA_HOME is an absolute path
//   else $HOME/.local/share/vestomark  (the account's home directory when HOME is unset)
// Paths are raw file-system bytes throughout. Pure functions apart from current_environment()
// and the file checks of shipped_data_directory(); safe from any thread.

#include <optional>
#include <string>

struct ProgramDirectoryEnvironment {
    std::string vestomark_home; // empty when unset
    std::string xdg_data_home;
    std::string home;
};

// The environment variables the rule reads, as they are now.
ProgramDirectoryEnvironment current_environment();

// <prefix>/share/vestomark when exe_dir is <prefix>/bin or <prefix>/libexec/vestomark and that
// directory holds the shipped config.ini; nothing otherwise.
std::optional<std::string> shipped_data_directory(const std::string& exe_dir);

// The per-user program directory for that environment.
std::string user_program_directory(const ProgramDirectoryEnvironment& env);

// exe_dir itself, or the per-user program directory when exe_dir is an installed one.
std::string program_directory_for(const std::string& exe_dir, const ProgramDirectoryEnvironment& env);
