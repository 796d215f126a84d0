// Another client of a catalogue, in a process of its own: changes records and ends,
// saying "done" (or "failed <error number> <description>"). Arguments: the location,
// then one of
//   edit TITLE NEW     gives the first record titled TITLE the title NEW
//   delete TITLE       deletes the first record titled TITLE
//   add TITLE COUNT    adds COUNT records titled TITLE, each committed alone
// (tests of the change notices of a server catalogue).
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QUuid>

namespace {

using namespace sdx::catalogue;

// The first record with exactly this title, current in the set; false when none has it.
bool findTitle(Recordset& set, const QString& title)
{
    for (set.moveFirst(); !set.eof(); set.moveNext()) {
        if (set.value(QStringLiteral("Title")).toString() == title)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    if (args.size() < 3)
        return 2;
    try {
        auto set = Recordset::open(Database::open(args[0]), QStringLiteral("tabData"));
        const QString& what = args[1];
        if (what == QLatin1String("edit") && args.size() == 4) {
            if (!findTitle(*set, args[2]))
                return 3;
            set->edit();
            set->setValue(QStringLiteral("Title"), args[3]);
            set->update();
        } else if (what == QLatin1String("delete") && args.size() == 3) {
            if (!findTitle(*set, args[2]))
                return 3;
            set->deleteCurrent();
        } else if (what == QLatin1String("add") && args.size() == 4) {
            for (int i = 0; i < args[3].toInt(); ++i) {
                set->addNew();
                set->setValue(QStringLiteral("Title"), args[2]);
                set->setValue(QStringLiteral("LongName"),
                    QStringLiteral("/elsewhere/%1.mid").arg(QUuid::createUuid().toString(QUuid::Id128)));
                set->setValue(QStringLiteral("DiskVolume"), QStringLiteral("ELSEWHERE"));
                set->update();
            }
        } else {
            return 2;
        }
    } catch (const sdx::AppError& error) {
        out << "failed " << error.number() << ' ' << error.description() << '\n';
        return 1;
    }
    out << "done\n";
    return 0;
}
