/*
 * Writes several records in a row through one set and reads them back through another, so that the
 * checks see what the table holds and not what the writing set remembers. Successive writes differ
 * in their fields, follow a refused duplicate, or come after the database was closed and opened
 * again. An add or edit takes addNew or edit first, then setValue for each field, then update, and
 * cancelUpdate after a refusal.
 */
#include "CatalogueFixture.h"

#include "platform/ErrorNumbers.h"

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

// A record set keeps its write statements between records; these tests mix the
// fields set and the failures so that a statement used for the wrong fields, or left
// unusable by a refusal, shows.
class RecordsetWriteStatements : public sdx::test::CatalogueFixture
{
protected:
    using Values = QList<std::pair<const char*, QVariant>>;

    // Sets only the listed fields, in the order given, so a test controls both the choice of
    // fields and their order.
    static void add(Recordset& set, const Values& values)
    {
        set.addNew();
        for (const auto& [field, value] : values)
            set.setValue(QString::fromLatin1(field), value);
        set.update();
    }

    // Field values of the record with the given file name, read through a new set.
    QVariantList fieldsOf(const QString& longName, const QStringList& fields)
    {
        auto set = open();
        // The name goes between single quotes as it is, so it must not contain one.
        set->findFirst(QStringLiteral("LongName = '%1'").arg(longName));
        QVariantList values;
        // An empty list means that there is no such record. A record that is found gives one value
        // for each field asked for, nulls included.
        if (set->noMatch())
            return values;
        for (const QString& field : fields)
            values << set->value(field);
        return values;
    }
};

TEST_F(RecordsetWriteStatements, RecordsAddedWithDifferentFieldsKeepEachTheirOwnValues)
{
    auto set = open();
    add(*set, { { "LongName", "/a.mid" }, { "DiskVolume", "V" }, { "Title", "Alpha" } });
    add(*set, { { "LongName", "/b.mid" }, { "DiskVolume", "V" }, { "Comments", "note" }, { "Tempo", 90 } });
    // The same fields as the first record with the first two swapped. Values bound in the earlier
    // order would store V as the file name.
    add(*set, { { "DiskVolume", "V" }, { "LongName", "/c.mid" }, { "Title", "Gamma" } }); // other order
    // Comments is left out here, so a note left over from /b.mid would show.
    add(*set, { { "LongName", "/d.mid" }, { "DiskVolume", "V" }, { "Tempo", 120 } });

    const QStringList fields { QStringLiteral("Title"), QStringLiteral("Comments"), QStringLiteral("Tempo") };
    EXPECT_EQ(fieldsOf(QStringLiteral("/a.mid"), fields), QVariantList({ QStringLiteral("Alpha"), {}, {} }));
    EXPECT_EQ(fieldsOf(QStringLiteral("/b.mid"), fields), QVariantList({ {}, QStringLiteral("note"), 90 }));
    EXPECT_EQ(fieldsOf(QStringLiteral("/c.mid"), fields), QVariantList({ QStringLiteral("Gamma"), {}, {} }));
    EXPECT_EQ(fieldsOf(QStringLiteral("/d.mid"), fields), QVariantList({ {}, {}, 120 }));
}

TEST_F(RecordsetWriteStatements, AnEditRefusedAsDuplicateLeavesTheSameEditWorking)
{
    auto set = open();
    add(*set, { { "LongName", "/a.mid" }, { "DiskVolume", "V" } });
    add(*set, { { "LongName", "/b.mid" }, { "DiskVolume", "V" } });
    // lastModified() is the bookmark of the record just added, /b.mid, which the edits below are
    // to change.
    set->setBookmark(set->lastModified());
    // The second round repeats the edit right after its own failure. The edit after the loop sets
    // the same field again, this time to a free name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        set->edit();
        set->setValue(QStringLiteral("LongName"), QStringLiteral("/a.mid"));
        EXPECT_EQ(errorNumberOf([&] { set->update(); }), err::DuplicateKey);
        set->cancelUpdate();
    }
    set->edit();
    set->setValue(QStringLiteral("LongName"), QStringLiteral("/c.mid"));
    set->update();
    EXPECT_EQ(fieldsOf(QStringLiteral("/c.mid"), { QStringLiteral("DiskVolume") }), QVariantList({ "V" }));
    // The edit renamed the record, so the old name must find nothing.
    EXPECT_TRUE(fieldsOf(QStringLiteral("/b.mid"), { QStringLiteral("DiskVolume") }).isEmpty());
}

TEST_F(RecordsetWriteStatements, AddsAndDeletesGoOnAfterTheSetsDatabaseWasReopened)
{
    auto set = open();
    add(*set, { { "LongName", "/a.mid" }, { "DiskVolume", "V" } });
    set->moveFirst();
    set->deleteCurrent();
    set->close();
    m_db->close();

    m_db = Database::open(m_path);
    auto again = open();
    add(*again, { { "LongName", "/b.mid" }, { "DiskVolume", "V" } });
    add(*again, { { "LongName", "/c.mid" }, { "DiskVolume", "V" } });
    again->moveFirst();
    again->deleteCurrent();
    // After a delete the set keeps its place, so this move is what leads to /c.mid.
    again->moveNext();
    again->deleteCurrent();
    // A new set counts 1 as soon as there is a record, so 0 proves the table empty without
    // moveLast().
    EXPECT_EQ(open()->recordCount(), 0);
    // A closed set refuses instead of running a statement of its closed connection.
    EXPECT_EQ(errorNumberOf([&] { set->addNew(); }), 3420);
}

} // namespace
