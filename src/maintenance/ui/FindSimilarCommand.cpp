/*
 * Finds the records whose music resembles that of the current record and shows them as a found
 * set. The current record's signature comes first, read from its file if none is stored, since
 * without it there is nothing to compare with. Only then is the user offered the reading of the
 * other records that lack one. The matches are marked in the catalogue before the main window is
 * told to show them, and an AppError on the way ends the command with a report.
 */
#include "maintenance/ui/FindSimilarCommand.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "maintenance/FingerprintRun.h"
#include "maintenance/SimilarFinder.h"
#include "maintenance/ui/BusyFileReading.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"

#include <algorithm>

namespace sdx::maintenance {
namespace {

const QString kTitle = QStringLiteral("Sonduvex32 Find similar");
const QString kTag = QStringLiteral("( frmtabData.FindSimilar)");
const QString kMinimumKey = QStringLiteral("SimilarMinimum");

// The current record as the reader needs it. Throws AppError (no current record).
UnprintedRecord currentRecord(catalogue::RecordSource& source)
{
    // A set can exist and still have no current row, when it is empty or stands before the first
    // or after the last record; both ends are checked before the values are read.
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

// Reads the files of the records without signatures when the user agrees, each once
// for everything it lacks. The number of records left out, or -1 when the program is
// ending.
int offerToRead(catalogue::MainHost& host, const catalogue::Database& db, const std::vector<RecordToRead>& missing)
{
    static const ReadingOffer offer {
        kTitle,
        QStringLiteral("1 record has no similarity signature yet. Read its file if it is present now?"),
        QStringLiteral("%1 records have no similarity signatures yet. Read the files that are present now?"),
        QStringLiteral("frmSignatures"),
        QStringLiteral("Reading files for their similarity signatures..."),
    };
    const OfferOutcome read = offerMissingAnalysis(host, db, missing, kSignaturePart, offer);
    // 0 is a valid result meaning that no record was left out, so the ending program needs a value
    // outside the range of counts.
    return read.ending ? -1 : read.leftOut;
}

} // namespace

void FindSimilar(catalogue::MainHost& host)
{
    if (gbBusy)
        return;
    // The local shared_ptr keeps the database alive for the whole command, even while events are
    // handled during the reading.
    const std::shared_ptr<catalogue::Database> db = host.dattabData().database();
    if (!db)
        return;
    try {
        // Inside the try, so that a missing current record is reported like the other errors.
        const UnprintedRecord current = currentRecord(host.dattabData());
        // Listed first: makes the tables of an older catalogue.
        std::vector<RecordToRead> others = recordsMissingAnalysis(*db, kSignaturePart);
        std::optional<similarity::Signature> signature = storedSignature(*db, current.recordKey);
        const auto isCurrent = [&](const RecordToRead& r) { return r.record.recordKey == current.recordKey; };
        if (!signature) {
            // Uses the record's own entry if it is listed, as that names every part it lacks, and
            // one reading can supply them all. Otherwise an entry asking for the signature alone
            // is built.
            const auto it = std::find_if(others.begin(), others.end(), isCurrent);
            const RecordToRead own = it != others.end() ? *it : RecordToRead { current, kSignaturePart };
            // The current record is read without a question and without a progress callback. The
            // result is not taken from the call but looked up again in the catalogue, so a failed
            // reading shows as a signature that is still absent.
            readMissingAnalysis(*db, { own }, kSignaturePart, {}, 1);
            signature = storedSignature(*db, current.recordKey);
        }
        if (!signature) {
            toolkit().msgBox(QStringLiteral("The music of this record cannot be compared: its file is not present "
                                            "or has changed since it was catalogued, and no similarity signature "
                                            "is stored for it."),
                mb::Exclamation, kTitle);
            return;
        }
        // An empty signature differs from an absent one: the file was analysed, but gave nothing
        // to compare, so reading it again would not help.
        if (signature->empty()) {
            toolkit().msgBox(
                QStringLiteral("The music of this record has no melody to compare: its file has no notes outside "
                               "the drums."),
                mb::Exclamation, kTitle);
            return;
        }
        // The current record has been dealt with above. Left in the list, it could be counted in
        // the question and among the records left out: with 5 listed including this one, the user
        // is asked about 4.
        std::erase_if(others, isCurrent);
        // Refusing or cancelling does not end the command; the search goes on with the signatures
        // that are stored, and leftOut is told at the end.
        const int leftOut = offerToRead(host, *db, others);
        // The program is ending: every signature read is stored, nothing more is
        // written or shown.
        if (leftOut < 0)
            return;
        const int minimum = similarMinimumOf(settings().value(kMinimumKey));
        const std::vector<SimilarRecord> found = findSimilar(*db, *signature, minimum, 0, current.recordKey);
        // Returns before anything is marked, so a search without matches leaves the figures in the
        // catalogue as they were.
        if (found.empty()) {
            QString text = QStringLiteral("No records found at least %1 % similar").arg(minimum);
            if (leftOut > 0)
                text += QStringLiteral("\n") + leftOutText(leftOut);
            toolkit().msgBox(text, mb::Information, kTitle);
            return;
        }
        // Has to come before showFoundGroups, whose condition, order and DuplicateTitle column
        // pick out and label the records by what is stored here.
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
