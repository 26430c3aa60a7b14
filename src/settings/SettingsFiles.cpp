/*
 * Finds the program directory and reads and writes the small settings files. Reads share one
 * helper whose empty result each caller turns into a ConfigurationError with its own message.
 * Reading uses bare file names, so it depends on the working directory, while writing is given the
 * program directory.
 */
#include "settings/SettingsFiles.h"

#include "settings/ProgramDirectory.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <optional>

namespace {

// Settings files are opened for update: a file that exists but refuses writing counts as missing.
std::optional<std::string> read_whole_file_for_update(const std::string& path) {
    // "r+" fails on a missing file instead of creating it, and leaves the content as it is.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return std::nullopt;
    std::string content;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        content.append(buf, n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // must be asked before the file is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return content;
}

} // namespace

std::string program_directory() {
    return program_directory_for(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
                                 current_environment());
}

std::string database_path_for(const std::string& program_dir) {
    return program_dir + "/" + kDatabaseFileName;
}

std::string settings_file_path(const std::string& program_dir) {
    return program_dir + "/" + kSettingsFileName;
}

std::string read_window_title() {
    auto title = read_whole_file_for_update(kTitleFileName);
    // An empty file is no failure: it gives an empty title.
    if (!title)
        throw ConfigurationError("Can not Open the Configuration File!");
    return *title;
}

void write_database_settings(const std::string& program_dir, const std::string& database_path) {
    std::FILE* f = std::fopen(settings_file_path(program_dir).c_str(), "w+b");
    if (!f)
        throw ConfigurationError("Failed to initialize the database information file!");
    // The result is kept rather than thrown on at once, so that the file is closed either way.
    // fclose flushes buffered bytes, so a full disk may show only there.
    const bool written = std::fwrite(database_path.data(), 1, database_path.size(), f) == database_path.size();
    // A file left short would send another program to a wrong path; it is as bad as no file.
    if (std::fclose(f) != 0 || !written)
        throw ConfigurationError("Failed to initialize the database information file!");
}

void check_database_settings() {
    if (!read_whole_file_for_update(kSettingsFileName))
        throw ConfigurationError("Open the database settings file failed!");
}
