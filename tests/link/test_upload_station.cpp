// One port's upload station on a pty with the controller simulator behind it: the link's polls
// reach the session (the controller becomes ready), a session goes out whole on the port the name
// means, and its entry names that port and its device; a station without a record path records
// nothing. Closing stops the polling and frees the port.

#include "Fakes.h"
#include "LinkTestSupport.h"
#include "TestDb.h"
#include "link/UploadStation.h"
#include "settings/SystemServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kStateWaitMs = 60000;
} // namespace

class UploadStationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uploads_and_records_on_the_port_its_name_means_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("COM name") << "COM2" << true;
        QTest::newRow("device path") << "ctl" << true;
        QTest::newRow("not recorded") << "COM2" << false;
    }
    void uploads_and_records_on_the_port_its_name_means() {
        QFETCH(QString, port);
        QFETCH(bool, recorded);
        TestDb file;
        ScheduleDatabase db(kTestPassword);
        db.connect(file.path());
        add_day(db, 2, 2);
        PortMap ports;
        const std::string device = ports.path("ctl");
        ports.set({{"COM2", device}});
        Controller ctl(device);
        QVERIFY(ctl.started());
        const std::string name = port == "ctl" ? device : port.toStdString();

        QTemporaryDir program_dir;
        const std::string record = upload_record_path(program_dir.path().toStdString());
        SleepPacer pacer;
        FakeMessages link_messages;
        QuietView view;
        UploadFlags flags;
        UploadStation station(ports.settings(), pacer, flags, db, view, link_messages, name,
                              recorded ? record : std::string());
        QCOMPARE(station.port().name, name);
        QCOMPARE(station.port().address, device);
        QCOMPARE(station.recorder() != nullptr, recorded);

        station.start();
        QTRY_VERIFY_WITH_TIMEOUT(!flags.busy, kStateWaitMs);
        QVERIFY(station.session().start_upload({"TUESDAY"}));
        QTRY_VERIFY_WITH_TIMEOUT(!station.session().worker_running(), kStateWaitMs);
        QCOMPARE(station.session().outcome(), UploadOutcome::Completed);
        QTRY_COMPARE_WITH_TIMEOUT(ctl.count("end of day"), 1, kStateWaitMs);

        const RecordContents contents = read_upload_record(record);
        if (recorded) {
            QCOMPARE(contents.entries.size(), std::size_t(1));
            QCOMPARE(contents.entries[0].port, name);
            QCOMPARE(contents.entries[0].device, device);
            QVERIFY(contents.entries[0].completed());
            QVERIFY(contents.entries[0].digest(2).has_value());
        } else {
            QVERIFY(!QFile::exists(QString::fromStdString(record)));
        }

        QVERIFY(station.close());
        QVERIFY(!station.link().port_open() && !station.link().reader_running());
        QVERIFY(link_messages.entries().empty());
        QVERIFY(view.messages.empty());
    }
};

QTEST_GUILESS_MAIN(UploadStationTest)
#include "test_upload_station.moc"
