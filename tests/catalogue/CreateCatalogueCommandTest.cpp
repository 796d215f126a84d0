/*
 * Calls the create command and checks its return code and the bytes of the file: 0 when a
 * catalogue is there afterwards, 1 for a file of another kind, 2 for a wrong number of arguments.
 */
#include "Commands.h"

#include "catalogue/Database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sdx::catalogue;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CreateCatalogueCommand, CreatesTheFileOnceAndThenLeavesItAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sonduvex.mdb"));
    EXPECT_EQ(runCreateCatalogue({ path }), 0);
    EXPECT_NO_THROW(Database::open(path));
    const QByteArray created = contentOf(path);
    // The second call must succeed too, and the byte comparison shows that it did not write a new
    // catalogue over the first.
    EXPECT_EQ(runCreateCatalogue({ path }), 0);
    EXPECT_EQ(contentOf(path), created);
}

TEST(CreateCatalogueCommand, RefusesToTouchAFileThatIsNoCatalogue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sonduvex.mdb"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an old Access file");
    }
    EXPECT_EQ(runCreateCatalogue({ path }), 1);
    EXPECT_EQ(contentOf(path), QByteArray("an old Access file"));
}

TEST(CreateCatalogueCommand, NeedsExactlyOneFile)
{
    EXPECT_EQ(runCreateCatalogue({}), 2);
    EXPECT_EQ(runCreateCatalogue({ QStringLiteral("a"), QStringLiteral("b") }), 2);
}

} // namespace
