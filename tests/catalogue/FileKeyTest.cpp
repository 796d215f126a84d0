#include "CatalogueFixture.h"

#include "catalogue/FileKeyRule.h"
#include "catalogue/Schema.h"
#include "platform/ErrorNumbers.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

// The file key (LongName, DiskVolume): a second record with the same pair is refused
// with 3022, nulls counting as equal to each other.
struct KeyCase
{
    const char* name;
    QVariant firstName, firstVolume, secondName, secondVolume;
    int error;
};

class FileKeyFixture : public sdx::test::CatalogueFixture
{
protected:
    int add(const QVariant& longName, const QVariant& volume)
    {
        auto set = open();
        return errorNumberOf([&] {
            set->addNew();
            set->setValue(QStringLiteral("LongName"), longName);
            set->setValue(QStringLiteral("DiskVolume"), volume);
            set->update();
        });
    }
    // Edits the current record of set to the values given; the error number, 0 if none.
    static int edit(Recordset& set, std::initializer_list<std::pair<QString, QVariant>> values)
    {
        return errorNumberOf([&] {
            set.edit();
            for (const auto& [field, value] : values)
                set.setValue(field, value);
            set.update();
        });
    }
    int count(const QString& sql = QStringLiteral("SELECT COUNT(*) FROM \"tabData\""))
    {
        QSqlQuery query(m_db->connection());
        EXPECT_TRUE(query.exec(sql));
        EXPECT_TRUE(query.next());
        return query.value(0).toInt();
    }
};

class FileKey : public FileKeyFixture, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(FileKey, ASecondRecordWithTheSameKeyIsRefused)
{
    const KeyCase& c = GetParam();
    ASSERT_EQ(add(c.firstName, c.firstVolume), 0);
    EXPECT_EQ(add(c.secondName, c.secondVolume), c.error);
    EXPECT_EQ(count(), c.error == 0 ? 2 : 1);
}

const QVariant kNull;
const QString kSong = QStringLiteral("/midi/song.mid");
const QString kOther = QStringLiteral("/midi/other.mid");
const QString kVol = QStringLiteral("MIDI");
const QString kEmpty = QStringLiteral("");

