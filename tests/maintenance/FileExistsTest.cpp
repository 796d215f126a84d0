/*
 * Checks which paths fFileExists accepts, using real entries in a temporary folder: visible
 * regular files pass, while a hidden file, a folder, an absent name, a null string and a name that
 * differs only in case are refused.
 */
#include "maintenance/FileExists.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using sdx::maintenance::fFileExists;

TEST(FileExistsTest, PlainVisibleFilesOnly)
{
    QTemporaryDir dir;
    // Returns nothing because ASSERT_TRUE needs a void function; its failure leaves the lambda
    // only.
    auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(QStringLiteral("SONG.MID"));
    touch(QStringLiteral(".hidden.mid"));
    touch(QString::fromUtf8("Müller.mid"));
    QDir(dir.path()).mkdir(QStringLiteral("folder.mid"));
    EXPECT_TRUE(fFileExists(dir.filePath(QStringLiteral("SONG.MID"))));
    EXPECT_TRUE(fFileExists(dir.filePath(QString::fromUtf8("Müller.mid"))));
    EXPECT_FALSE(fFileExists(dir.filePath(QStringLiteral("song.mid")))); // names keep their case
    EXPECT_FALSE(fFileExists(dir.filePath(QStringLiteral(".hidden.mid"))));
    EXPECT_FALSE(fFileExists(dir.filePath(QStringLiteral("folder.mid"))));
    EXPECT_FALSE(fFileExists(dir.filePath(QStringLiteral("gone.mid"))));
    EXPECT_FALSE(fFileExists(QString()));
}
