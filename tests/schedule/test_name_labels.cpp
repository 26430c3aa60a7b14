// The forms in which zones are listed: the compact ZONES text and the named list of a tooltip.

#include "schedule/NameLabels.h"

#include <QtTest>

namespace {
// Takes the zone numbers users see, which start at 1, and stores zone n in bit n - 1, so {1, 2, 3}
// sets bits 0 to 2.
ZoneBits zones_of(std::initializer_list<int> numbers) {
    ZoneBits z;
    for (int n : numbers)
        z.set(static_cast<std::size_t>(n - 1));
    return z;
}
} // namespace

Q_DECLARE_METATYPE(ZoneBits)

class TestNameLabels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void zoneRanges_data() {
        QTest::addColumn<ZoneBits>("zones");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << ZoneBits() << "";
        QTest::newRow("one") << zones_of({7}) << "7";
        // A run needs at least three neighbours; two are listed one by one.
        QTest::newRow("a pair stays two") << zones_of({9, 10}) << "9, 10";
        QTest::newRow("three make a run") << zones_of({1, 2, 3}) << QStringLiteral("1\u20133");
        // Zones 1 to 4 and 12 to 14 collapse, 7 stands alone, and 9 and 10 stay a pair.
        QTest::newRow("runs and singles")
            << zones_of({1, 2, 3, 4, 7, 9, 10, 12, 13, 14}) << QStringLiteral("1\u20134, 7, 9, 10, 12\u201314");
        // No closed zone follows zone 24, so the run has to be finished by the end of the bits.
        QTest::newRow("to the last zone") << ZoneBits().set() << QStringLiteral("1\u201324");
        QTest::newRow("last alone") << zones_of({22, 24}) << "22, 24";
    }
    void zoneRanges() {
        QFETCH(ZoneBits, zones);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(zone_ranges_text(zones)), text);
    }

    void namedZones() {
        ScheduleNames names;
        names.zones = {{2, "Gym"}, {5, "Hall"}};
        // Only open zones are listed: zone 5 has a name but is absent here.
        QCOMPARE(named_zones_text(zones_of({1, 2, 3}), names), std::string("1, 2 Gym, 3"));
        QCOMPARE(zone_title(5, names), std::string("Zone 5: Hall"));
        QCOMPARE(zone_title(6, names), std::string("Zone 6"));
    }
};

QTEST_MAIN(TestNameLabels)
#include "test_name_labels.moc"
