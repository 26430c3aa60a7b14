// The program: starts Qt, applies the skin and runs the main window modally;
// the program ends when that window has ended.

#include "settings/AppSettings.h"
#include "settings/CoreDumps.h"
#include "settings/PrivateFiles.h"
#include "settings/SettingsFiles.h"
#include "settings/SystemServices.h"
#include "store/ScheduleWorkspace.h"
#include "ui/MessageBoxService.h"
#include "ui/QtFileChooser.h"
#include "ui/Skin.h"
#include "ui/VESTOMARKDlg.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signal_pipe[2] = {-1, -1};

void on_end_signal(int signal_number) {
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    (void)!::write(g_signal_pipe[1], &byte, 1);
}

// A polite end (SIGTERM at a logout or from kill, SIGHUP, SIGINT) leaves every event loop, so the
// program ends as after the window has ended: an edit under way finishes first, then the
// connections close. The handler only writes a byte to a pipe;
// the interface thread does the rest. Returns false when the handlers could not be set up: the
// program then runs without them and a signal ends it at once, as it always could.
bool end_event_loops_on_signals(QObject* owner) {
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        unsigned char byte = 0;
        while (::read(g_signal_pipe[0], &byte, 1) == 1) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT})
        ok = ::sigaction(signal_number, &action, nullptr) == 0 && ok;
    return ok;
}

int run(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (!end_event_loops_on_signals(&app))
        std::fprintf(stderr, "VESTOMARK: a signal to end ends the program without closing its files\n");

    // The skin is optional: without it the windows keep the native look.
    const std::string dir = program_directory();
    apply_skin(app, dir);

    MessageBoxService messages;
    QtFileChooser files;
    SleepPacer pacer;
    AppSettings settings = AppSettings::load(dir);
    // The open schedule, handed to every window; the main window takes its file at start-up.
    ScheduleWorkspace schedule(settings.database_password());
    CVESTOMARKDlg window(schedule, MainWindowServices{messages, files, pacer, std::move(settings), dir, {}});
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
    keep_new_files_private();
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
