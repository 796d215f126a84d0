#include "maintenance/ui/FindDuplicatesCommand.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "maintenance/DuplicateFinder.h"
#include "maintenance/FingerprintRun.h"
#include "maintenance/SimilarFinder.h"
#include "maintenance/SimilarGroups.h"
#include "maintenance/ui/BusyFileReading.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"

#include <optional>

namespace sdx::maintenance {
namespace {

const QString kTitle = QStringLiteral("Sonduvex32 Find duplicates");
const QString kTag = QStringLiteral("( frmtabData.FindDuplicates)");

// The kinds of twins, each named with what it means, in place of a Yes and a No that
// would not say which is which.
constexpr int kSameBytes = 0;
constexpr int kSameMusic = 1;
constexpr int kSimilarMusic = 2;

const QString kMinimumKey = QStringLiteral("SimilarMinimum");

ChoiceRequest duplicateKindRequest(int minimum)
{
    ChoiceRequest request;
    request.title = kTitle;
    request.prompt = QStringLiteral("Which files count as duplicates?");
    request.choices = {
        { QStringLiteral("Same &bytes"), QStringLiteral("Exact copies: the files are identical byte for byte.") },
        { QStringLiteral("Same &music"),
            QStringLiteral("The same notes, also under another name, format or resolution.") },
        { QStringLiteral("&Similar music"),
            QStringLiteral("Other arrangements and near-copies of a tune: at least %1 % similar, also through "
                           "versions in between.")
                .arg(minimum) },
    };
    return request;
}

QString leftOutText(int leftOut)
{
    return leftOut == 1
        ? QStringLiteral("1 record was left out: its file is not present or was not read.")
        : QStringLiteral("%1 records were left out: their files are not present or were not read.").arg(leftOut);
}

// Reads the files of the records without signatures when the user agrees, each once
// (on the workers) for everything it lacks. The number of records left out, or -1 when
// the program is ending.
int readMissingSignatures(catalogue::MainHost& host, const catalogue::Database& db)
{
    static const ReadingOffer offer {
        kTitle,
        QStringLiteral("1 record has no similarity signature yet. Read its file if it is present now?"),
        QStringLiteral("%1 records have no similarity signatures yet. Read the files that are present now?"),
        QStringLiteral("frmSignatures"),
        QStringLiteral("Reading files for their similarity signatures..."),
    };
    const OfferOutcome read
        = offerMissingAnalysis(host, db, recordsMissingAnalysis(db, kSignaturePart), kSignaturePart, offer);
    return read.ending ? -1 : read.leftOut;
}

// The groups of similar music, with progress while the main window is busy; none when
// cancelled or when the program is ending.
std::optional<std::vector<DuplicateGroup>> groupSimilarMusic(
    catalogue::MainHost& host, const catalogue::Database& db, int minimum)
{
    BusyReading busy(host);
    const QString text = QStringLiteral("Comparing the music of the records...");
    std::optional<FileReadingProgress> dialog;
    qint64 scale = 1; // the dialog counts in int
    return findSimilarGroups(db, minimum, [&](qint64 done, qint64 total) {
        if (!dialog) {
            while (total / scale > 1000000)
                scale *= 2;
            dialog.emplace(QStringLiteral("frmSimilarGroups"), kTitle, text, static_cast<int>(total / scale));
        }
        return dialog->step(static_cast<int>(done / scale), text);
    });
}

// Numbers the groups into DuplicateTitle and shows them as the found set.
void showGroups(
    catalogue::MainHost& host, const catalogue::Database& db, const std::vector<DuplicateGroup>& groups, int leftOut)
{
    numberDuplicateTitles(db, groups);
    if (groups.empty()) {
        QString text = QStringLiteral("No duplicates found");
        if (leftOut > 0)
            text += QStringLiteral("\n") + leftOutText(leftOut);
        toolkit().msgBox(text, mb::Information, kTitle);
        return;
    }
    host.showFoundGroups(
        kDuplicatesCondition, kDuplicatesOrder, QStringLiteral("DuplicateTitle"), QStringLiteral("duplicate group"));
    if (leftOut > 0)
        toolkit().msgBox(leftOutText(leftOut), mb::Information, kTitle);
}

void findSimilarMusicGroups(catalogue::MainHost& host, int minimum)
{
    const std::shared_ptr<catalogue::Database> db = host.dattabData().database();
    if (!db)
        return;
    try {
        const int leftOut = readMissingSignatures(host, *db);
        // The program is ending: every signature read is stored, nothing more is
        // written or shown.
        if (leftOut < 0)
            return;
        std::optional<std::vector<DuplicateGroup>> groups = groupSimilarMusic(host, *db, minimum);
        // Cancelled, or the program is ending: the numbers of the last run stay.
        if (!groups)
            return;
        showGroups(host, *db, *groups, leftOut);
    } catch (const AppError& error) {
        reportTrapped(error, kTag);
    }
}

} // namespace

void FindDuplicates(catalogue::MainHost& host)
{
    if (gbBusy)
        return;
    const std::shared_ptr<catalogue::Database> db = host.dattabData().database();
    if (!db)
        return;
    const int minimum = similarMinimumOf(settings().value(kMinimumKey));
    const int by = toolkit().choose(duplicateKindRequest(minimum));
    if (by != kSameBytes && by != kSameMusic && by != kSimilarMusic)
        return;
    if (by == kSimilarMusic) {
        findSimilarMusicGroups(host, minimum);
        return;
    }
    const DuplicateKind kind = by == kSameBytes ? DuplicateKind::SameBytes : DuplicateKind::SameMusic;
    try {
        const std::vector<UnprintedRecord> unprinted = recordsWithoutFingerprints(*db);
        int leftOut = 0;
        if (!unprinted.empty()) {
            const int n = static_cast<int>(unprinted.size());
            const QString offer = n == 1
                ? QStringLiteral("1 record has no fingerprints yet. Read its file if it is present now?")
                : QStringLiteral("%1 records have no fingerprints yet. Read the files that are present now?").arg(n);
            const int read = toolkit().msgBox(offer, mb::YesNo + mb::Question, kTitle);
            if (read == answer::Yes) {
                bool ending = false;
                {
                    BusyReading busy(host);
                    FileReadingProgress dialog(QStringLiteral("frmFingerprints"), kTitle,
                        QStringLiteral("Reading files for their fingerprints..."), n);
                    leftOut = readMissingFingerprints(*db, unprinted, [&dialog](int done, int, const QString& path) {
                        return dialog.step(done, path);
                    }).leftOut;
                    ending = !gbRunning;
                }
                // The program is ending: every fingerprint read is stored, nothing more
                // is written or shown.
                if (ending)
                    return;
            } else {
                leftOut = n;
            }
        }
        showGroups(host, *db, findDuplicateGroups(*db, kind), leftOut);
    } catch (const AppError& error) {
        reportTrapped(error, kTag);
    }
}

} // namespace sdx::maintenance
