#pragma once

#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"

#include <memory>

namespace sdx::test {

// `total` records titled t0000, t0001, ... whose files are /midi/<title>.mid on the
// volume MIDI, added to the catalogue; and the found set of them all, read to its end
// (as find mode leaves it), with the record set it was found in.
struct TitledFoundSet
{
    std::unique_ptr<catalogue::Recordset> all;
    std::unique_ptr<catalogue::Recordset> set;
};

inline TitledFoundSet addTitledFoundSet(const std::shared_ptr<catalogue::Database>& db, int total)
{
    {
        catalogue::BulkInsert insert(db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("LongName"), QStringLiteral("DiskVolume") });
        for (int i = 0; i < total; ++i) {
            const QString title = QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
            insert.add({ title, QStringLiteral("/midi/%1.mid").arg(title), QStringLiteral("MIDI") });
        }
        insert.commit();
    }
    TitledFoundSet found;
    found.all = catalogue::Recordset::open(db, QStringLiteral("tabData"));
    found.all->setFilter(QStringLiteral("[Title] like 't*'"));
    found.set = found.all->openRecordset();
    found.set->moveLast();
    found.set->moveFirst();
    return found;
}

} // namespace sdx::test
