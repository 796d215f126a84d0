#include "maintenance/ui/FindSimilarCommand.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "maintenance/SimilarFinder.h"
#include "maintenance/ui/BusyFileReading.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"

namespace sdx::maintenance {
namespace {

const QString kTitle = QStringLiteral("Sonduvex32 Find similar");
const QString kTag = QStringLiteral("( frmtabData.FindSimilar)");
const QString kMinimumKey = QStringLiteral("SimilarMinimum");

// The current record as the reader needs it. Throws AppError (no current record).
UnprintedRecord currentRecord(catalogue::RecordSource& source)
{
    const catalogue::Recordset* set = source.recordset();
    if (!set || set->bof() || set->eof())
        throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
    // The bookmark of a set of tabData is its RecordKey.
    return { set->bookmark(), set->value(QStringLiteral("LongName")).toString(),
        set->value(QStringLiteral("DiskVolume")).toString() };
}

QString leftOutText(int leftOut)
{
    return leftOut == 1
        ? QStringLiteral("1 record was left out: its file is not present or was not read.")
        : QStringLiteral("%1 records were left out: their files are not present or were not read.").arg(leftOut);
}

// Reads the files of the records without signatures when the user agrees. The number
// of records left out, or -1 when the program is ending.
int offerToRead(catalogue::MainHost& host, const catalogue::Database& db, std::vector<UnprintedRecord> missing)
{
    if (missing.empty())
        return 0;
    const int n = static_cast<int>(missing.size());
    const QString offer = n == 1
        ? QStringLiteral("1 record has no similarity signature yet. Read its file if it is present now?")
        : QStringLiteral("%1 records have no similarity signatures yet. Read the files that are present now?").arg(n);
    if (toolkit().msgBox(offer, mb::YesNo + mb::Question, kTitle) != answer::Yes)
        return n;
    BusyReading busy(host);
    FileReadingProgress dialog(
        QStringLiteral("frmSignatures"), kTitle, QStringLiteral("Reading files for their similarity signatures..."), n);
    SignatureReader reader(db);
    int done = 0;
    int leftOut = 0;
    for (const UnprintedRecord& record : missing) {
        if (!dialog.step(done, record.longName))
            break;
        if (!reader.read(record))
            ++leftOut;
        ++done;
    }
    if (!gbRunning)
        return -1;
    return leftOut + (n - done); // those after a Cancel were not read
}

} // namespace

void FindSimilar(catalogue::MainHost& host)
{
    if (gbBusy)
        return;
    const std::shared_ptr<catalogue::Database> db = host.dattabData().database();
    if (!db)
        return;
    try {
        const UnprintedRecord current = currentRecord(host.dattabData());
        std::optional<similarity::Signature> signature = storedSignature(*db, current.recordKey);
        if (!signature) {
            recordsWithoutSignatures(*db); // makes the tables of an older catalogue
            if (SignatureReader(*db).read(current))
                signature = storedSignature(*db, current.recordKey);
        }
        if (!signature) {
            toolkit().msgBox(QStringLiteral("The music of this record cannot be compared: its file is not present "
                                            "or has changed since it was catalogued, and no similarity signature "
                                            "is stored for it."),
                mb::Exclamation, kTitle);
            return;
        }
        if (signature->empty()) {
            toolkit().msgBox(
                QStringLiteral("The music of this record has no melody to compare: its file has no notes outside "
                               "the drums."),
                mb::Exclamation, kTitle);
            return;
        }
        std::vector<UnprintedRecord> others = recordsWithoutSignatures(*db);
        std::erase_if(others, [&](const UnprintedRecord& r) { return r.recordKey == current.recordKey; });
        const int leftOut = offerToRead(host, *db, std::move(others));
        // The program is ending: every signature read is stored, nothing more is
        // written or shown.
        if (leftOut < 0)
            return;
        const int minimum = similarMinimumOf(settings().value(kMinimumKey));
        const std::vector<SimilarRecord> found = findSimilar(*db, *signature, minimum, 0, current.recordKey);
        if (found.empty()) {
            QString text = QStringLiteral("No records found at least %1 % similar").arg(minimum);
            if (leftOut > 0)
                text += QStringLiteral("\n") + leftOutText(leftOut);
            toolkit().msgBox(text, mb::Information, kTitle);
            return;
        }
        markSimilarFigures(*db, found);
        host.showFoundGroups(
            kSimilarCondition, kSimilarOrder, QStringLiteral("DuplicateTitle"), QStringLiteral("% similar"));
        if (leftOut > 0)
            toolkit().msgBox(leftOutText(leftOut), mb::Information, kTitle);
    } catch (const AppError& error) {
        reportTrapped(error, kTag);
    }
}

} // namespace sdx::maintenance
