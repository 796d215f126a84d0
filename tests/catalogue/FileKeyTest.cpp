#include "CatalogueFixture.h"

#include "catalogue/Schema.h"
#include "platform/ErrorNumbers.h"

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

class FileKey : public sdx::test::CatalogueFixture, public ::testing::WithParamInterface<KeyCase>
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
    int count()
    {
        QSqlQuery query(m_db->connection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM tabData")));
        EXPECT_TRUE(query.next());
        return query.value(0).toInt();
    }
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

INSTANTIATE_TEST_SUITE_P(Cases, FileKey,
    ::testing::Values(KeyCase { "SamePathSameVolume", kSong, kVol, kSong, kVol, err::DuplicateKey },
        KeyCase { "SamePathNoVolume", kSong, kNull, kSong, kNull, err::DuplicateKey },
        KeyCase { "NoPathSameVolume", kNull, kVol, kNull, kVol, err::DuplicateKey },
        KeyCase { "NeitherTwice", kNull, kNull, kNull, kNull, err::DuplicateKey },
        KeyCase { "SamePathOneWithoutVolume", kSong, kNull, kSong, kVol, 0 },
        KeyCase { "OtherPathNoVolume", kSong, kNull, kOther, kNull, 0 },
        KeyCase { "PathsDifferInCase", kSong, kNull, kSong.toUpper(), kNull, 0 }),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

class FileKeyEdits : public FileKey
{
};

// Editing a record keeps the rule: it may keep its own key, not take another's.
TEST_F(FileKeyEdits, AnEditMayKeepItsKeyButNotTakeAnothers)
{
    ASSERT_EQ(add(kSong, kNull), 0);
    ASSERT_EQ(add(kOther, kNull), 0);
    auto set = open();
    set->moveFirst();
    EXPECT_EQ(errorNumberOf([&] {
        set->edit();
        set->setValue(QStringLiteral("Title"), QStringLiteral("kept"));
        set->update();
    }),
        0);
    set->moveNext();
    EXPECT_EQ(errorNumberOf([&] {
        set->edit();
        set->setValue(QStringLiteral("LongName"), kSong);
        set->update();
    }),
        err::DuplicateKey);
}

// A catalogue made before the rule held for nulls gets it when it is opened.
TEST_F(FileKeyEdits, AnOlderCatalogueGetsTheRuleWhenOpened)
{
    m_db->execute(QStringLiteral("DROP TRIGGER \"%1\"").arg(kFileKeyInsertTrigger));
    m_db->execute(QStringLiteral("DROP TRIGGER \"%1\"").arg(kFileKeyUpdateTrigger));
    m_db->close();
    m_db = Database::open(m_path);
    ASSERT_EQ(add(kSong, kNull), 0);
    EXPECT_EQ(add(kSong, kNull), err::DuplicateKey);
}

} // namespace
