// The choice catalogue on real schedule databases: what each media offers, with the codes a task
// stores for its entries, and what damaged lookup rows give.

#include "SqlProbe.h"
#include "TestDb.h"
#include "schedule/ChoiceCatalogue.h"
#include "store/ScheduleDatabase.h"
#include "store/ScheduleStore.h"

#include <QStringList>
#include <QtTest>

namespace {

// The length is passed along with the pointer, so a view that is not null-terminated converts
// correctly too.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Keeps the set's own order, so comparing the result with a literal list checks the order of the
// entries as well as their names.
QStringList names(const ChoiceSet& set) {
    QStringList out;
    for (const Choice& c : set.choices)
        out << qs(c.name);
    return out;
}

// The byte a frame sends for the entry's code; -1 when it has none.
int byte_of(const Choice* entry) {
    // Two steps can each come up empty: a null entry or one whose code was not read has no stored
    // code, and a stored code may have no byte. Both end as -1, which lies outside 0 to 255 and so
    // cannot be mistaken for the real byte 0x00 that ONE has.
    const auto code = entry ? entry->code.stored() : std::nullopt;
    const auto byte = code ? code->byte() : std::nullopt;
    return byte ? *byte : -1;
}

// Members are built in the order declared and destroyed in reverse, so the store, which is made
// from db, must stay below it. The store exists before the connection is opened; read from it only
// once the constructor has run.
struct Fixture {
    TestDb file;
    ScheduleDatabase db{kTestPassword};
    ScheduleStore store{db};
    Fixture() { db.connect(file.path()); }
};

} // namespace

class TestChoiceCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In the three byte columns -1 is what byte_of gives for an entry without a byte.
    void eachMediaOffers_data() {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("mediaByte");
        QTest::addColumn<int>("firstModeByte");
        QTest::addColumn<int>("firstTrackByte");
        QTest::newRow("CD plays the MP3 modes")
            << "CD" << QStringList{"ONE", "REPEAT", "ALL", "REPEAT ALL"} << 255 << 0x02 << 0x00 << 0x01;
        QTest::newRow("Tune offers its bands") << "Tune" << QStringList{"AM", "FM"} << 255 << 0x03 << 0x05 << 0x01;
        // Both sets are empty, so first() has no entry to give and both bytes are -1, although AUX
        // itself has the code 0x09.
        QTest::newRow("AUX offers nothing") << "AUX" << QStringList{} << 0 << 0x09 << -1 << -1;
        QTest::newRow("a name in other letter case")
            << "mp3" << QStringList{"ONE", "REPEAT", "ALL", "REPEAT ALL"} << 255 << 0x05 << 0x00 << 0x01;
    }
    void eachMediaOffers() {
        QFETCH(QString, media);
        QFETCH(QStringList, modes);
        QFETCH(int, tracks);
        QFETCH(int, mediaByte);
        QFETCH(int, firstModeByte);
        QFETCH(int, firstTrackByte);
        Fixture f;
        const ChoiceCatalogue c = ChoiceCatalogue::read(f.store);
        QCOMPARE(names(c.media()), (QStringList{"close", "CD", "Tune", "MP3", "AUX"}));
        const Choice* m = c.media().find(media.toStdString());
        // A failed QVERIFY leaves the function, which keeps the uses of m below from dereferencing
        // null.
        QVERIFY(m);
        QCOMPARE(byte_of(m), mediaByte);
        // From here the name comes from the entry found, not from the test row, so "mp3" goes on
        // as the catalogue's own spelling.
        QCOMPARE(names(c.modes_of(m->name)), modes);
        QCOMPARE(static_cast<int>(c.tracks_of(m->name).choices.size()), tracks);
        QCOMPARE(byte_of(c.modes_of(m->name).first()), firstModeByte);
        QCOMPARE(byte_of(c.tracks_of(m->name).first()), firstTrackByte);
        QVERIFY(!c.media().find("Vinyl"));
    }

    // An entry whose code does not read stays listed, with the text its row holds named; one no row
    // names is stored unnamed, which sends no byte.
    void damagedRowsStayNamed() {
        Fixture f;
        loosen_table(f.db, "modeTable");
        loosen_table(f.db, "MusicTable");
        exec_sql(f.db, "UPDATE modeTable SET modeHex = 'zz,' WHERE mode = 'ALL'");
        // NULL leaves no text at all, unlike 'zz,' above, so this entry must end with neither a
        // stored code nor a malformed text.
        exec_sql(f.db, "UPDATE MusicTable SET MusicHex = NULL WHERE MusicID = '9'");
        // IsUse 'false' keeps LINE out of the offered media, yet its code 0x0b must still resolve
        // to a name.
        exec_sql(f.db, "INSERT INTO MediaTable (Media, MediaHex, IsUse) VALUES ('LINE', '0x0b,', 'false')");
        const ChoiceCatalogue c = ChoiceCatalogue::read(f.store);
        const Choice* all = c.modes_of("MP3").find("ALL");
        QVERIFY(all);
        QVERIFY(all->code.status == CodeLookup::Status::Unreadable);
        QVERIFY(!all->code.stored());
        // The fallback "-" tells a missing malformed text from one that is present but empty.
        QCOMPARE(qs(all->code.malformed.value_or("-")), qs("zz,"));
        const Choice* nine = c.tracks_of("MP3").find("9");
        QVERIFY(nine && !nine->code.stored() && !nine->code.malformed);
        // A media no longer in use still names its stored code.
        QCOMPARE(names(c.media()), (QStringList{"close", "CD", "Tune", "MP3", "AUX"}));
        QCOMPARE(qs(c.tables().media_name(std::string("0x0b,"))), qs("LINE"));
        QCOMPARE(ChoiceCode::unnamed().byte(), std::nullopt);
        // A default-constructed code is not the unnamed one: it carries the byte 0 and would be
        // sent.
        QCOMPARE(ChoiceCode().byte(), std::optional<std::uint8_t>(0));
    }

    // Fixes the rule that turns a media name into the filter for its modes and the flag for its
    // tracks; no database takes part.
    void whatAMediaOffers_data() {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("modes");
        QTest::addColumn<QString>("tracks");
        // CD is the one row whose filter differs from its name: it borrows the modes stored for
        // MP3.
        QTest::newRow("CD") << "CD"
                            << "MP3"
                            << "true";
        QTest::newRow("MP3") << "MP3"
                             << "MP3"
                             << "true";
        QTest::newRow("Tune") << "Tune"
                              << "Tune"
                              << "true";
        QTest::newRow("AUX") << "AUX"
                             << "AUX"
                             << "false";
        QTest::newRow("close") << "close"
                               << "close"
                               << "false";
        // A name without a rule of its own filters by itself and offers no tracks.
        QTest::newRow("another source") << "LINE"
                                        << "LINE"
                                        << "false";
    }
    void whatAMediaOffers() {
        QFETCH(QString, media);
        QFETCH(QString, modes);
        QFETCH(QString, tracks);
        const MediaOffer offer = media_offer(media.toStdString());
        QCOMPARE(qs(offer.mode_filter), modes);
        QCOMPARE(qs(offer.track_flag), tracks);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QTEST_GUILESS_MAIN(TestChoiceCatalogue)
#include "test_choice_catalogue.moc"
