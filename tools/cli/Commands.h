#pragma once

#include <QStringList>

// Commands of sonduvex-cli; each gets the arguments after its name and returns the
// exit status.
int runInfo(const QStringList& args);
int runScan(const QStringList& args);
int runCreateCatalogue(const QStringList& args);
int runCopyCatalogue(const QStringList& args);
int runStats(const QStringList& args);
int runFind(const QStringList& args);
int runDuplicates(const QStringList& args);
int runUpdate(const QStringList& args);
int runCompare(const QStringList& args);
int runSimilar(const QStringList& args);
