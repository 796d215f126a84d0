#include "scan/CataloguedFiles.h"
#include "catalogue/Database.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

TEST(CataloguedFilesTest, NothingBelowAFolderIsToldOnlyWhenNoRecordUnderTheVolumeLiesBelowIt)
{
    test::TempCatalogue catalogue;
    auto database = catalogue.open();
    database->execute(QStringLiteral("INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\") VALUES "
                                     "('/m/A/x.mid', 'VOL'), ('/m/B0/y.mid', 'VOL'), ('/m/B.mid', 'VOL'), "
                                     "('/m/C/z.mid', 'OTHER'), ('/m/Ä/ü.mid', 'VOL'), ('/m/E/', 'VOL')"));
    CataloguedFiles catalogued(database);

    const struct
    {
        const char* folder;
        const char* volume;
        bool none;
    } cases[] = {
        { "/m/A/", "VOL", false }, { "/m/A/", "OTHER", true }, { "/m/A/A1/", "VOL", true },
        { "/m/a/", "VOL", true }, // names are told apart by their letter case
        { "/m/B/", "VOL", true }, // "/m/B0/" and "/m/B.mid" are beside it, not below
        { "/m/C/", "VOL", true }, { "/m/C/", "OTHER", false }, { "/m/", "VOL", false }, { "/", "OTHER", false },
        { "/m/Ä/", "VOL", false }, { "/m/E/", "VOL", false }, // the folder's own name as a record
        { "/m/A", "VOL", false }, // no folder prefix: not asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.volume);
        EXPECT_EQ(catalogued.noneBelow(QString::fromUtf8(c.folder), QString::fromUtf8(c.volume)), c.none);
    }
    EXPECT_FALSE(catalogued.noneBelow(QStringLiteral("/m/A/"), QString())); // a null label is not asked
    database->close();
    EXPECT_FALSE(catalogued.noneBelow(QStringLiteral("/m/Z/"), QStringLiteral("VOL"))); // closed: not asked
}

} // namespace
} // namespace sdx::scan
