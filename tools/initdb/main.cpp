// vestomark-initdb PATH: creates a new schedule database with the default lookup content.
// The password is the one in vestomark.ini in the program directory (shipped value when absent).

#include "settings/AppSettings.h"
#include "settings/CoreDumps.h"
#include "settings/PrivateFiles.h"
#include "settings/SettingsFiles.h"
#include "store/DatabaseError.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    disable_core_dumps(); // the password is in memory from the settings read on
    keep_new_files_private();
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("vestomark-initdb %s\n", VESTOMARK_VERSION);
        return 0;
    }
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: vestomark-initdb PATH\n"
                             "Creates a new schedule database at PATH (never overwrites a file).\n"
                             "The password is the one in vestomark.ini in the program directory.\n");
        return 2;
    }
    const auto settings = AppSettings::load(program_directory());
    try {
        create_schedule_database(argv[1], settings.database_password());
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "vestomark-initdb: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vestomark-initdb: unexpected failure: %s\n", e.what());
        return 1;
    }
    std::printf("created %s\n", argv[1]);
    return 0;
}
