// The upload record file and its recorder: entries survive a round trip, appends from many
// threads at once all land whole, lines that are no entry are passed over, and a record that
// cannot be written is reported once and nothing more. The latest uploads read through the
// record's index say what the whole record says, however the record came to be as it is.

#include "Fakes.h"
#include "link/LatestUploads.h"
#include "link/UploadRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <set>
#include <thread>

Q_DECLARE_METATYPE(UploadOutcome)

namespace {

UploadEntry entry(const std::string& port) {
    return {"2026-12-16T14:02:05+01:00",
            "2026-12-16T14:02:11+01:00",
            port,
            "/dev/ttyUSB0",
            {{1, std::string(64, 'a')}, {7, std::string(64, 'b')}},
            "Upload Completed!"};
}

// Sessions to three devices: completed ones, failed ones (passed over), days sent again later.
std::vector<UploadEntry> sessions() {
    const std::string done = "Upload Completed!";
    const std::string failed = "Download failed, please re-download!";
    const auto day = [](std::uint8_t d, char digit) { return RecordedDay{d, std::string(64, digit)}; };
    return {{"2026-12-14T08:00:00+01:00",
             "2026-12-14T08:00:09+01:00",
             "COM1",
             "/dev/ttyUSB0",
             {day(1, '1'), day(2, '1')},
             done},
            {"2026-12-14T09:00:00+01:00", "2026-12-14T09:00:03+01:00", "COM2", "/dev/ttyUSB1", {day(3, '2')}, failed},
            {"2026-12-15T08:00:00+01:00", "2026-12-15T08:00:05+01:00", "COM1", "/dev/ttyUSB0", {day(1, '3')}, failed},
            {"2026-12-16T08:00:00+01:00",
             "2026-12-16T08:00:07+01:00",
             "COM1",
             "/dev/ttyUSB0",
             {day(2, '4'), day(7, '4')},
             done},
            {"2026-12-16T10:00:00+01:00", "2026-12-16T10:00:02+01:00", "COM3", "/dev/ttyACM0", {day(1, '5')}, done}};
}

// What the whole record says: each device in the order it first appears, and for each day its
// last completed session that sent it.
LatestUploads latest_of_whole_record(const std::string& path) {
    const RecordContents record = read_upload_record(path);
    LatestUploads latest{{}, record.unreadable_lines, record.error};
    for (const UploadEntry& e : record.entries) {
        auto it = std::find_if(latest.devices.begin(), latest.devices.end(),
                               [&](const DeviceUploads& d) { return d.device == e.device; });
        if (it == latest.devices.end())
            it = latest.devices.insert(latest.devices.end(), DeviceUploads{e.device, {}});
        if (e.completed())
            for (const RecordedDay& d : e.days)
                it->days[d.day - 1] = e;
    }
    return latest;
}

QByteArray read_all_bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const std::string& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(mode));
    QCOMPARE(file.write(bytes), bytes.size());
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
        QCOMPARE(read_latest_uploads(path), latest_of_whole_record(path));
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

    // How the record came to be as it is; the latest uploads must say what the whole record says,
    // read through the index or without it, and again once a read has made the index afresh.
    void latest_uploads_say_what_the_record_says_data() {
        QTest::addColumn<QString>("history");
        QTest::newRow("appended by sessions") << "appended";
        QTest::newRow("a torn line appended after") << "torn";
        QTest::newRow("a line removed by hand") << "line removed";
        QTest::newRow("an outcome edited in place") << "edited in place";
        QTest::newRow("appended without the index") << "appended without index";
        QTest::newRow("the index damaged") << "index damaged";
        QTest::newRow("the index gone") << "index gone";
        QTest::newRow("the index of another record") << "other index";
        QTest::newRow("no record") << "no record";
    }
    void latest_uploads_say_what_the_record_says() {
        QFETCH(QString, history);
        QTemporaryDir dir;
        const std::string path = upload_record_path(dir.path().toStdString());
        const std::string index = upload_index_path(path);
        const std::vector<UploadEntry> all = sessions();
        const auto append = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                QCOMPARE(append_upload_entry(path, all[i]), std::string());
        };
        if (history == "torn") {
            append(0, 2);
            write_file(path, "{\"started\":\"2026", QIODevice::Append);
            append(2, all.size());
        } else if (history == "appended without index") {
            append(0, 3);
            for (std::size_t i = 3; i < all.size(); ++i)
                write_file(path, QByteArray::fromStdString(entry_json(all[i]) + "\n"), QIODevice::Append);
        } else if (history == "other index") {
            // The same size and shape of record elsewhere, its devices in another order.
            QTemporaryDir other;
            const std::string other_path = upload_record_path(other.path().toStdString());
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                QCOMPARE(append_upload_entry(other_path, *it), std::string());
            append(0, all.size());
            QVERIFY(QFile::remove(QString::fromStdString(index)));
            QVERIFY(QFile::copy(QString::fromStdString(upload_index_path(other_path)), QString::fromStdString(index)));
        } else if (history != "no record") {
            append(0, all.size());
        }
        if (history == "line removed") {
            QByteArray text = read_all_bytes(path);
            const qsizetype from = text.indexOf("2026-12-16T08:00:00");
            const qsizetype start = text.lastIndexOf('\n', from) + 1;
            text.remove(start, text.indexOf('\n', from) + 1 - start);
            write_file(path, text);
        } else if (history == "edited in place") {
            // The same length, so that only the file's times and contents tell.
            QByteArray text = read_all_bytes(path);
            const qsizetype at = text.lastIndexOf("Upload Completed!");
            text.replace(at, 17, "Upload Completed?");
            write_file(path, text, QIODevice::ReadWrite);
        } else if (history == "index damaged") {
            write_file(index, "{\"record\":");
        } else if (history == "index gone") {
            QVERIFY(QFile::remove(QString::fromStdString(index)));
        }

        const LatestUploads expected = latest_of_whole_record(path);
        QCOMPARE(read_latest_uploads(path), expected);
        QCOMPARE(read_latest_uploads(path), expected);
        QCOMPARE(expected.devices.size(), history == "no record" ? std::size_t(0) : std::size_t(3));
        QCOMPARE(QFile::exists(QString::fromStdString(index)), history != "no record");
    }

    // The record keeps each outcome in the words entries have always stored: a record written
    // before keeps reading the same, and only a completed session counts.
    void recorder_stores_each_outcome_as_its_text_data() {
        QTest::addColumn<UploadOutcome>("outcome");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("completed");
        QTest::newRow("completed") << UploadOutcome::Completed << "Upload Completed!" << true;
        QTest::newRow("failed") << UploadOutcome::Failed << "Download failed, please re-download!" << false;
        QTest::newRow("busy") << UploadOutcome::MachineBusy << "The machine is busy, please try again later!" << false;
    }
    void recorder_stores_each_outcome_as_its_text() {
        QFETCH(UploadOutcome, outcome);
        QFETCH(QString, text);
        QFETCH(bool, completed);
        QTemporaryDir dir;
        FakeMessages messages;
        const std::string path = upload_record_path(dir.path().toStdString());
        UploadRecorder recorder(path, "COM1", "/dev/ttyUSB0", messages);
        recorder.session_started();
        QVERIFY(recorder.session_ended(outcome));
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"outcome\":\"" + text.toUtf8() + "\""));
        const RecordContents record = read_upload_record(path);
        QCOMPARE(record.entries.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(record.entries[0].outcome), text);
        QCOMPARE(record.entries[0].completed(), completed);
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
        QVERIFY(recorder.session_ended(UploadOutcome::Failed));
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
            QVERIFY(!recorder.session_ended(UploadOutcome::Completed));
        }
        QVERIFY(!recorder.problem().empty());
        QCOMPARE(messages.texts(), std::vector<std::string>{UploadRecorder::not_written_text(recorder.problem())});
    }
};

QTEST_GUILESS_MAIN(UploadRecordTest)
#include "test_upload_record.moc"
