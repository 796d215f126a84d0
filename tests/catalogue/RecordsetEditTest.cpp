/*
 * Covers adding, editing and deleting through a Recordset, and what stays current afterwards. A
 * change starts with addNew or edit, collects values in a buffer through setValue, and ends with
 * update, which stores it, or cancelUpdate, which drops it. Most tests act on one set and then
 * open another to see what was really stored. Deletion has its own parameterized fixture for the
 * first, middle and last position, and errors are compared by number through errorNumberOf.
 */
#include "CatalogueFixture.h"

#include "platform/ErrorNumbers.h"

#include <QFileInfo>

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

class RecordsetEdit : public sdx::test::CatalogueFixture
{
protected:
    // Reads through a newly opened set, so the result shows what is stored and not the buffer or
    // position of the set under test.
    QStringList allTitles()
    {
        auto set = open();
        return titlesFromHere(*set);
    }

    // Adds one record in a full addNew to update cycle. The title is the file name without folder
    // and extension, so "/midi/C.mid" gets the title "C". Path and volume together identify a
    // file, and update throws if that pair is already stored.
    void addFile(Recordset& set, const QString& path, const QString& volume = QStringLiteral("MIDI"))
    {
        set.addNew();
        set.setValue(QStringLiteral("LongName"), path);
        set.setValue(QStringLiteral("DiskVolume"), volume);
        set.setValue(QStringLiteral("Title"), QFileInfo(path).baseName());
        set.update();
    }
};

TEST_F(RecordsetEdit, EditModesFollowAddNewEditUpdateAndCancel)
{
    addTitles({ QStringLiteral("A") });
    auto set = open();
    EXPECT_EQ(set->editMode(), dbEditNone);
    set->edit();
    EXPECT_EQ(set->editMode(), dbEditInProgress);
    set->setValue(QStringLiteral("Title"), QStringLiteral("A2"));
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("A2")); // the edit buffer
    set->cancelUpdate();
    EXPECT_EQ(set->editMode(), dbEditNone);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("A"));

    set->addNew();
    EXPECT_EQ(set->editMode(), dbEditAdd);
    // While adding, values come from the new empty buffer and not from record A, so a field not
    // yet set is invalid.
    EXPECT_FALSE(set->value(QStringLiteral("Title")).isValid());
    set->cancelUpdate();
    EXPECT_EQ(set->editMode(), dbEditNone);
    // Cancelling an add returns to the record that was current before addNew.
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("A"));
    EXPECT_EQ(allTitles(), QStringList({ QStringLiteral("A") }));
}

TEST_F(RecordsetEdit, ValuesNeedAnEditAndTheAutoNumberCannotBeSet)
{
    auto styles = open(QStringLiteral("tabStyle"));
    // Without a preceding addNew or edit there is no buffer to write to, so both setValue and
    // update raise 3020.
    EXPECT_EQ(errorNumberOf([&] { styles->setValue(QStringLiteral("STYLE"), QStringLiteral("Pop")); }), 3020);
    EXPECT_EQ(errorNumberOf([&] { styles->update(); }), 3020);
    EXPECT_FALSE(styles->fieldUpdatable(QStringLiteral("ID")));
    EXPECT_TRUE(styles->fieldUpdatable(QStringLiteral("STYLE")));
    styles->addNew();
    // An edit is open here, so the error comes from the field itself: ID is not updatable, and the
    // next name does not exist.
    EXPECT_NE(errorNumberOf([&] { styles->setValue(QStringLiteral("ID"), 5); }), 0);
    EXPECT_NE(errorNumberOf([&] { styles->setValue(QStringLiteral("NoSuchField"), 5); }), 0);
}

TEST_F(RecordsetEdit, EditUpdateStoresAndSetsLastModified)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    auto set = open();
    // Zero means that this set has not stored anything yet. Records that were added before it was
    // opened do not count.
    EXPECT_EQ(set->lastModified(), 0);
    set->moveNext();
    const Bookmark b = set->bookmark();
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("B2"));
    set->setValue(QStringLiteral("Tempo"), 120);
    set->update();
    EXPECT_EQ(set->editMode(), dbEditNone);
    EXPECT_EQ(set->lastModified(), b);
    EXPECT_EQ(set->bookmark(), b); // the edited record stays current
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("B2"));

    // A bookmark taken from one set also finds the record in another set opened on the same table.
    auto again = open();
    again->setBookmark(b);
    EXPECT_EQ(again->value(QStringLiteral("Tempo")).toInt(), 120);
    EXPECT_EQ(allTitles(), QStringList({ QStringLiteral("A"), QStringLiteral("B2") }));
}

