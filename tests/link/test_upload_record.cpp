// The upload record file and its recorder: entries survive a round trip, appends from many
// threads at once all land whole, lines that are no entry are passed over, and a record that
// cannot be written is reported once and nothing more.

#include "Fakes.h"
#include "link/UploadRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <set>
#include <thread>

namespace {

UploadEntry entry(const std::string& port) {
    return {"2026-12-16T14:02:05+01:00",
            "2026-12-16T14:02:11+01:00",
            port,
            "/dev/ttyUSB0",
            {{1, std::string(64, 'a')}, {7, std::string(64, 'b')}},
            "Upload Completed!"};
}

} // namespace

class UploadRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appends_at_once_keep_every_entry() {
        QTemporaryDir dir;
        const std::string path = upload_record_path(dir.path().toStdString());
        constexpr int kThreads = 4;
        constexpr int kEach = 100;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    failures += !append_upload_entry(path, entry(std::to_string(t) + "/" + std::to_string(i))).empty();
            });
        for (auto& t : threads)
            t.join();
        QCOMPARE(failures.load(), 0);
        const RecordContents record = read_upload_record(path);
        QCOMPARE(record.unreadable_lines, 0);
        QCOMPARE(record.error, std::string());
        std::set<std::string> ports;
        for (const UploadEntry& e : record.entries) {
            QCOMPARE(e, entry(e.port));
            ports.insert(e.port);
        }
        QCOMPARE(ports.size(), std::size_t(kThreads * kEach));
    }

    void lines_that_are_no_entry_are_passed_over() {
        QTemporaryDir dir;
        const std::string path = upload_record_path(dir.path().toStdString());
        QCOMPARE(read_upload_record(path).entries.size(), std::size_t(0)); // no file: an empty record
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An edit by hand, an entry with a day that is none, and a write that broke off.
        file.write("not json\n{\"started\":\"\",\"ended\":\"\",\"port\":\"\",\"device\":\"\",\"outcome\":\"\","
                   "\"days\":[{\"day\":\"FUNDAY\",\"sha256\":\"\"}]}\n{\"started\":\"2026");
        file.close();
        QCOMPARE(append_upload_entry(path, entry("COM2")), std::string());
        const RecordContents record = read_upload_record(path);
        QCOMPARE(record.entries, std::vector<UploadEntry>{entry("COM2")});
        QCOMPARE(record.unreadable_lines, 3);
    }

    void recorder_digests_each_day_and_reports_a_failure_once() {
        QTemporaryDir dir;
        FakeMessages messages;
        const std::string path = upload_record_path(dir.path().toStdString());
        UploadRecorder recorder(path, "COM1", "/dev/ttyUSB0", messages);
        recorder.session_started();
        recorder.frame_sent({0xFE, 0x03}); // before any day: the busy query is no day's
        recorder.day_started(2);
        recorder.frame_sent({0x01, 0x02});
        recorder.frame_sent({0x03});
        recorder.day_started(5);
        QVERIFY(recorder.session_ended("Download failed, please re-download!"));
        const auto sha = [](const QByteArray& b) {
            return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString();
        };
        const RecordContents record = read_upload_record(path);
        QCOMPARE(record.entries.size(), std::size_t(1));
        QCOMPARE(record.entries[0].days,
                 (std::vector<RecordedDay>{{2, sha(QByteArray("\x01\x02\x03", 3))}, {5, sha(QByteArray())}}));
        QVERIFY(!record.entries[0].completed());
        QVERIFY(messages.entries().empty());

        // Where the file belongs there is a directory now: no one can append, not even root.
        QVERIFY(QFile::remove(QString::fromStdString(path)));
        QVERIFY(QDir().mkpath(QString::fromStdString(path)));
        for (int session = 0; session < 2; ++session) {
            recorder.session_started();
            QVERIFY(!recorder.session_ended("Upload Completed!"));
        }
        QVERIFY(!recorder.problem().empty());
        QCOMPARE(messages.texts(), std::vector<std::string>{UploadRecorder::not_written_text(recorder.problem())});
    }
};

QTEST_GUILESS_MAIN(UploadRecordTest)
#include "test_upload_record.moc"
