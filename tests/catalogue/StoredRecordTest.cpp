#include "CatalogueFixture.h"

#include "catalogue/FingerprintTable.h"
#include "catalogue/Schema.h"
#include "catalogue/StoredRecord.h"
#include "platform/ErrorNumbers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

using Values = QList<std::pair<const char*, QVariant>>;

void addFieldByField(Recordset& set, const Values& values)
{
    set.addNew();
    for (const auto& [field, value] : values)
        set.setValue(QString::fromLatin1(field), value);
    set.update();
}

StoredRecord storedRecord(const Values& values, const TableDef& source = tabData())
{
    StoredRecord record(source);
    for (const auto& [field, value] : values)
        record.setValue(QString::fromLatin1(field), value);
    return record;
}

// Every row of tabData with each value as SQL writes it (an integer, a real, a text
// and a null all look different).
QStringList quotedRows(const Database& database)
{
    QStringList columns;
    for (const FieldDef& field : tabData().fields)
        columns << QStringLiteral("quote(\"%1\")").arg(field.name);
    QSqlQuery query(database.connection());
    EXPECT_TRUE(
        query.exec(QStringLiteral("SELECT %1 FROM tabData ORDER BY RecordKey").arg(columns.join(QLatin1Char(',')))));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Descriptors of this process open on the file or its companions (-wal, -shm).
int descriptorsOn(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        const QString target = fd.symLinkTarget();
        count += target == canonical || target.startsWith(canonical + QLatin1Char('-'));
    }
    return count;
}

class StoredRecordTest : public sdx::test::CatalogueFixture
{
protected:
    // A second, empty catalogue beside the fixture's, written the other way.
    std::shared_ptr<Database> openOtherCatalogue()
    {
        const QString otherPath = m_dir.filePath(QStringLiteral("Other.mdb"));
        Database::createEmpty(otherPath);
        return Database::open(otherPath);
    }
};

// Values of every kind the scan sets, and the conversions setValue makes.
const QList<Values> kRecords {
    { { "LongName", QStringLiteral("/midi/a.mid") }, { "DiskVolume", QStringLiteral("MIDI") },
        { "FileSize", qint64(24000) }, { "LastDate", QDateTime(QDate(1998, 3, 1), QTime(12, 30, 15)) },
        { "Tempo", 120 }, { "Length", 3840 }, { "NumberOfTracks", 16 }, { "MidiFormat", 1 },
        { "KeySign", QStringLiteral("C") }, { "TimeSign", QStringLiteral("4/4") }, { "Lyrics", true },
        { "LengthTime", QTime(0, 3, 25) }, { "Title", QStringLiteral("Ünïcödé \"quoted\" it's") } },
    // A null text, an empty text, a fraction rounded into a whole-number field, a
    // number into a text field and a text into a number field.
    { { "LongName", QStringLiteral("/midi/b.mid") }, { "DiskVolume", QStringLiteral("MIDI") },
        { "Title", QVariant(QMetaType(QMetaType::QString)) }, { "Author", QStringLiteral("") }, { "Tempo", 90.5 },
        { "KeySign", 7 }, { "Length", QStringLiteral("1234") }, { "Lyrics", false },
        { "Comments", QString(3000, QLatin1Char('m')) } },
    // A field set twice keeps the last value; a field spelt in another case.
    { { "LongName", QStringLiteral("/midi/c.mid") }, { "diskvolume", QStringLiteral("X") },
        { "DiskVolume", QStringLiteral("MIDI") }, { "Tempo", QVariant() } },
    // Only the key: every other field keeps its default.
    { { "LongName", QStringLiteral("/midi/d.mid") }, { "DiskVolume", QStringLiteral("MIDI") } },
};

TEST_F(StoredRecordTest, StoresTheSameRowsAndNotificationsAsSettingEachField)
{
    auto other = openOtherCatalogue();

    auto fieldByField = open();
    auto stored = Recordset::open(other, QStringLiteral("tabData"));
    QStringList seenFieldByField;
    QStringList seenStored;
    for (auto [set, seen] : { std::pair { fieldByField.get(), &seenFieldByField }, { stored.get(), &seenStored } }) {
        QObject::connect(
            set, &Recordset::validate, [seen](int action, bool*) { *seen << QStringLiteral("v%1").arg(action); });
        QObject::connect(set, &Recordset::repositioned, [seen] { *seen << QStringLiteral("r"); });
    }
    for (const Values& values : kRecords) {
        addFieldByField(*fieldByField, values);
        const StoredRecord record = storedRecord(values);
        ASSERT_TRUE(stored->takesStored(record));
        stored->addStored(record);
        EXPECT_EQ(stored->lastModified(), fieldByField->lastModified());
    }
    EXPECT_EQ(quotedRows(*other), quotedRows(*m_db));
    EXPECT_EQ(quotedRows(*other).size(), kRecords.size());
    EXPECT_EQ(seenStored, seenFieldByField);
    // The set holds the records it added and shows their values.
    EXPECT_EQ(stored->recordCount(), fieldByField->recordCount());
    stored->moveLast();
    EXPECT_EQ(stored->value(QStringLiteral("LongName")).toString(), QStringLiteral("/midi/d.mid"));
}

