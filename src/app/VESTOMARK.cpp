// The program: starts Qt, applies the skin and runs the main window modally;
// the program ends when that window has ended.

#include "AppSettings.h"
#include "MessageBoxService.h"
#include "QtFileChooser.h"
#include "SettingsFiles.h"
#include "Skin.h"
#include "SystemServices.h"
#include "VESTOMARKDlg.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

    // The skin is optional: without it the windows keep the native look.
    const std::string dir = program_directory();
    apply_skin(app, dir);

    MessageBoxService messages;
    QtFileChooser files;
    ProcessExit exit;
    SleepPacer pacer;
    CVESTOMARKDlg window(MainWindowServices{messages, files, exit, pacer, AppSettings::load(dir), dir, {}});
    messages.set_owner(&window);
    files.set_owner(&window);
    window.exec();
    return 0;
}
