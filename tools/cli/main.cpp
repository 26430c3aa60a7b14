// vestomark-cli: scripted editing, frame preview, unattended upload and JSON export and import of
// the weekly schedule, through the same widget-free code as the VESTOMARK windows.

#include "CliArgs.h"
#include "Commands.h"
#include "StderrMessages.h"
#include "settings/CoreDumps.h"
#include "settings/PrivateFiles.h"
#include "settings/SettingsFiles.h"
#include "settings/SystemServices.h"
#include "store/DatabaseError.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

int run(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    ParsedArgs args;
    try {
        args = parse_args(words);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vestomark-cli: %s (see vestomark-cli --help)\n", e.what());
        return kExitUsage;
    }

    const std::string dir = program_directory();
    StderrMessages messages;
    SleepPacer pacer;
    const CliContext ctx{dir, AppSettings::load(dir), args.db.value_or(database_path_for(dir)), messages, pacer};
    try {
        return run_command(ctx, args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vestomark-cli: %s (see vestomark-cli %s --help)\n", e.what(), args.command.c_str());
        return kExitUsage;
    } catch (const CommandFailed& e) {
        std::fprintf(stderr, "vestomark-cli: %s\n", e.what());
        return kExitFailed;
    } catch (const DatabaseError& e) {
        // Every change runs in a transaction that has been rolled back by now.
        if (const std::string cause = fault_text(e.fault()); !cause.empty())
            std::fprintf(stderr, "vestomark-cli: cannot use the schedule database %s: %s (%s)\n", ctx.db_path.c_str(),
                         cause.c_str(), e.what());
        else
            std::fprintf(stderr, "vestomark-cli: the schedule database failed: %s\n", e.what());
        return kExitFailed;
    }
}

// Whether the command line asks for a command that draws: only those need a QGuiApplication, and
// they draw on the offscreen platform unless told otherwise, so that no command needs a display.
// Read by the parser itself, so that an option's value (--programme "print") never counts as the command.
bool draws(int argc, char** argv) {
    try {
        return parse_args(std::vector<std::string>(argv + 1, argv + argc)).command == "print";
    } catch (const UsageError&) {
        return false; // run() says what is wrong
    }
}

std::unique_ptr<QCoreApplication> make_application(int& argc, char** argv) {
    if (!draws(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    disable_core_dumps(); // the database password is in memory from the settings read on
    keep_new_files_private();
    const auto app = make_application(argc, argv);
    // Whatever else goes wrong ends as a failed command with its reason, never as an abort: the
    // transactions of a command roll back as the exception leaves them.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vestomark-cli: unexpected failure: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "vestomark-cli: unexpected failure\n");
    }
    return kExitFailed;
}
