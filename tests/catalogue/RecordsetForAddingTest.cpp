/*
 * Stores records through a set opened for adding and checks that it counts only its own additions,
 * while the table still holds the older rows and still refuses their file keys. An ordinary set
 * writes two records first, the adding set writes one, and a newly opened ordinary set counts them
 * all.
 */
#include "CatalogueFixture.h"

#include "catalogue/Recordset.h"

#include <gtest/gtest.h>

namespace sdx::catalogue {
namespace {

using RecordsetForAddingTest = test::CatalogueFixture;

TEST_F(RecordsetForAddingTest, HoldsOnlyTheRecordsItAddsWhileTheTableKeepsAll)
{
    auto full = open();
    for (const char* name : { "/old1.mid", "/old2.mid" }) {
        full->addNew();
        full->setValue(QStringLiteral("LongName"), QString::fromLatin1(name));
        full->setValue(QStringLiteral("DiskVolume"), QStringLiteral("V"));
        full->update();
    }

    auto adding = Recordset::openForAdding(m_db, QStringLiteral("tabData"));
    EXPECT_TRUE(adding->bof() && adding->eof());
    EXPECT_EQ(adding->recordCount(), 0);
    adding->addNew();
    adding->setValue(QStringLiteral("LongName"), QStringLiteral("/new.mid"));
    adding->setValue(QStringLiteral("DiskVolume"), QStringLiteral("V"));
    adding->update();
    adding->moveFirst();
    EXPECT_EQ(adding->value(QStringLiteral("LongName")).toString(), QStringLiteral("/new.mid"));
    adding->moveLast();
    EXPECT_EQ(adding->recordCount(), 1);

    // A duplicate is refused as by any record set.
    adding->addNew();
    // This set does not hold /old1.mid, so the refusal has to come from the table.
    adding->setValue(QStringLiteral("LongName"), QStringLiteral("/old1.mid"));
    adding->setValue(QStringLiteral("DiskVolume"), QStringLiteral("V"));
    EXPECT_THROW(adding->update(), AppError);
    adding->cancelUpdate();

    auto all = open();
    // The count covers only records reached, so moveLast() is needed before it can be 3.
    all->moveLast();
    EXPECT_EQ(all->recordCount(), 3);
}

} // namespace
} // namespace sdx::catalogue
