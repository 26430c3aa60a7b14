/*
 * Chooses between the executable's own directory and a per-user one. program_directory_for() asks
 * shipped_data_directory() whether the executable sits in an installed layout, and only then takes
 * the answer of user_program_directory(). The environment is read beforehand by
 * current_environment() and passed in, so the choice itself reads no variables.
 */
#include "settings/ProgramDirectory.h"

#include "settings/InstallLayout.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string environment_value(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A lone slash stays: "/usr/bin//" becomes "/usr/bin", but "//" becomes "/".
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "<dir>/<name>" with one slash between them.
std::string join(const std::string& dir, const std::string& name) {
    const std::string d = without_trailing_slashes(dir);
    return d == "/" ? d + name : d + "/" + name;
}

// The prefix when path ends with "/<suffix>".
std::optional<std::string> prefix_before(const std::string& path, const std::string& suffix) {
    // The slash makes the suffix match whole path components: for "bin", "/usr/bin" gives "/usr"
    // and "/usr/sbin" gives nothing. "/bin" gives an empty prefix, from which join() builds a path
    // at the root.
    const std::string tail = "/" + suffix;
    if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    return path.substr(0, path.size() - tail.size());
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

ProgramDirectoryEnvironment current_environment() {
    ProgramDirectoryEnvironment env{environment_value("VESTOMARK_HOME"), environment_value("XDG_DATA_HOME"),
                                    environment_value("HOME")};
    // An unset and an empty HOME both arrive here as an empty text.
    if (env.home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            env.home = pw->pw_dir;
    return env;
}

std::optional<std::string> shipped_data_directory(const std::string& exe_dir) {
    const std::string dir = without_trailing_slashes(exe_dir);
    for (const std::string& programs : {std::string(kInstallBinDir), std::string(kInstallLibexecDir) + "/vestomark"}) {
        const auto prefix = prefix_before(dir, programs);
        if (!prefix)
            continue;
        const std::string shipped = join(*prefix, std::string(kInstallDataDir) + "/vestomark");
        // The location alone does not count as installed; without config.ini the loop goes on to
        // the next layout.
        if (is_regular_file(join(shipped, "config.ini")))
            return shipped;
    }
    return std::nullopt;
}

std::string user_program_directory(const ProgramDirectoryEnvironment& env) {
    if (!env.vestomark_home.empty()) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(env.vestomark_home, ec);
        // If no absolute path can be formed, the value is used as given.
        return without_trailing_slashes(ec ? env.vestomark_home : absolute.string());
    }
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (!env.xdg_data_home.empty() && env.xdg_data_home.front() == '/')
        return join(env.xdg_data_home, "vestomark");
    return join(env.home.empty() ? "/" : env.home, ".local/share/vestomark");
}

std::string program_directory_for(const std::string& exe_dir, const ProgramDirectoryEnvironment& env) {
    return shipped_data_directory(exe_dir) ? user_program_directory(env) : exe_dir;
}