TEST_F(RecordsetEdit, AddedRecordJoinsTheEndAndThePreviousRecordStaysCurrent)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    auto set = open();
    int repositions = 0;
    QObject::connect(set.get(), &Recordset::repositioned, [&] { ++repositions; });
    addFile(*set, QStringLiteral("/midi/C.mid"));
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("A"));
    // The signal is raised although record A is still the current one, so listeners must not take
    // it as proof of a different record.
    EXPECT_GT(repositions, 0);
    // Three records are stored by now, but the set has not been moved to its end, so the count is
    // not yet complete. Tests that need the full count call moveLast first.
    EXPECT_EQ(set->recordCount(), 2);
    set->setBookmark(set->lastModified());
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("C"));
    // Positions count from 0, so the third record is at 2.
    EXPECT_EQ(set->absolutePosition(), 2);
    set->moveFirst();
    EXPECT_EQ(titlesFromHere(*set), QStringList({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
}

TEST_F(RecordsetEdit, AddToEmptySetMakesTheNewRecordCurrent)
{
    auto set = open();
    addFile(*set, QStringLiteral("/midi/First.mid"));
    EXPECT_FALSE(set->eof());
    EXPECT_EQ(set->recordCount(), 1);
    // With no previous record to return to, the new one becomes current without a setBookmark,
    // unlike an add to a set that has records.
    EXPECT_EQ(set->bookmark(), set->lastModified());
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("First"));
    EXPECT_EQ(set->value(QStringLiteral("Lyrics")), QVariant(false)); // a Yes/No field is No until set
}

TEST_F(RecordsetEdit, DuplicateFileIsRefusedWith3022AndNothingIsStored)
{
    auto set = open();
    addFile(*set, QStringLiteral("/midi/Song.mid"));
    const Bookmark first = set->lastModified();

    set->addNew();
    set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/Song.mid"));
    set->setValue(QStringLiteral("DiskVolume"), QStringLiteral("MIDI"));
    set->setValue(QStringLiteral("Title"), QStringLiteral("Other title"));
    EXPECT_EQ(errorNumberOf([&] { set->update(); }), err::DuplicateKey);
    EXPECT_EQ(set->editMode(), dbEditAdd); // the buffer is kept for the caller
    // A refused update leaves lastModified on the last record that was really stored.
    EXPECT_EQ(set->lastModified(), first);
    set->cancelUpdate();

    auto check = open();
    check->moveLast();
    EXPECT_EQ(check->recordCount(), 1);
    EXPECT_EQ(check->value(QStringLiteral("Title")).toString(), QStringLiteral("Song"));

    // Same path on another volume, or another path on the same volume, are other files.
    addFile(*set, QStringLiteral("/midi/Song.mid"), QStringLiteral("BACKUP"));
    // This path differs from the first one only in the case of one letter and has the same volume,
    // so the comparison behind the key is case-sensitive.
    addFile(*set, QStringLiteral("/midi/song.mid"));
    // An edit that would make two records name the same file is refused too.
    set->setBookmark(set->lastModified());
    // The current record is now "/midi/song.mid" on MIDI. Changing its path to "/midi/Song.mid"
    // would give it the same path and volume as the first record.
    set->edit();
    set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/Song.mid"));
    EXPECT_EQ(errorNumberOf([&] { set->update(); }), err::DuplicateKey);
    set->cancelUpdate();
    EXPECT_EQ(set->value(QStringLiteral("LongName")).toString(), QStringLiteral("/midi/song.mid"));
}

TEST_F(RecordsetEdit, LeavingARecordDropsPendingEditsUnlessValidateStoresThem)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    auto set = open();
    bool saveSeen = false;
    bool storeInHandler = false;
    // The handler runs before the move. On entry *save tells whether an edit is pending, and
    // calling update here stores the buffer before the set leaves the record.
    QObject::connect(set.get(), &Recordset::validate, [&](int, bool* save) {
        saveSeen = *save;
        if (storeInHandler)
            set->update();
    });
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("dropped"));
    // The handler does not call update this time, so the new title is lost and record A keeps its
    // old one.
    set->moveNext();
    EXPECT_TRUE(saveSeen);
    EXPECT_EQ(set->editMode(), dbEditNone);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("B"));

    storeInHandler = true;
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("kept"));
    set->moveFirst();
    // Must be off before the next move. No edit is pending by then, and update would raise 3020
    // from inside the handler.
    storeInHandler = false;
    set->moveFirst();
    EXPECT_FALSE(saveSeen); // nothing pending
    EXPECT_EQ(titlesFromHere(*set), QStringList({ QStringLiteral("A"), QStringLiteral("kept") }));
}