struct RefusedValue
{
    const char* field;
    QVariant value;
    int number;
};

TEST_F(StoredRecordTest, RefusesEveryValueWithTheErrorOfSetValue)
{
    const QList<RefusedValue> cases {
        { "Title", QString(256, QLatin1Char('t')), err::FieldTooSmall },
        { "LongName", QStringLiteral("/") + QString(4100, QLatin1Char('p')), err::FieldTooSmall },
        { "Tempo", 40000, err::Overflow },
        { "FileSize", qint64(3'000'000'000LL), err::Overflow },
        { "Length", QStringLiteral("long"), err::TypeMismatch },
        { "LastDate", QStringLiteral("yesterday"), err::TypeMismatch },
        { "NoSuchField", 1, 3265 },
    };
    auto set = open();
    for (const RefusedValue& refused : cases) {
        SCOPED_TRACE(refused.field);
        QString expected;
        set->addNew();
        try {
            set->setValue(QString::fromLatin1(refused.field), refused.value);
            ADD_FAILURE() << "setValue took it";
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), refused.number);
            expected = error.description();
        }
        set->cancelUpdate();
        StoredRecord record(tabData());
        try {
            record.setValue(QString::fromLatin1(refused.field), refused.value);
            ADD_FAILURE() << "the stored record took it";
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), refused.number);
            EXPECT_EQ(error.description(), expected);
        }
        EXPECT_EQ(record.fieldsSet(), 0U);
    }
    // An AutoNumber field is the store's.
    StoredRecord style(*sourceDef(QStringLiteral("tabStyle")));
    EXPECT_EQ(errorNumberOf([&] { style.setValue(QStringLiteral("ID"), 5); }), 3164);
}

TEST_F(StoredRecordTest, ADuplicateIsRefusedAloneAndTheNextRecordIsAdded)
{
    auto set = open();
    QStringList seen;
    QObject::connect(set.get(), &Recordset::repositioned, [&seen] { seen << QStringLiteral("r"); });
    const Values first { { "LongName", QStringLiteral("/a.mid") }, { "DiskVolume", QStringLiteral("V") } };
    set->addStored(storedRecord(first));
    const Bookmark firstKey = set->lastModified();
    seen.clear();

    EXPECT_EQ(errorNumberOf([&] { set->addStored(storedRecord(first)); }), err::DuplicateKey);
    EXPECT_EQ(set->editMode(), dbEditAdd); // as a refused update(): the add is still open
    set->cancelUpdate();
    EXPECT_EQ(seen, QStringList({ "r", "r" })); // addNew's and cancelUpdate's
    EXPECT_EQ(set->lastModified(), firstKey);
    EXPECT_EQ(set->recordCount(), 1);

    // A null volume is refused as well (nulls count as equal in the file key).
    const Values noVolume { { "LongName", QStringLiteral("/n.mid") }, { "DiskVolume", QVariant() } };
    set->addStored(storedRecord(noVolume));
    EXPECT_EQ(errorNumberOf([&] { set->addStored(storedRecord(noVolume)); }), err::DuplicateKey);
    set->cancelUpdate();

    set->addStored(storedRecord({ { "LongName", QStringLiteral("/b.mid") }, { "DiskVolume", QStringLiteral("V") } }));
    EXPECT_EQ(set->recordCount(), 3);
    EXPECT_EQ(quotedRows(*m_db).size(), 3);
}

TEST_F(StoredRecordTest, ARecordFormedForAnotherSourceIsRefused)
{
    auto set = open();
    const StoredRecord style = storedRecord({ { "Style", QStringLiteral("Pop") } }, *sourceDef("tabStyle"));
    EXPECT_FALSE(set->takesStored(style));
    EXPECT_EQ(errorNumberOf([&] { set->addStored(style); }), 3001);
    EXPECT_EQ(set->editMode(), dbEditNone);
}

// Every fingerprint row of a catalogue with each value as SQL writes it.
QStringList quotedFingerprints(const Database& database)
{
    QSqlQuery query(database.connection());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT quote(RecordKey), quote(ContentHash), quote(MusicHash), "
                                          "quote(MusicNotes), quote(FileSize), quote(LastDate) FROM tabFingerprint "
                                          "ORDER BY RecordKey")));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < 6; ++i)
            values << query.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

