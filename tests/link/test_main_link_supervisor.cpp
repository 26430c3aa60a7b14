// The main link's supervision against the controller simulator on a pty: UPLOAD follows the
// controller's answers, idle commands go out as the miss counter says, and port change,
// DISCONNECT, quit and UPLOAD move the link as the window expects.

#include "LinkTestSupport.h"
#include "link/MainLinkSupervisor.h"

#include <QtTest>

namespace {
constexpr int kCycles = 10000; // generous bound for a handful of one-second read cycles

// Idle frames sent over `misses` unanswered cycles in a row: two each, four from the fourth on.
int idle_frames_for(int misses) {
    int n = 0;
    for (int i = 1; i <= misses; ++i)
        n += i > MainLinkSupervisor::kMissesBeforeTimeout ? 4 : 2;
    return n;
}

std::string port_question(const std::string& port) {
    return "Are you sure you want to open the serias port:\"" + port + "\"?";
}

struct Rig {
    PortMap ports;
    FakeMessages messages;
    FakePacer pacer;
    std::vector<bool> upload_states;

    std::unique_ptr<MainLinkSupervisor> make() {
        auto s = std::make_unique<MainLinkSupervisor>(ports.settings(), messages, pacer);
        s->set_upload_enabled_handler([this](bool on) { upload_states.push_back(on); });
        return s;
    }
    // Start-up as the window does it.
    std::unique_ptr<MainLinkSupervisor> started() {
        auto s = make();
        s->start();
        s->fill_port_list();
        return s;
    }
};
} // namespace

class MainLinkSupervisorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ready_controller_enables_upload();
    void silent_controller_gets_idle_commands_and_no_upload();
    void controller_falling_silent_disables_upload();
    void missing_device_then_another_port();
    void port_change_data();
    void port_change();
    void disconnect_sends_the_command_and_polling_goes_on();
    void quit_path_data();
    void quit_path();
    void upload_frees_the_port_and_counts_a_time_out_after();
};

void MainLinkSupervisorTest::ready_controller_enables_upload() {
    Rig rig;
    Controller ctl(rig.ports.path("ctl"));
    QVERIFY(ctl.started());
    rig.ports.set({{"COM1", rig.ports.path("ctl")}});
    auto sup = rig.started();

    QCOMPARE(sup->current_port_name(), std::string("COM1"));
    QCOMPARE(sup->current_index(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);
    QCOMPARE(rig.upload_states, (std::vector<bool>{false, true}));
    // The cycle after a ready reply finds nothing new: one miss, UPLOAD stays enabled.
    QTRY_COMPARE_WITH_TIMEOUT(sup->miss_counter(), 1, kCycles);
    QVERIFY(sup->upload_enabled());
    QVERIFY(rig.messages.entries().empty());
}

void MainLinkSupervisorTest::silent_controller_gets_idle_commands_and_no_upload() {
    Rig rig;
    Controller ctl(rig.ports.path("ctl"), {"--mode", "silent"});
    QVERIFY(ctl.started());
    rig.ports.set({{"COM1", rig.ports.path("ctl")}});
    auto sup = rig.started();

    QTRY_VERIFY_WITH_TIMEOUT(sup->miss_counter() >= 5, 3 * kCycles);
    sup->shutdown();
    const int misses = sup->miss_counter();
    QTRY_COMPARE(ctl.count("idle"), idle_frames_for(misses));
    QCOMPARE(ctl.frames().size(), std::size_t(idle_frames_for(misses)));
    QCOMPARE(rig.upload_states, std::vector<bool>{false});
    QVERIFY(sup->link().slow_poll());
}

void MainLinkSupervisorTest::controller_falling_silent_disables_upload() {
    Rig rig;
    // Answers the first two idle commands only.
    Controller ctl(rig.ports.path("ctl"), {"--stop-after", "2"});
    QVERIFY(ctl.started());
    rig.ports.set({{"COM1", rig.ports.path("ctl")}});
    auto sup = rig.started();

    QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);
    QTRY_VERIFY_WITH_TIMEOUT(!sup->upload_enabled(), 3 * kCycles);
    QCOMPARE(sup->miss_counter(), MainLinkSupervisor::kMissesBeforeTimeout + 1);
    QCOMPARE(rig.upload_states, (std::vector<bool>{false, true, false}));
}

void MainLinkSupervisorTest::missing_device_then_another_port() {
    Rig rig;
    Controller ctl(rig.ports.path("ctl"));
    QVERIFY(ctl.started());
    rig.ports.set({{"COM1", rig.ports.path("ctl")}}); // COM3 has no device
    auto sup = rig.started();
    QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);

    QCOMPARE(sup->on_port_selected(2), 2);
    QTRY_VERIFY(!rig.messages.entries().empty() && !rig.messages.entries().back().question);
    auto entries = rig.messages.entries();
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(entries[0].text, port_question("COM3"));
    QCOMPARE(entries[0].caption, std::string("Confirm Operation"));
    QCOMPARE(entries[0].icon, MessageService::Icon::Question);
    QCOMPARE(entries[1].text, std::string("Serias port\"COM3\" can not be opened successfully,please try again!"));
    QCOMPARE(entries[1].caption, std::string("TIP"));
    QVERIFY(sup->link().open_failed());
    // The reader ends a moment after its message has been shown.
    QTRY_VERIFY(!sup->link().reader_running());
    QVERIFY(!sup->upload_enabled());
    QCOMPARE(sup->confirmed_port_name(), std::string("COM3"));

    // Back to the working port; the disconnect on the unopened COM3 fails silently.
    QTRY_COMPARE(ctl.count("disconnect"), 1); // sent on COM1 when leaving it
    const int polls = ctl.count("idle");
    QCOMPARE(sup->on_port_selected(0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);
    QTRY_VERIFY(ctl.count("idle") > polls);
    QCOMPARE(ctl.count("disconnect"), 1);
    QCOMPARE(rig.messages.entries().size(), std::size_t(3)); // only the question
    QVERIFY(!sup->link().open_failed());
    QCOMPARE(sup->confirmed_port_name(), std::string("COM1"));
}