TEST_F(RecordsetEdit, AFailedAddIsNotStoredByTheNextAddNew)
{
    auto set = open();
    addFile(*set, QStringLiteral("/midi/Song.mid"));
    set->addNew();
    set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/Song.mid"));
    set->setValue(QStringLiteral("DiskVolume"), QStringLiteral("MIDI"));
    EXPECT_EQ(errorNumberOf([&] { set->update(); }), err::DuplicateKey);
    // The addNew inside starts with a fresh buffer and discards the refused one, so only "Song"
    // and "Next" are stored.
    addFile(*set, QStringLiteral("/midi/Next.mid")); // no cancelUpdate in between
    EXPECT_EQ(allTitles(), QStringList({ QStringLiteral("Song"), QStringLiteral("Next") }));
}

// One deletion from the titles A, B, C. Deleting position 1 leaves A and C, and the next moveNext
// makes C current.
struct DeleteCase
{
    const char* name;
    int position; // 0-based position deleted
    QStringList remaining;
    const char* afterMoveNext; // title current after the next MoveNext; nullptr = after the last
};

class RecordsetDelete : public RecordsetEdit, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(RecordsetDelete, DeletedRecordVanishesAndMoveNextGoesToTheFollowingOne)
{
    const DeleteCase& c = GetParam();
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    auto set = open();
    // Going to the end and back completes the record count, so that it reads 2 and not less after
    // the deletion.
    set->moveLast();
    set->moveFirst();
    for (int i = 0; i < c.position; ++i)
        set->moveNext();
    const Bookmark gone = set->bookmark();
    set->deleteCurrent();
    EXPECT_EQ(set->recordCount(), 2);
    // After a deletion the set stands on no record, yet it is neither before the first nor after
    // the last. Code that tests only bof and eof would miss this; the position of -1 and
    // NoCurrentRecord on access reveal it.
    EXPECT_FALSE(set->bof());
    EXPECT_FALSE(set->eof());
    EXPECT_EQ(set->absolutePosition(), -1);
    EXPECT_EQ(errorNumberOf([&] { set->value(QStringLiteral("Title")); }), err::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { set->deleteCurrent(); }), err::NoCurrentRecord);
    set->moveNext();
    if (c.afterMoveNext)
        EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QString::fromLatin1(c.afterMoveNext));
    else
        EXPECT_TRUE(set->eof());
    // The bookmark of a deleted record is refused and does not lead to a neighbouring record.
    EXPECT_NE(errorNumberOf([&] { set->setBookmark(gone); }), 0);
    EXPECT_EQ(allTitles(), c.remaining);
}

INSTANTIATE_TEST_SUITE_P(Positions, RecordsetDelete,
    ::testing::Values(DeleteCase { "first", 0, { "B", "C" }, "B" }, DeleteCase { "middle", 1, { "A", "C" }, "C" },
        DeleteCase { "last", 2, { "A", "B" }, nullptr }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RecordsetEdit, DeletingTheOnlyRecordLeavesAnEmptySet)
{
    addTitles({ QStringLiteral("A") });
    auto set = open();
    set->deleteCurrent();
    EXPECT_EQ(set->recordCount(), 0);
    // The set notices that it is empty only after a move; from then on bof and eof are both true.
    set->moveNext();
    EXPECT_TRUE(set->eof());
    EXPECT_TRUE(set->bof());
    EXPECT_TRUE(allTitles().isEmpty());
}

TEST_F(RecordsetEdit, DeleteAllByDeleteAndMoveNext)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") });
    auto set = open();
    set->moveLast();
    set->moveFirst();
    int deleted = 0;
    while (!set->eof()) {
        set->deleteCurrent();
        ++deleted;
        // Needed in every round: deleteCurrent leaves eof false and no record current, so a second
        // delete without a move would raise NoCurrentRecord.
        set->moveNext();
    }
    EXPECT_EQ(deleted, 4);
    EXPECT_TRUE(allTitles().isEmpty());
}

TEST_F(RecordsetEdit, RecordDeletedByAnotherSetReportsRecordIsDeleted)
{
    addTitles({ QStringLiteral("A") });
    auto viewer = open();
    auto deleter = open();
    deleter->deleteCurrent();
    // The viewer was opened before the deletion and still stands on the record. Reading it raises
    // 3167, which tells this case apart from a set that deleted the record itself.
    EXPECT_EQ(errorNumberOf([&] { viewer->value(QStringLiteral("Title")); }), 3167);
}

} // namespace
