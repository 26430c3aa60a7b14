#include "settings/SettingsFiles.h"

#include "settings/ProgramDirectory.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFile>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Settings files are opened for update: a file that exists but refuses writing counts as missing.
std::optional<std::string> read_whole_file_for_update(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return std::nullopt;
    std::string content;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        content.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return content;
}

[[noreturn]] void fatal(const char* text) {
    throw ConfigurationError(text);
}

std::unique_ptr<ScheduleDatabase> connect_dialog_database(SettingsReader reader, const char* empty_text,
                                                          const std::string& program_dir, const std::string& password) {
    const std::string path = read_database_settings(reader, program_dir);
    if (path.empty())
        fatal(empty_text);
    auto db = std::make_unique<ScheduleDatabase>(password);
    try {
        db->connect(path);
    } catch (const DatabaseError&) {
        fatal("Database Initialization Error!");
    }
    return db;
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
    if (!title)
        fatal("Can not Open the Configuration File!");
    return *title;
}

void write_database_settings(const std::string& program_dir, const std::string& database_path) {
    std::FILE* f = std::fopen(settings_file_path(program_dir).c_str(), "w+b");
    if (!f)
        fatal("Failed to initialize the database information file!");
    const bool written = std::fwrite(database_path.data(), 1, database_path.size(), f) == database_path.size();
    // A file left short would send the dialogs to a wrong path; it is as bad as no file.
    if (std::fclose(f) != 0 || !written)
        fatal("Failed to initialize the database information file!");
}

void check_database_settings() {
    if (!read_whole_file_for_update(kSettingsFileName))
        fatal("Open the database settings file failed!");
}

std::string read_database_settings(SettingsReader reader, const std::string& program_dir) {
    auto content = read_whole_file_for_update(settings_file_path(program_dir));
    if (!content)
        fatal(reader == SettingsReader::CopyDialog ? "Exceptions of opening the database settings file "
                                                   : "Can not Open the database settings file successfully");
    return *content;
}

std::unique_ptr<ScheduleDatabase> connect_copy_dialog_database(const std::string& program_dir,
                                                               const std::string& password) {
    return connect_dialog_database(SettingsReader::CopyDialog, "Unusual configuration database information!",
                                   program_dir, password);
}

std::unique_ptr<ScheduleDatabase> connect_upload_dialog_database(const std::string& program_dir,
                                                                 const std::string& password) {
    return connect_dialog_database(SettingsReader::UploadDialog, "Database configuration information exception!",
                                   program_dir, password);
}

bool is_same_file(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    struct stat sa {
    }, sb{};
    const bool a_exists = ::stat(a.c_str(), &sa) == 0;
    const bool b_exists = ::stat(b.c_str(), &sb) == 0;
    if (a_exists && b_exists)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (a_exists != b_exists)
        return false;
    std::error_code ea, eb;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && ca == cb;
}

std::string with_database_extension(const std::string& path) {
    static const std::string kExtension = ".mdb";
    if (path.size() >= kExtension.size() &&
        path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0)
        return path;
    return path + kExtension;
}

std::string single_root_separator(const std::string& path) {
    const unsigned char drive = path.empty() ? 0 : static_cast<unsigned char>(path[0]);
    // Only a drive letter qualifies, so an absolute POSIX path (which starts with '/') never changes.
    if (path.size() > 4 && std::isalpha(drive) && drive < 0x80 && path.compare(1, 3, ":\\\\") == 0) {
        std::string fixed = path;
        fixed.erase(3, 1);
        return fixed;
    }
    return path;
}

std::string resolve_write_target(const std::string& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec) && fs::exists(path, ec)) {
        const fs::path real = fs::canonical(path, ec);
        if (!ec)
            return real.string();
    }
    return path;
}

OpenOutcome replace_database(ScheduleDatabase& db, const std::string& chosen, const std::string& target,
                             const std::string& password, MessageService& messages) {
    if (is_same_file(chosen, target))
        fatal("Open operation failed! Reasons for your choice of database file path is invalid, please choose other "
              "paths of the database file!");

    // The chosen file is proved before the current database is touched, so a wrong file never
    // costs the schedule. Its zone rows are part of the proof: the reload gives every zone its
    // closed value from them, and a zone left without one would keep its old value unseen.
    ScheduleDatabase source(password);
    try {
        source.connect(chosen);
        if (!schedule_schema_problem(source).empty() || !zone_rows_problem(source).empty())
            throw DatabaseError("not a schedule database");
    } catch (const DatabaseError&) {
        messages.show_message("can not open the file");
        return OpenOutcome::NotADatabase;
    }

    // The target is replaced by rename; a connection left open on it would keep the old file.
    db.disconnect();
    try {
        source.export_copy(resolve_write_target(target));
    } catch (const DatabaseError&) {
        messages.show_message("Can not open the file!");
        return OpenOutcome::CopyFailed;
    }
    return OpenOutcome::Copied;
}

std::string save_database_copy(ScheduleDatabase& db, const std::string& chosen, const std::string& database_path,
                               MessageService& messages) {
    const std::string path = with_database_extension(chosen);
    if (is_same_file(path, database_path)) {
        messages.show_message("The path selected is invalid, please try again, or save to another path!");
        return {};
    }
    const std::string target = resolve_write_target(path);
    try {
        db.export_copy(target);
    } catch (const DatabaseError&) {
        messages.show_message("can not open the file");
        return {};
    }
    return target;
}
