/*
 * Gives a test an empty database of its own and makes the folder it lies in the program folder for
 * as long as the object lives. The add methods each open the database by path, fill one new row
 * and store it with update(), so they can be called before or between uses by the program.
 */
#include "support/TempCatalogue.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/ProgramFolder.h"

namespace sdx::test {

TempCatalogue::TempCatalogue()
{
    catalogue::Database::createEmpty(path());
    setProgramFolder(folder());
}

TempCatalogue::~TempCatalogue()
{
    setProgramFolder(QString());
}

QString TempCatalogue::path() const
{
    return m_dir.path() + QStringLiteral("/Sonduvex.mdb");
}

std::shared_ptr<catalogue::Database> TempCatalogue::open() const
{
    return catalogue::Database::open(path());
}

void TempCatalogue::addRecord(const QVariantMap& fields) const
{
    // Shared by all catalogues in the process, so default names never repeat, but a test should
    // not count on a particular number.
    static int serial = 0;
    auto rs = catalogue::Recordset::open(open(), QStringLiteral("tabData"));
    rs->addNew();
    rs->setValue(QStringLiteral("LongName"), QStringLiteral("/music/file%1.mid").arg(++serial));
    rs->setValue(QStringLiteral("DiskVolume"), QStringLiteral("TESTVOL"));
    // Applied after the defaults, so a test can override LongName or DiskVolume by naming them in
    // fields.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        rs->setValue(it.key(), it.value());
    rs->update();
}

void TempCatalogue::addStyle(const QString& name) const
{
    auto rs = catalogue::Recordset::open(open(), QStringLiteral("tabStyle"));
    rs->addNew();
    rs->setValue(QStringLiteral("STYLE"), name);
    rs->update();
}

void TempCatalogue::addClass(const QString& name) const
{
    auto rs = catalogue::Recordset::open(open(), QStringLiteral("tabClass"));
    rs->addNew();
    rs->setValue(QStringLiteral("CLASS"), name);
    rs->update();
}

} // namespace sdx::test
