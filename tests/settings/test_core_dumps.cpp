// Programs that hold the database password turn core dumps off: checked in a child process, so
// the test runner itself keeps its limits.

#include "settings/CoreDumps.h"

#include <QtTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class CoreDumpsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void no_core_file_and_not_dumpable() {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Start from a process that would dump a core.
            const rlimit some{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &some);
            const bool done = disable_core_dumps();
            rlimit now{};
            ::getrlimit(RLIMIT_CORE, &now);
            const bool ok = done && now.rlim_cur == 0 && now.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE) == 0;
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(CoreDumpsTest)
#include "test_core_dumps.moc"
