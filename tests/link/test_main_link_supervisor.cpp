// The main link's supervision against the controller simulator on a pty: UPLOAD follows the
// controller's answers, idle commands go out as the miss counter says, and port change,
// DISCONNECT, quit and UPLOAD move the link as the window expects.

#include "LinkTestSupport.h"
#include "link/MainLinkSupervisor.h"
#include "link/SerialPort.h"
#include "protocol/DeviceCommands.h"

#include <QtTest>

namespace {
constexpr int kCycles = 10000; // generous bound for a handful of one-second read cycles

// Idle frames sent over `misses` unanswered cycles in a row: two each, four from the fourth on.
int idle_frames_for(int misses) {
    int n = 0;
    for (int i = 1; i <= misses; ++i)
        n += i > ControllerWatch::kMissesBeforeTimeout ? 4 : 2;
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
    // The serial devices discovery finds (none unless a test says so).
    std::shared_ptr<FakeEnumerator> found = std::make_shared<FakeEnumerator>();

    std::unique_ptr<MainLinkSupervisor> make() {
        auto s = std::make_unique<MainLinkSupervisor>(ports.settings(), messages, pacer,
                                                      std::make_shared<PortDiscovery>(found, ports.path("by-id")));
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
    void port_list_offers_discovered_devices();
    void start_port_data();
    void start_port();
    void status_follows_the_controller_data();
    void status_follows_the_controller();
    void vanished_device_stops_the_polling();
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
    QCOMPARE(sup->miss_counter(), ControllerWatch::kMissesBeforeTimeout + 1);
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
    // The cause follows on the lines after (see the serial link's tests).
    QCOMPARE(entries[1].text.substr(0, entries[1].text.find('\n')),
             std::string("Serias port\"COM3\" can not be opened successfully,please try again!"));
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

namespace {
std::vector<std::string> entry_texts(const MainLinkSupervisor& sup) {
    std::vector<std::string> out;
    for (const auto& e : sup.port_entries())
        out.push_back(e.text);
    return out;
}
std::string make_node(const PortMap& ports, const std::string& name) {
    QFile f(QString::fromStdString(ports.path(name)));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    return ports.path(name);
}
} // namespace

void MainLinkSupervisorTest::port_list_offers_discovered_devices() {
    Rig rig;
    const std::string usb0 = make_node(rig.ports, "ttyUSB0");
    const std::string usb1 = make_node(rig.ports, "ttyUSB1");
    const std::string usb2 = make_node(rig.ports, "ttyUSB2");
    rig.ports.set({{"COM2", usb1}});
    rig.found->set({{usb0, "FTDI", "FT232R USB UART", "A5"}, {usb1, "Prolific", "PL2303", ""}});
    auto sup = rig.started();
    const std::vector<std::string> com{"COM1", "COM2", "COM3", "COM4", "COM5"};
    auto expected = com;
    expected.push_back("FTDI FT232R USB UART (serial A5)"); // the one COM2 maps is not offered again
    QCOMPARE(entry_texts(*sup), expected);
    QCOMPARE(sup->port_entries()[5].name, usb0);
    QCOMPARE(sup->current_index(), 0);
    QTRY_VERIFY(!sup->link().reader_running()); // COM1 has no device
    rig.messages.clear();

    // Choosing it asks as for a COM name and moves the link to the device by its path (a plain file
    // here, which takes no line settings).
    QCOMPARE(sup->on_port_selected(5), 5);
    QCOMPARE(rig.messages.entries().front().text, port_question(usb0));
    QCOMPARE(sup->confirmed_port_name(), usb0);
    QCOMPARE(sup->link().port_name(), usb0);
    QTRY_VERIFY(rig.messages.entries().size() == 2);
    QCOMPARE(rig.messages.entries()[1].text.substr(0, rig.messages.entries()[1].text.find('\n')),
             std::string("Setting Exception"));
    QVERIFY(rig.messages.entries()[1].text.find("Device: " + usb0) != std::string::npos);

    // Unplugged and another plugged in: the list shows the new one, and keeps the current port by its path.
    rig.found->set({{usb2, "QinHeng", "CH340", ""}});
    QVERIFY(sup->refresh_port_entries());
    expected.resize(5);
    expected.push_back("QinHeng CH340");
    expected.push_back(usb0);
    QCOMPARE(entry_texts(*sup), expected);
    QCOMPARE(sup->current_index(), 6);
    QVERIFY(!sup->refresh_port_entries());
}

void MainLinkSupervisorTest::start_port_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("index");
    QTest::newRow("not set") << "" << 0;
    QTest::newRow("COM2") << "COM2" << 1;
    QTest::newRow("a device path") << "path" << 5;
}

// The link starts on the port the settings name; by a path it reaches the controller directly.
void MainLinkSupervisorTest::start_port() {
    QFETCH(QString, start);
    QFETCH(int, index);
    Rig rig;
    Controller ctl(rig.ports.path("ctl"));
    QVERIFY(ctl.started());
    std::map<std::string, std::string> map{{"COM1", rig.ports.path("ctl")}, {"COM2", rig.ports.path("ctl")}};
    if (!start.isEmpty())
        map["start"] = start == "path" ? rig.ports.path("ctl") : start.toStdString();
    rig.ports.set(map);
    auto sup = rig.started();
    QCOMPARE(sup->current_index(), index);
    QCOMPARE(sup->port_entries()[static_cast<std::size_t>(index)].name, map.count("start") ? map["start"] : "COM1");
    QTRY_VERIFY_WITH_TIMEOUT(sup->upload_enabled(), kCycles);
    QVERIFY(rig.messages.entries().empty());
}

void MainLinkSupervisorTest::status_follows_the_controller_data() {
    QTest::addColumn<QString>("controller"); // "ready", "silent" or "" (no device)
    QTest::addColumn<QString>("status");     // <path>: the device
    QTest::newRow("answering") << "ready"
                               << "The controller answers on COM1 (<path>), since 10:00:00.";
    QTest::newRow("silent") << "silent"
                            << "No controller has answered on COM1 (<path>) for 0 s (since 10:00:00).";
    QTest::newRow("no device") << ""
                               << "COM1 (<path>) cannot be opened: no controller can answer there.";
}

void MainLinkSupervisorTest::status_follows_the_controller() {
    QFETCH(QString, controller);
    QFETCH(QString, status);
    qputenv("TZ", "UTC");
    tzset();
    Rig rig;
    std::unique_ptr<Controller> ctl;
    if (!controller.isEmpty()) {
        ctl = std::make_unique<Controller>(rig.ports.path("ctl"), QStringList{"--mode", controller});
        QVERIFY(ctl->started());
    }
    rig.ports.set({{"COM1", rig.ports.path("ctl")}});
    auto sup = rig.make();
    sup->set_clock([] { return ControllerStatus::Clock::from_time_t(36000); }); // 10:00:00
    sup->start();
    sup->fill_port_list();
    const std::string expected = status.replace("<path>", QString::fromStdString(rig.ports.path("ctl"))).toStdString();
    QTRY_COMPARE_WITH_TIMEOUT(sup->status_text(), expected, kCycles);
}

void MainLinkSupervisorTest::vanished_device_stops_the_polling() {
    Rig rig;
    // Answers the first two idle commands, then the adapter is pulled.
    Controller ctl(rig.ports.path("ctl"), {"--vanish-after", "idle:2"});
    QVERIFY(ctl.started());
    const std::string device = rig.ports.path("ctl");
    rig.ports.set({{"COM1", device}});
    auto sup = rig.started();

    const std::string lost = "The line to COM1 (" + device +
                             ") is lost (Input/output error): nothing is sent there until the port is chosen again.";
    QTRY_COMPARE_WITH_TIMEOUT(sup->status_text(), lost, 3 * kCycles);
    QVERIFY(!sup->upload_enabled());
    QVERIFY(sup->link().line_lost());
    // Further cycles neither count misses nor write: the state stays as it was told.
    const int misses = sup->miss_counter();
    for (int i = 0; i < 8; ++i)
        sup->on_main_poll();
    QCOMPARE(sup->miss_counter(), misses);
    QCOMPARE(sup->status_text(), lost);
    QCOMPARE(sup->link().write_frame(idle_frame()), WriteOutcome::LineLost);
    QVERIFY(rig.messages.entries().empty());
}

QTEST_GUILESS_MAIN(MainLinkSupervisorTest)
#include "test_main_link_supervisor.moc"