void MainLinkSupervisorTest::port_change_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

void MainLinkSupervisorTest::port_change() {
    QFETCH(bool, accept);
    Rig rig;
    Controller com1(rig.ports.path("ctl1"));
    Controller com2(rig.ports.path("ctl2"));
    QVERIFY(com1.started() && com2.started());
    rig.ports.set({{"COM1", rig.ports.path("ctl1")}, {"COM2", rig.ports.path("ctl2")}});
    auto sup = rig.started();
    QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);

    rig.messages.queue_answers({accept});
    const int shown = sup->on_port_selected(1);
    QCOMPARE(rig.messages.entries().back().text, port_question("COM2"));

    if (accept) {
        QCOMPARE(shown, 1);
        QCOMPARE(sup->current_port_name(), std::string("COM2"));
        QCOMPARE(sup->confirmed_port_name(), std::string("COM2"));
        QTRY_COMPARE(com1.last_name(), std::string("disconnect"));
        QTRY_VERIFY_WITH_TIMEOUT(com2.count("idle") > 0, kCycles);
        QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);
        QCOMPARE(com1.last_name(), std::string("disconnect")); // nothing more on the old port
    } else {
        QCOMPARE(shown, 0);
        QCOMPARE(sup->current_port_name(), std::string("COM1"));
        QCOMPARE(sup->confirmed_port_name(), std::string("COM1"));
        const int polls = com1.count("idle");
        QTRY_VERIFY_WITH_TIMEOUT(com1.count("idle") > polls, kCycles);
        QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);
        QCOMPARE(com1.count("disconnect"), 0);
        QVERIFY(com2.frames().empty());
    }
    QCOMPARE(rig.messages.entries().size(), std::size_t(1));
}

void MainLinkSupervisorTest::disconnect_sends_the_command_and_polling_goes_on() {
    Rig rig;
    Controller ctl(rig.ports.path("ctl"));
    QVERIFY(ctl.started());
    rig.ports.set({{"COM1", rig.ports.path("ctl")}});
    auto sup = rig.started();
    QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);

    sup->disconnect();
    QTRY_COMPARE(ctl.count("disconnect"), 1);
    for (const auto& f : ctl.frames())
        if (f.name == "disconnect")
            QCOMPARE(f.hex, std::string("FE 01 0C 0B"));
    const int polls = ctl.count("idle");
    QTRY_VERIFY_WITH_TIMEOUT(ctl.count("idle") > polls, kCycles);
    QVERIFY(sup->upload_enabled());
    QVERIFY(rig.messages.entries().empty());
}

void MainLinkSupervisorTest::quit_path_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("quit confirmed") << true;
    QTest::newRow("quit refused") << false;
}

void MainLinkSupervisorTest::quit_path() {
    QFETCH(bool, ok);
    Rig rig;
    Controller ctl(rig.ports.path("ctl"));
    QVERIFY(ctl.started());
    rig.ports.set({{"COM1", rig.ports.path("ctl")}});
    auto sup = rig.started();
    QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);

    sup->before_quit_question();
    QTRY_VERIFY(!sup->link().reader_running());
    sup->after_quit_answer(ok);
    if (ok) {
        QTRY_COMPARE(ctl.last_name(), std::string("disconnect"));
        QVERIFY(!sup->link().reader_running());
        sup.reset(); // the window ends
        QTRY_COMPARE(ctl.last_name(), std::string("disconnect"));
    } else {
        QVERIFY(!sup->upload_enabled());
        QVERIFY(sup->link().reader_running());
        QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);
        QCOMPARE(ctl.count("disconnect"), 0);
    }
}

void MainLinkSupervisorTest::upload_frees_the_port_and_counts_a_time_out_after() {
    Rig rig;
    Controller ctl(rig.ports.path("ctl"), {"--mode", "silent"});
    QVERIFY(ctl.started());
    rig.ports.set({{"COM1", rig.ports.path("ctl")}});
    auto sup = rig.started();
    QTRY_VERIFY_WITH_TIMEOUT(sup->miss_counter() >= 1, kCycles);

    // Nothing runs on this thread before run_upload stops the link: these are all its misses.
    const int misses_before = sup->miss_counter();
    std::string handed_over;
    bool port_free = false;
    sup->run_upload([&](const std::string& port) {
        handed_over = port;
        // The dialog's own link must be able to take the port.
        SerialPort upload_port;
        port_free = upload_port.open(rig.ports.settings().device_for_port(port)) == SerialPort::OpenResult::Opened;
        QVERIFY(!sup->link().reader_running());
        QVERIFY(!sup->upload_enabled());
    });
    QCOMPARE(handed_over, std::string("COM1"));
    QVERIFY(port_free);
    QVERIFY(sup->link().reader_running());

    // The first unanswered cycle after the dialog already counts as a time-out: four idles.
    QTRY_COMPARE_WITH_TIMEOUT(sup->miss_counter(), MainLinkSupervisor::kMissCounterAfterUpload + 1, kCycles);
    sup->shutdown();
    QTRY_COMPARE(ctl.count("idle"), idle_frames_for(misses_before) + 4);
    QVERIFY(!sup->upload_enabled());
}

QTEST_GUILESS_MAIN(MainLinkSupervisorTest)
#include "test_main_link_supervisor.moc"
