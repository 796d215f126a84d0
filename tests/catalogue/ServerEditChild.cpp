// A second client of a server catalogue: opens tabData at its first record, begins an
// edit of its Title, says "read" and waits for a line on stdin; then saves the new
// title and says "saved" or "refused <error number> <description>", and the title it
// shows afterwards ("shown <title>", or "shown <error number>" when there is none).
// Arguments: the location and the new title (two-client tests of the server catalogue).
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QTextStream>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace sdx::catalogue;
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QTextStream out(stdout);
    const QString title = QString::fromUtf8(argv[2]);
    try {
        auto set = Recordset::open(Database::open(QString::fromUtf8(argv[1])), QStringLiteral("tabData"));
        set->moveFirst();
        set->edit();
        set->setValue(QStringLiteral("Title"), title);
        out << "read\n";
        out.flush();
        std::string line;
        std::getline(std::cin, line);
        try {
            set->update();
            out << "saved\n";
        } catch (const sdx::AppError& error) {
            out << "refused " << error.number() << ' ' << error.description() << '\n';
        }
        try {
            out << "shown " << set->value(QStringLiteral("Title")).toString() << '\n';
        } catch (const sdx::AppError& error) {
            out << "shown " << error.number() << '\n';
        }
    } catch (const sdx::AppError& error) {
        out << "failed " << error.number() << ' ' << error.description() << '\n';
        return 1;
    }
    return 0;
}