int freshFingerprints(const Database& database)
{
    QSqlQuery query(database.connection());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM tabFingerprint f JOIN tabData d ON d.RecordKey = "
                                          "f.RecordKey WHERE %1")
                               .arg(freshFingerprintCondition(database.backend()))));
    EXPECT_TRUE(query.next());
    return query.value(0).toInt();
}

// A scan writes a record's fingerprints with the FileSize and LastDate the record was
// bound with instead of reading them back: the row must be the one reading back gives
// (the same kind of value, or it would not count as fresh).
TEST_F(StoredRecordTest, FingerprintsWrittenWithTheRecordAsStoredEqualThoseReadBack)
{
    auto other = openOtherCatalogue();
    auto readBack = open();
    auto asBound = Recordset::open(other, QStringLiteral("tabData"));

    QList<Values> records = kRecords;
    // Null size and date; a size given as text and a date as a date number.
    records << Values { { "LongName", QStringLiteral("/midi/e.mid") }, { "FileSize", QVariant() },
        { "LastDate", QVariant() } }
            << Values { { "LongName", QStringLiteral("/midi/f.mid") }, { "FileSize", QStringLiteral("24000") },
                   { "LastDate", 35855.25 } };
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        StoredFingerprint fingerprint { QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')), std::nullopt, 0 };
        if (i % 2 == 0)
            fingerprint = { QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('f')), -7 * i, 30 + i };
        addFieldByField(*readBack, records[i]);
        storeFingerprint(*m_db, readBack->lastModified(), fingerprint);
        const StoredRecord record = storedRecord(records[i]);
        asBound->addStored(record);
        storeFingerprint(*other, asBound->lastModified(), fingerprint, &record);
    }
    EXPECT_EQ(quotedFingerprints(*other), quotedFingerprints(*m_db));
    EXPECT_EQ(freshFingerprints(*other), records.size());

    // Stored again, the record's row is replaced, not doubled.
    const StoredRecord last = storedRecord(records.back());
    const StoredFingerprint again { QStringLiteral("a").repeated(32), 5, 1 };
    storeFingerprint(*other, asBound->lastModified(), again, &last);
    const QStringList rows = quotedFingerprints(*other);
    EXPECT_EQ(rows.size(), records.size());
    EXPECT_TRUE(rows.back().startsWith(
        QStringLiteral("%1|'%2'|5|1|24000|").arg(asBound->lastModified()).arg(again.contentHash)))
        << rows.back().toStdString();

    // Only a record of tabData has fingerprints.
    const StoredRecord style = storedRecord({ { "Style", QStringLiteral("Pop") } }, *sourceDef("tabStyle"));
    EXPECT_EQ(errorNumberOf([&] { storeFingerprint(*other, 1, again, &style); }), 3001);
}

// The statements kept for the next record belong to the connection: closing every
// connection to the file finalizes them (SQLite would otherwise keep the connection
// and its file open), and a catalogue opened again prepares its own.
TEST_F(StoredRecordTest, KeptStatementsCloseWithTheConnectionAndWorkAgainAfterReopening)
{
    const StoredFingerprint fingerprint { QStringLiteral("0123456789abcdef0123456789abcdef"), 42, 7 };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto set = Recordset::openForAdding(m_db, QStringLiteral("tabData"));
        for (int i = 0; i < 3; ++i) {
            set->addStored(storedRecord({ { "LongName", QStringLiteral("/r%1/%2.mid").arg(round).arg(i) },
                { "DiskVolume", QStringLiteral("V") }, { "FileSize", 100 + i } }));
            storeFingerprint(*m_db, set->lastModified(), fingerprint);
        }
        EXPECT_GT(descriptorsOn(m_path), 0);

        EXPECT_TRUE(Database::closeEveryConnection(m_path));
        EXPECT_EQ(descriptorsOn(m_path), 0);
        // The last connection took the WAL back into the file: it really closed.
        EXPECT_FALSE(QFile::exists(m_path + QStringLiteral("-wal")));
        EXPECT_EQ(errorNumberOf([&] {
            set->addStored(storedRecord({ { "LongName", QStringLiteral("/x.mid") } }));
        }),
            3420);

        m_db = Database::open(m_path);
    }
    QSqlQuery query(m_db->connection());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*), SUM(f.FileSize), MIN(f.ContentHash) FROM tabData d "
                                          "JOIN tabFingerprint f ON f.RecordKey = d.RecordKey")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 6);
    EXPECT_EQ(query.value(1).toInt(), 2 * (100 + 101 + 102));
    EXPECT_EQ(query.value(2).toString(), fingerprint.contentHash);
}

} // namespace
