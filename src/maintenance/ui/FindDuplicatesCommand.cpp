#include "maintenance/ui/FindDuplicatesCommand.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "maintenance/DuplicateFinder.h"
#include "maintenance/FingerprintRun.h"
#include "maintenance/ui/BusyFileReading.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"

namespace sdx::maintenance {
namespace {

const QString kTitle = QStringLiteral("Sonduvex32 Find duplicates");
const QString kTag = QStringLiteral("( frmtabData.FindDuplicates)");

// The two kinds of twins, each named with what it means, in place of a Yes and a No
// that would not say which is which.
constexpr int kSameBytes = 0;
constexpr int kSameMusic = 1;

ChoiceRequest duplicateKindRequest()
{
    ChoiceRequest request;
    request.title = kTitle;
    request.prompt = QStringLiteral("Which files count as duplicates?");
    request.choices = {
        { QStringLiteral("Same &bytes"), QStringLiteral("Exact copies: the files are identical byte for byte.") },
        { QStringLiteral("Same &music"),
            QStringLiteral("The same notes, also under another name, format or resolution.") },
    };
    return request;
}

QString leftOutText(int leftOut)
{
    return leftOut == 1
        ? QStringLiteral("1 record was left out: its file is not present or was not read.")
        : QStringLiteral("%1 records were left out: their files are not present or were not read.").arg(leftOut);
}

} // namespace

void FindDuplicates(catalogue::MainHost& host)
{
    if (gbBusy)
        return;
    const std::shared_ptr<catalogue::Database> db = host.dattabData().database();
    if (!db)
        return;
    const int by = toolkit().choose(duplicateKindRequest());
    if (by != kSameBytes && by != kSameMusic)
        return;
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
        const std::vector<DuplicateGroup> groups = findDuplicateGroups(*db, kind);
        numberDuplicateTitles(*db, groups);
        if (groups.empty()) {
            QString text = QStringLiteral("No duplicates found");
            if (leftOut > 0)
                text += QStringLiteral("\n") + leftOutText(leftOut);
            toolkit().msgBox(text, mb::Information, kTitle);
            return;
        }
        host.showFoundGroups(kDuplicatesCondition, kDuplicatesOrder, QStringLiteral("DuplicateTitle"),
            QStringLiteral("duplicate group"));
        if (leftOut > 0)
            toolkit().msgBox(leftOutText(leftOut), mb::Information, kTitle);
    } catch (const AppError& error) {
        reportTrapped(error, kTag);
    }
}

} // namespace sdx::maintenance
