#include "Commands.h"

#include <QTextStream>

// Placeholder until this command lands.
int runInfo(const QStringList&)
{
    QTextStream(stderr) << "not available yet\n";
    return 2;
}
