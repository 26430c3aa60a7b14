// vestomark-link-cpu: runs the main link's supervision against a device for a while and reports
// the CPU time the process used, to check that polling the controller stays cheap.
// Usage: vestomark-link-cpu DEVICE [SECONDS]

#include "link/MainLinkSupervisor.h"
#include "settings/AppSettings.h"
#include "settings/SystemServices.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {
// Stands in for a user during an unattended run: messages go to stdout, and a question is answered
// yes at once, so nothing blocks the event loop.
class PrintedMessages : public MessageService {
public:
    void show_message(const std::string& text, const std::string& caption, Icon) override {
        std::printf("message [%s] %s\n", caption.c_str(), text.c_str());
    }
    bool ask(const std::string& text, const std::string&, Icon) override {
        std::printf("question %s -> OK\n", text.c_str());
        return true;
    }
};

// Sums user and system time over all threads of the process. Only the difference between two
// readings is used; 1 s plus 500000 µs gives 1.5.
double cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vestomark-link-cpu DEVICE [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;

    QTemporaryDir dir;
    {
        // The inner scope matters: destroying the QSettings object writes the ini file to disk
        // before AppSettings::load reads it.
        QSettings ini(dir.path() + "/" + AppSettings::file_name(), QSettings::IniFormat);
        ini.setValue("ports/COM1", QString::fromLocal8Bit(argv[1]));
    }
    PrintedMessages messages;
    SleepPacer pacer;
    // Declared after messages and pacer, so it is destroyed before them.
    MainLinkSupervisor supervisor(AppSettings::load(dir.path().toStdString()), messages, pacer);
    int flips = 0;
    supervisor.set_upload_enabled_handler([&](bool) { ++flips; });

    // Read after the settings are loaded, so that setup is not counted, while start and shutdown
    // are.
    const double cpu_before = cpu_seconds();
    supervisor.start();
    supervisor.fill_port_list();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    supervisor.shutdown();
    const double used = cpu_seconds() - cpu_before;

    // The percentage divides by the requested seconds, not measured time: 0.3 s of CPU over 30 s
    // prints 1.000 %.
    std::printf("seconds %d  cpu %.3f s  (%.3f %% of one core)  upload enabled %s  miss counter %d  changes %d\n",
                seconds, used, 100.0 * used / seconds, supervisor.upload_enabled() ? "yes" : "no",
                supervisor.miss_counter(), flips);
    return 0;
}
