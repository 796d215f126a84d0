#include "platform/FileDialogFilter.h"

#include "RawTempDir.h"
#include "platform/NativePath.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace sdx;

TEST(QtNameFilters, ConvertsTheProgramsFilterForm)
{
    struct Case
    {
        const char* program;
        QStringList qt;
    };
    const Case cases[] = {
        { "Sonduvex32 Database (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*",
            { "Sonduvex32 Database (*.mdb)", "Alle Dateien (*)" } },
        // Description without its patterns: Qt needs them in parentheses.
        { "Programme|*.exe", { "Programme (*.exe)" } },
        // Several patterns: ';' becomes ' ' inside the group, also in the description.
        { "MIDI (*.mid;*.rmi)|*.mid;*.rmi", { "MIDI (*.mid *.rmi)" } },
        { "MIDI (*.mid *.rmi)|*.mid;*.rmi", { "MIDI (*.mid *.rmi)" } },
        // A parenthesis that is not the pattern list must not be read as one by Qt.
        { "Text (Lyrics)|*.txt", { "Text (Lyrics) (*.txt)" } },
        { "", { "(*)" } },
        // A trailing description without patterns is dropped.
        { "A (*.a)|*.a|dangling", { "A (*.a)" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtNameFilters(QString::fromUtf8(c.program)), c.qt) << c.program;
}

TEST(WithDefaultExtension, AddsTheExtensionOnlyToANameWithoutOne)
{
    test::RawTempDir dir;
    const QString d = QString::fromUtf8(dir.path());
    QFile(d + "/README").open(QIODevice::WriteOnly);
    QFile(d + "/Upper.MDB").open(QIODevice::WriteOnly);
    // Names that are not UTF-8, in the program's text form.
    const QString latin = platform::decodePath(d.toUtf8() + "/Dat\xe4");
    for (const QByteArray& name : { QByteArray("/Dat\xe4"), QByteArray("/Alt\xfc.MDB") })
        ::close(::open((d.toUtf8() + name).constData(), O_WRONLY | O_CREAT, 0600));
    const QString oldCatalogue = platform::decodePath(d.toUtf8() + "/Alt\xfc");

    struct Case
    {
        QString path;
        QString ext;
        QString expected;
    };
    const Case cases[] = {
        { d + "/catalogue", ".MDB", d + "/catalogue.mdb" },
        { d + "/catalogue", "MDB", d + "/catalogue.mdb" },
        { d + "/catalogue.db", ".MDB", d + "/catalogue.db" },
        { d + "/Upper", ".MDB", d + "/Upper.MDB" }, // the file on disk is spelled in capitals
        { d + "/README", ".MDB", d + "/README" }, // an existing file without extension was chosen
        { d + "/some.folder/catalogue", ".MDB", d + "/some.folder/catalogue.mdb" },
        { d + "/catalogue", "", d + "/catalogue" },
        { "", ".MDB", "" },
        { latin, ".MDB", latin }, // an existing file found by its bytes
        { oldCatalogue, ".MDB", oldCatalogue + ".MDB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(withDefaultExtension(c.path, c.ext), c.expected) << c.path.toStdString();
}

} // namespace
