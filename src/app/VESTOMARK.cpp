// The program: starts Qt, applies the skin and runs the main window modally;
// the program ends when that window has ended.

#include "settings/AppSettings.h"
#include "settings/CoreDumps.h"
#include "settings/SettingsFiles.h"
#include "settings/SystemServices.h"
#include "ui/MessageBoxService.h"
#include "ui/QtFileChooser.h"
#include "ui/Skin.h"
#include "ui/VESTOMARKDlg.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

int run(int argc, char* argv[]) {
    QApplication app(argc, argv);

    // The skin is optional: without it the windows keep the native look.
    const std::string dir = program_directory();
    apply_skin(app, dir);

    MessageBoxService messages;
    QtFileChooser files;
    SleepPacer pacer;
    CVESTOMARKDlg window(MainWindowServices{messages, files, pacer, AppSettings::load(dir), dir, {}});
    messages.set_owner(&window);
    files.set_owner(&window);
    // 0, or the code of the configuration problem that ended the window (-1: 255 to the shell).
    return window.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before Qt starts, so that it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("VESTOMARK %s\n", VESTOMARK_VERSION);
        return 0;
    }
    // The database password is in memory from the first settings read on.
    disable_core_dumps();
    // The windows catch what they expect and tell the operator; anything else still ends with a
    // reason and exit code 1 rather than an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VESTOMARK: unexpected failure: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "VESTOMARK: unexpected failure\n");
    }
    return 1;
}
