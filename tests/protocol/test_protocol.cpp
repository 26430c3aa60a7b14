/*
 * Pins down the exact bytes of the frames sent to the device and the text form in which such bytes
 * are stored. Frames are compared whole with written-out hex, from start byte to checksum, so a
 * change in field order, length or sum shows at once. The text tests go from one item to a whole
 * list: writing an item, cutting the first one off, converting it, and turning a list into a given
 * number of bytes. Two readings of text are kept apart: a lenient one that yields bytes for
 * whatever it is given, and a strict one that accepts exactly one byte's item.
 */
#include "protocol/DeviceCommands.h"
#include "protocol/HexText.h"

#include <QtTest>

Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::string)

namespace {
// Reads blank-separated hex pairs. Empty parts are skipped, so "" gives no bytes at all, which the
// empty checksum row relies on. A part that is not hex becomes 0 without complaint, so typing
// errors in expected values need care.
Bytes hex(const char* text) {
    Bytes b;
    for (const auto& part : QByteArray(text).split(' '))
        if (!part.isEmpty())
            b.push_back(static_cast<std::uint8_t>(part.toUInt(nullptr, 16)));
    return b;
}
} // namespace

class TestProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksum_data() {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<int>("sum");
        // The sum runs over all bytes, the leading FE included, and keeps the low 8 bits: FE + 03
        // + 09 + 10 + 24 is 13E in hex, which leaves 3E.
        QTest::newRow("idle") << "FE 03 09 10 24" << 0x3E;
        QTest::newRow("busy query") << "FE 03 09 01 24" << 0x2F;
        QTest::newRow("end of day") << "FE 01 0B" << 0x0A;
        QTest::newRow("disconnect") << "FE 01 0C" << 0x0B;
        QTest::newRow("empty") << "" << 0;
    }
    void checksum() {
        QFETCH(QString, bytes);
        QFETCH(int, sum);
        QCOMPARE(frame_checksum(hex(bytes.toLatin1().constData())), sum);
    }

    void fixedCommands() {
        // The second byte counts what lies between itself and the checksum: 03 for 09 10 24 here,
        // 01 for the lone command byte of the end-of-day and disconnect frames.
        QCOMPARE(idle_frame(), hex("FE 03 09 10 24 3E"));
        QCOMPARE(busy_query_frame(), hex("FE 03 09 01 24 2F"));
        QCOMPARE(end_of_day_frame(), hex("FE 01 0B 0A"));
        QCOMPARE(disconnect_frame(), hex("FE 01 0C 0B"));
        // Wrapped in std::string so that the characters are compared and not, for a plain C
        // string, the pointers.
        QCOMPARE(std::string(frame_name(idle_frame())), std::string("idle"));
        QCOMPARE(std::string(frame_name(busy_query_frame())), std::string("busy query"));
    }

    void variableFrames() {
        // Steps, on hour, on minute, off hour, off minute.
        QCOMPARE(day_header_frame(0x01, {0x01, 0x01, 0x01, 0x02, 0x02}), hex("FE 07 0A 01 01 01 01 02 02 17"));
        // On at 06:30 and off at 22:00, each number sent as plain binary: 30 is 1E and 22 is 16.
        // The bytes add up to 14F, hence the closing 4F.
        QCOMPARE(day_header_frame(0x03, {0x03, 0x06, 0x1e, 0x16, 0x00}), hex("FE 07 0A 03 03 06 1E 16 00 4F"));
        QCOMPARE(day_header_frame(0x03, {0x04, 0x06, 0x1e, 0x16, 0x00}), hex("FE 07 0A 03 04 06 1E 16 00 50"));
        // Step, time, media, then the mode before the track, then the zone bytes.
        QCOMPARE(task_frame(0x01, {0x01, 0x08, 0x01, 0x01, 0x05, 0x01, 0x05, {0x03, 0x00, 0x00}}),
                 hex("FE 0C 01 01 01 08 01 01 05 01 05 03 00 00 25"));
        // Every field but the media and mode pair has a different value from its neighbours, so
        // most swaps would show. The time is 14:30:05, and the sum 159 leaves 59.
        QCOMPARE(task_frame(0x03, {0x04, 0x0e, 0x1e, 0x05, 0x02, 0x02, 0x0c, {0x04, 0x01, 0x01}}),
                 hex("FE 0C 01 03 04 0E 1E 05 02 02 0C 04 01 01 59"));
        // Twelve data bytes and the command byte would make a length of 13, one more than the task
        // frame's 0C; the builder must throw rather than cut the data short.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, build_frame(0x01, Bytes(12, 0)));
    }

    void formatItem_data() {
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<QString>("item");
        QTest::newRow("0") << 0LL << "0x00,";
        QTest::newRow("5") << 5LL << "0x05,";
        QTest::newRow("10") << 10LL << "0x0a,";
        QTest::newRow("16") << 16LL << "0x10,";
        QTest::newRow("99") << 99LL << "0x63,";
        QTest::newRow("254") << 254LL << "0xfe,";
        // Two digits are the minimum, not the maximum: a value above a byte is written in full, so
        // cutting it down is left to whoever reads the text.
        QTest::newRow("256") << 256LL << "0x100,";
    }
    void formatItem() {
        QFETCH(qlonglong, value);
        QFETCH(QString, item);
        QCOMPARE(QString::fromStdString(format_item(value)), item);
    }

    void hexTextRoundTrip() {
        QCOMPARE(format_hex_text(hex("01 63 FE")), std::string("0x01,0x63,0xfe,"));
        // The text does not say how many bytes are wanted; the caller passes the count.
        QCOMPARE(text_to_bytes("0x01,0x63,0xfe,", 3), hex("01 63 FE"));
    }

    // An item ends at its comma. The comma is dropped, and the rest starts right behind it.
    void takeItem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("rest");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("one item") << "0x07,"
                                  << "0x07"
                                  << "";
        QTest::newRow("two items") << "0x01,0x02,"
                                   << "0x01"
                                   << "0x02,";
        QTest::newRow("last lacks comma") << "0x01,0x02"
                                          << "0x01"
                                          << "0x02";
        // Without a comma nothing is taken and the text stays whole in the rest, so a loop that
        // runs until the rest is empty would never end on such text.
        QTest::newRow("no comma at all") << "0x02"
                                         << ""
                                         << "0x02";
        QTest::newRow("leading comma") << ",0x03,"
                                       << ""
                                       << "0x03,";
    }
    void takeItem() {
        QFETCH(QString, text);
        QFETCH(QString, item);
        QFETCH(QString, rest);
        const auto [i, r] = take_item(text.toStdString());
        QCOMPARE(QString::fromStdString(i), item);
        QCOMPARE(QString::fromStdString(r), rest);
    }

    // The prefix picks the base: with 0x the digits are hex, without it decimal. Reading stops at
    // the first character that is no digit of that base, and it fails only if there was none
    // before it.
    void itemValue_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<qlonglong>("value");
        QTest::newRow("hex") << "0x05" << true << 5LL;
        QTest::newRow("short hex") << "0x5" << true << 5LL;
        QTest::newRow("decimal") << "5" << true << 5LL;
        QTest::newRow("lower hex") << "0x1e" << true << 30LL;
        QTest::newRow("upper prefix and digits") << "0X1E" << true << 30LL;
        QTest::newRow("decimal stops at letter") << "12ab" << true << 12LL;
        // Guards against reading unprefixed text as hex, which would give 16.
        QTest::newRow("decimal 10 is not hex") << "10" << true << 10LL;
        QTest::newRow("three digits") << "0x1ff" << true << 0x1ffLL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("prefix only") << "0x" << false << 0LL;
        // These would be hex digits, but without the prefix the item is decimal and has no digit
        // to start with.
        QTest::newRow("letters") << "abc" << false << 0LL;
        // Both bases give a signed 32-bit number: wider items wrap, a set top bit is the sign.
        QTest::newRow("hex all ones is -1") << "0xffffffff" << true << -1LL;
        QTest::newRow("decimal all ones is -1") << "4294967295" << true << -1LL;
        QTest::newRow("hex top bit only") << "0x80000000" << true << -2147483648LL;
        QTest::newRow("hex largest positive") << "0x7fffffff" << true << 2147483647LL;
        // Only the low 32 bits count: the leading 1 stands for 2 to the power of 32 and drops out,
        // leaving FE.
        QTest::newRow("hex beyond 32 bits wraps") << "0x1000000fe" << true << 0xfeLL;
        QTest::newRow("negative hex") << "-0x10" << true << -16LL;
        QTest::newRow("negative decimal at the limit") << "-2147483648" << true << -2147483648LL;
    }
    void itemValue() {
        QFETCH(QString, item);
        QFETCH(bool, converts);
        QFETCH(qlonglong, value);
        const auto v = item_value(item.toStdString());
        QCOMPARE(v.has_value(), converts);
        // Without a conversion there is no value to look at, so the 0 in those rows is only a
        // filler.
        if (converts)
            QCOMPARE(*v, value);
    }

    void textToBytesEdges() {
        QCOMPARE(text_to_bytes("0x01,0x02,", 2), hex("01 02"));
        // A third item is empty, does not convert, and gives 0.
        QCOMPARE(text_to_bytes("0x01,0x02,", 3), hex("01 02 00"));
        // Items beyond n are ignored; only the low 8 bits of a wide item reach the byte.
        QCOMPARE(text_to_bytes("0x1ff,0x02,0x03,", 2), hex("FF 02"));
        // A last item without its comma is lost.
        QCOMPARE(text_to_bytes("0x01,0x02", 2), hex("01 00"));
        // The length of the result follows from the count alone; missing items are filled with 0.
        QCOMPARE(text_to_bytes("", 2), hex("00 00"));
        // A negative item gives its low 8 bits as well.
        QCOMPARE(text_to_bytes("0xffffffff,-2,", 2), hex("FF FE"));
    }

    // A lookup code is stored whole into a task; only exactly one byte's item names the byte sent.
    void singleItemByte_data() {
        // Much stricter than itemValue: one item, exactly two hex digits after the prefix, the
        // comma, and nothing before or after. "0x5," and "12," convert there but are refused here.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte"); // -1: not one item
        QTest::newRow("zero") << "0x00," << 0;
        QTest::newRow("lower-case digits") << "0x0a," << 10;
        QTest::newRow("upper-case digits") << "0xFE," << 0xFE;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("no digits") << "zz," << -1;
        QTest::newRow("not hex") << "0xzz," << -1;
        QTest::newRow("above a byte") << "0x100," << -1;
        QTest::newRow("two items") << "0x01,0x02," << -1;
        QTest::newRow("no comma") << "0x05" << -1;
        QTest::newRow("one digit") << "0x5," << -1;
        QTest::newRow("leading zero") << "0x005," << -1;
        // Case is free in the prefix as well as in the digits; the form is otherwise fixed.
        QTest::newRow("upper-case prefix") << "0X05," << 5;
        QTest::newRow("decimal") << "12," << -1;
        QTest::newRow("blank before") << " 0x05," << -1;
        QTest::newRow("trailing text") << "0x05,x" << -1;
    }
    void singleItemByte() {
        QFETCH(QString, text);
        QFETCH(int, byte);
        const auto b = single_item_byte(text.toStdString());
        // A byte is 0 to 255, so -1 can stand for "no value" without clashing with a real result,
        // 0 included.
        QCOMPARE(b ? int(*b) : -1, byte);
    }

    void replyClasses() {
        QCOMPARE(classify_reply(0xFD), ReplyClass::Ready);
        QCOMPARE(classify_reply(0x00), ReplyClass::LineFault);
        QCOMPARE(classify_reply(kFillByte), ReplyClass::Other);
        // FE opens the frames we send, but as a reply it has no meaning of its own and must not
        // count as ready.
        QCOMPARE(classify_reply(0xFE), ReplyClass::Other);
    }
};

QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