INSTANTIATE_TEST_SUITE_P(Cases, FileKey,
    ::testing::Values(KeyCase { "SamePathSameVolume", kSong, kVol, kSong, kVol, err::DuplicateKey },
        KeyCase { "SamePathNoVolume", kSong, kNull, kSong, kNull, err::DuplicateKey },
        KeyCase { "NoPathSameVolume", kNull, kVol, kNull, kVol, err::DuplicateKey },
        KeyCase { "NeitherTwice", kNull, kNull, kNull, kNull, err::DuplicateKey },
        KeyCase { "SamePathOneWithoutVolume", kSong, kNull, kSong, kVol, 0 },
        KeyCase { "OtherPathNoVolume", kSong, kNull, kOther, kNull, 0 },
        KeyCase { "PathsDifferInCase", kSong, kNull, kSong.toUpper(), kNull, 0 },
        // An empty text is a value like any other: never equal to a null.
        KeyCase { "EmptyVolumeIsNotNoVolume", kSong, kNull, kSong, kEmpty, 0 },
        KeyCase { "EmptyPathIsNotNoPath", kNull, kVol, kEmpty, kVol, 0 },
        KeyCase { "EmptyBothIsNotNeither", kNull, kNull, kEmpty, kEmpty, 0 },
        KeyCase { "EmptyBothTwice", kEmpty, kEmpty, kEmpty, kEmpty, err::DuplicateKey },
        KeyCase { "NoPathOtherVolume", kNull, kVol, kNull, QStringLiteral("OTHER"), 0 },
        // The same text as a path and as a volume label is not the same key.
        KeyCase { "NullsInTheOtherField", kNull, kVol, kVol, kNull, 0 }),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

class FileKeyEdits : public FileKeyFixture
{
};

// Editing a record keeps the rule: it may keep its own key, not take another's.
TEST_F(FileKeyEdits, AnEditMayKeepItsKeyButNotTakeAnothers)
{
    ASSERT_EQ(add(kSong, kNull), 0);
    ASSERT_EQ(add(kOther, kNull), 0);
    auto set = open();
    set->moveFirst();
    EXPECT_EQ(edit(*set, { { QStringLiteral("Title"), QStringLiteral("kept") } }), 0);
    set->moveNext();
    EXPECT_EQ(edit(*set, { { QStringLiteral("LongName"), kSong } }), err::DuplicateKey);
}

// An edit that gives a record the key of another is refused and leaves it as it was.
struct EditCase
{
    const char* name;
    QVariant longName, volume; // the edited record's key afterwards
    int error;
};

class FileKeyEdit : public FileKeyFixture, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(FileKeyEdit, AnEditOfTheKeyIsRefusedOnlyForAnothersKey)
{
    const EditCase& c = GetParam();
    ASSERT_EQ(add(kSong, kNull), 0);
    ASSERT_EQ(add(kNull, kNull), 0);
    ASSERT_EQ(add(kOther, kVol), 0);
    auto set = open();
    set->moveLast();
    EXPECT_EQ(edit(*set, { { QStringLiteral("LongName"), c.longName }, { QStringLiteral("DiskVolume"), c.volume } }),
        c.error);
    set->cancelUpdate();
    QSqlQuery query(m_db->connection());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT \"LongName\", \"DiskVolume\" FROM \"tabData\" ORDER BY "
                                          "\"RecordKey\" DESC LIMIT 1")));
    ASSERT_TRUE(query.next());
    const auto quoted = [](const QVariant& v) {
        return v.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(v.toString());
    };
    const QVariant expectedName = c.error == 0 ? c.longName : QVariant(kOther);
    const QVariant expectedVolume = c.error == 0 ? c.volume : QVariant(kVol);
    EXPECT_EQ(quoted(query.value(0)), quoted(expectedName));
    EXPECT_EQ(quoted(query.value(1)), quoted(expectedVolume));
    EXPECT_EQ(count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileKeyEdit,
    ::testing::Values(EditCase { "ToAnothersPathWithoutVolume", kSong, kNull, err::DuplicateKey },
        EditCase { "ToNeither", kNull, kNull, err::DuplicateKey },
        EditCase { "ToItsPathWithoutVolume", kOther, kNull, 0 }, EditCase { "ToNoPathOnItsVolume", kNull, kVol, 0 },
        EditCase { "ToAnothersPathOnAnEmptyVolume", kSong, kEmpty, 0 }, EditCase { "ToEmptyBoth", kEmpty, kEmpty, 0 }),
    [](const ::testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

// Catalogues of earlier versions: without any rule for nulls, or with the triggers
// that held it. Opening one gives it the index (or keeps the triggers when records
// already break the rule); every record is kept, and duplicates stay refused.
struct OlderCatalogue
{
    const char* name;
    bool triggers; // the catalogue has the triggers
    bool duplicates; // two records with the same path and no volume, stored before any rule
    bool index; // the index afterwards (else the triggers)
};

class FileKeyUpgradeFixture : public FileKeyFixture
{
protected:
    int indexes() { return count(indexCount()); }
    int triggers() { return count(triggerCount()); }
    static QString indexCount()
    {
        return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'")
            .arg(kFileKeyNullIndex);
    }
    static QString triggerCount()
    {
        return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('%1', '%2')")
            .arg(kFileKeyInsertTrigger, kFileKeyUpdateTrigger);
    }
    // Turns the new catalogue into one of the older form, with some records.
    void makeOlder(const OlderCatalogue& older)
    {
        ASSERT_EQ(add(kNull, kNull), 0);
        ASSERT_EQ(add(kOther, kVol), 0);
        m_db->execute(QStringLiteral("DROP INDEX \"%1\"").arg(kFileKeyNullIndex));
        if (older.duplicates) {
            ASSERT_EQ(add(kSong, kNull), 0);
            ASSERT_EQ(add(kSong, kNull), 0);
        }
        if (older.triggers) {
            for (const QString& statement : fileKeyTriggers())
                m_db->execute(statement);
        }
        ASSERT_EQ(indexes(), 0);
        ASSERT_EQ(triggers(), older.triggers ? 2 : 0);
    }
};

class FileKeyUpgrade : public FileKeyUpgradeFixture, public ::testing::WithParamInterface<OlderCatalogue>
{
};

TEST_P(FileKeyUpgrade, OpeningGivesItTheRuleAndKeepsEveryRecord)
{
    if (test::serverCatalogueRun())
        GTEST_SKIP() << "the rule of earlier catalogue files";
    const OlderCatalogue& older = GetParam();
    makeOlder(older);
    const int records = count();
    m_db->close();
    m_db = Database::open(m_path);
    EXPECT_EQ(indexes(), older.index ? 1 : 0);
    EXPECT_EQ(triggers(), older.index ? 0 : 2);
    EXPECT_EQ(count(), records);
    EXPECT_EQ(add(kNull, kNull), err::DuplicateKey);
    EXPECT_EQ(add(kSong, kNull), older.duplicates ? err::DuplicateKey : 0);
    EXPECT_EQ(add(kSong, kNull), err::DuplicateKey);
    EXPECT_EQ(add(kOther, kVol), err::DuplicateKey);
    EXPECT_EQ(add(kOther, kNull), 0);
    EXPECT_EQ(count(), records + (older.duplicates ? 1 : 2));
}

INSTANTIATE_TEST_SUITE_P(Forms, FileKeyUpgrade,
    ::testing::Values(OlderCatalogue { "WithoutARuleForNulls", false, false, true },
        OlderCatalogue { "WithTheTriggers", true, false, true },
        OlderCatalogue { "WithDuplicatesAndNoRule", false, true, false },
        OlderCatalogue { "WithDuplicatesAndTheTriggers", true, true, false }),
    [](const ::testing::TestParamInfo<OlderCatalogue>& param) { return std::string(param.param.name); });

class FileKeyUpgradeLater : public FileKeyUpgradeFixture
{
};

// A catalogue another connection is writing to stays as it is (its triggers still
// hold the rule) and is upgraded by a later opening.
TEST_F(FileKeyUpgradeLater, ACatalogueThatCannotBeWrittenNowIsUpgradedByALaterOpening)
{
    if (test::serverCatalogueRun())
        GTEST_SKIP() << "the rule of earlier catalogue files";
    makeOlder({ "WithTheTriggers", true, false, true });
    m_db->close();
    {
        const QString name = QStringLiteral("file-key-writer");
        {
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            writer.setDatabaseName(m_path);
            ASSERT_TRUE(writer.open());
            QSqlQuery hold(writer);
            ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE"))) << hold.lastError().text().toStdString();
            m_db = Database::open(m_path); // waits for the lock, then leaves the catalogue as it is
            EXPECT_EQ(indexes(), 0);
            EXPECT_EQ(triggers(), 2);
            hold.exec(QStringLiteral("ROLLBACK"));
            EXPECT_EQ(add(kNull, kNull), err::DuplicateKey);
            writer.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    m_db->close();
    m_db = Database::open(m_path);
    EXPECT_EQ(indexes(), 1);
    EXPECT_EQ(triggers(), 0);
    EXPECT_EQ(add(kNull, kNull), err::DuplicateKey);
}

// A catalogue that has the index is only read when it is opened: it neither changes
// nor waits for another connection's write lock.
TEST_F(FileKeyUpgradeLater, AnUpgradedCatalogueIsNotWrittenToOnOpening)
{
    if (test::serverCatalogueRun())
        GTEST_SKIP() << "the rule of earlier catalogue files";
    ASSERT_EQ(add(kSong, kNull), 0);
    ASSERT_EQ(indexes(), 1);
    QSqlQuery before(m_db->connection());
    const auto dataVersion = [](QSqlQuery& query) {
        EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA data_version")));
        EXPECT_TRUE(query.next());
        return query.value(0).toLongLong();
    };
    const qint64 version = dataVersion(before);
    m_db->execute(QStringLiteral("BEGIN IMMEDIATE"));
    QElapsedTimer opening;
    opening.start();
    auto second = Database::open(m_path);
    // The busy timeout is 5 s: an opening that began a write would have waited for it.
    EXPECT_LT(opening.elapsed(), 4000);
    m_db->execute(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(dataVersion(before), version);
    // Another connection's commit does change what this one reads as data_version.
    second->execute(QStringLiteral("UPDATE tabData SET Title = 'changed'"));
    EXPECT_NE(dataVersion(before), version);
}

} // namespace
