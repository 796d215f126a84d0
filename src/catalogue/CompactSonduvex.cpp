#include "catalogue/CompactSonduvex.h"

#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/ReadOnlyCatalogue.h"
#include "catalogue/RecordSource.h"
#include "catalogue/ServerLocation.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"

#include <QFileInfo>

namespace sdx::catalogue {

namespace {

const QString kCompacting = QStringLiteral("Compacting the catalogue…");

// The steps that take long on a large catalogue, named as they begin.
QString statusOfStep(CompactionStep step)
{
    switch (step) {
    case CompactionStep::Repair:
        return QStringLiteral("Compacting the catalogue: checking and repairing it…");
    case CompactionStep::Compact:
        return QStringLiteral("Compacting the catalogue: writing the compacted copy…");
    default:
        return {};
    }
}

// A server catalogue is the server's to keep: its own maintenance, while other clients
// go on working (plain VACUUM takes no lock that stops them), and the record sources
// stay open. There is nothing to repair (the server's recovery keeps its tables whole):
// that step brings the planner's statistics up to date.
void compactServerCatalogue(const QString& location, const CompactionProbe& steps)
{
    const std::shared_ptr<Database> db = Database::open(location);
    db->requireWritable();
    if (steps.beforeStep)
        steps.beforeStep(CompactionStep::Repair);
    db->execute(QStringLiteral("ANALYZE"));
    if (steps.beforeStep)
        steps.beforeStep(CompactionStep::Compact);
    for (const QString& table : { QStringLiteral("tabData"), QStringLiteral("tabStyle"), QStringLiteral("tabClass"),
             QStringLiteral("tabFingerprint"), QStringLiteral("tabSimilarity") }) {
        if (db->hasTable(table))
            db->execute(QStringLiteral("VACUUM (ANALYZE) \"%1\"").arg(table));
    }
}

} // namespace

void CompactSonduvex(const MainRecordSources& sources, const std::function<void()>& p_RefreshData,
    const StatusText& showStatus, const CompactionProbe& probe)
{
    Toolkit& tk = toolkit();
    tk.setMousePointer(MousePointer::Hourglass);
    const auto status = [&showStatus](const QString& text) {
        if (showStatus)
            showStatus(text);
    };
    status(kCompacting);
    CompactionProbe steps = probe;
    steps.beforeStep = [&](CompactionStep step) {
        const QString text = statusOfStep(step);
        if (!text.isEmpty())
            status(text);
        if (probe.beforeStep)
            probe.beforeStep(step);
    };
    try {
        // The file of the setting, or the default one; no dialog asks for it here. Through a
        // link, its target is compacted beside itself and the link stays.
        const QString path = settings().value(key::DatabaseName, defaultDatabasePath());
        if (isServerLocation(path)) {
            compactServerCatalogue(path, steps);
            tk.setMousePointer(MousePointer::Default);
            status({});
            tk.msgBox(
                QStringLiteral("Compacting done"), mb::Information, QStringLiteral("Sonduvex32 compact database"));
            if (p_RefreshData)
                p_RefreshData();
            return;
        }
        const CompanionNames names = companionNamesOfFile(path);
        // Refused while the window still shows the catalogue, which stays open for reading.
        if (QFileInfo::exists(path) && catalogueIsReadOnly(path))
            throw readOnlyRefusal(path);

        for (RecordSource* source : { &sources.dattabData, &sources.dattabClass, &sources.dattabStyle })
            source->setRecordset(nullptr);
        for (RecordSource* source : { &sources.dattabClass, &sources.dattabStyle, &sources.dattabData })
            source->close();
        // Sets of find mode, sorting or a feature window may still hold a connection.
        if (!Database::closeEveryConnection(path))
            throw AppError(err::GenericStore, QStringLiteral("The database '%1' is still in use.").arg(path));

        compactCatalogue(names, steps);
    } catch (const AppError& error) {
        tk.setMousePointer(MousePointer::Default);
        status({});
        reportTrapped(error, QStringLiteral("( modSonduvex.CompactSonduvex)"));
        return;
    }
    tk.setMousePointer(MousePointer::Default);
    status({});
    tk.msgBox(QStringLiteral("Compacting done"), mb::Information, QStringLiteral("Sonduvex32 compact database"));
    if (p_RefreshData)
        p_RefreshData();
}

} // namespace sdx::catalogue
