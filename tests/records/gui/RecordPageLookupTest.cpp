/*
 * Runs the record page against a catalogue holding two styles and two classes, and checks how its
 * two lookup lists are filled, how a choice reaches the stored record and how changed lookup rows
 * get back into the lists. Records are added before openPage(), so the page starts on them.
 * Results are read from the page's widgets and, through separate recordsets, from the catalogue
 * itself. List 0 works on the style rows and list 1 on the class rows.
 */
#include "RecordPageFixture.h"

#include <QComboBox>

namespace sdx::records::test {
namespace {

class RecordPageLookupTest : public RecordPageFixture
{
protected:
    // The base fixture goes first because the rows are added to its catalogue. The page is not
    // opened here, so each test can still add records that refer to these rows.
    void SetUp() override
    {
        RecordPageFixture::SetUp();
        catalogue.addStyle(QStringLiteral("Jazz"));
        catalogue.addStyle(QStringLiteral("Rock"));
        catalogue.addClass(QStringLiteral("Live"));
        catalogue.addClass(QStringLiteral("Studio"));
    }
    // Looks the ID up by name in a recordset of its own, so the page's current rows are not moved.
    // A name without a row gives -1.
    int idOf(const QString& table, const QString& field, const QString& name) const
    {
        auto set = catalogue::Recordset::open(catalogue.open(), table);
        set->findFirst(QStringLiteral("[%1] like '%2'").arg(field, name));
        return set->noMatch() ? -1 : set->value(QStringLiteral("ID")).toInt();
    }
    int styleId(const QString& name) const { return idOf(QStringLiteral("tabStyle"), QStringLiteral("STYLE"), name); }
    int classId(const QString& name) const { return idOf(QStringLiteral("tabClass"), QStringLiteral("CLASS"), name); }
    // Reads the entries in display order, so comparing the result checks the order as well as the
    // names.
    QStringList items(int list) const
    {
        QStringList out;
        for (int i = 0; i < page->cboFields(list)->count(); ++i)
            out << page->cboFields(list)->itemText(i);
        return out;
    }
    // Setting the index from code does not make Qt emit activated, hence the signal by hand. A
    // failed ASSERT_GE leaves only this helper; the calling test goes on.
    void choose(int list, const QString& name)
    {
        QComboBox* combo = page->cboFields(list);
        const int index = combo->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index); // as a click on the entry does
    }
};

TEST_F(RecordPageLookupTest, ListsShowTheNamesAndTheRecordsEntry)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("T") },
        { QStringLiteral("StyleID"), styleId("Rock") }, { QStringLiteral("ClassID"), classId("Live") } });
    // This record has neither ID, so moving to it must clear both lists instead of keeping Rock
    // and Live from the first record.
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("None") } });
    openPage();
    EXPECT_EQ(items(0), (QStringList { "Jazz", "Rock" }));
    EXPECT_EQ(items(1), (QStringList { "Live", "Studio" }));
    EXPECT_EQ(page->cboFields(0)->currentText(), QStringLiteral("Rock"));
    EXPECT_EQ(page->cboFields(1)->currentText(), QStringLiteral("Live"));
    page->navigationBar()->moveNext();
    EXPECT_EQ(page->cboFields(0)->currentIndex(), -1); // a record without a style
    EXPECT_EQ(page->cboFields(1)->currentText(), QString());
    // Addresses are compared: the indexed and the named accessor must return the same object, not
    // two sources with equal content.
    EXPECT_EQ(&page->datLookup(0), &page->dattabStyle());
    EXPECT_EQ(&page->datLookup(1), &page->dattabClass());
    EXPECT_EQ(page->dattabStyle().databaseName(), page->dattabData().databaseName());
}

TEST_F(RecordPageLookupTest, ChoosingAnEntryStoresItsIdAndKeepsTheNamesEqual)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("T") } });
    openPage();
    click(RecordCommand::Edit);
    choose(0, QStringLiteral("Rock"));
    EXPECT_TRUE(enabled(RecordCommand::Update)); // a click in a list is a change
    choose(1, QStringLiteral("Studio"));
    click(RecordCommand::Update);
    EXPECT_EQ(stored(QStringLiteral("T"), QStringLiteral("StyleID")).toInt(), styleId("Rock"));
    EXPECT_EQ(stored(QStringLiteral("T"), QStringLiteral("Style")).toString(), QStringLiteral("Rock"));
    EXPECT_EQ(stored(QStringLiteral("T"), QStringLiteral("ClassID")).toInt(), classId("Studio"));
    EXPECT_EQ(stored(QStringLiteral("T"), QStringLiteral("Class")).toString(), QStringLiteral("Studio"));
    // Text box 5 shows the stored style name, so it must follow the save without moving to another
    // record.
    EXPECT_EQ(page->txtFields(5)->text(), QStringLiteral("Rock"));
}

TEST_F(RecordPageLookupTest, SavingMendsAStaleStyleName)
{
    // The ID points at Jazz while the name beside it says otherwise. Only text box 2 is edited
    // below, so the corrected name can come only from the save itself, with the ID deciding.
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("T") },
        { QStringLiteral("StyleID"), styleId("Jazz") }, { QStringLiteral("Style"), QStringLiteral("Old name") } });
    openPage();
    click(RecordCommand::Edit);
    page->txtFields(2)->setText(QStringLiteral("Someone"));
    click(RecordCommand::Update);
    EXPECT_EQ(stored(QStringLiteral("T"), QStringLiteral("Style")).toString(), QStringLiteral("Jazz"));
    EXPECT_EQ(stored(QStringLiteral("T"), QStringLiteral("StyleID")).toInt(), styleId("Jazz"));
    EXPECT_FALSE(stored(QStringLiteral("T"), QStringLiteral("Class")).isValid()); // no class chosen: left alone
}

TEST_F(RecordPageLookupTest, SelectionMovesTheRowSourceExceptWhileRebinding)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("T") } });
    openPage();
    click(RecordCommand::Edit);
    // Rock is the second row and Jazz the first, so the two choices move the row source forward
    // and then back.
    choose(0, QStringLiteral("Rock"));
    EXPECT_EQ(page->dattabStyle().recordset()->value(QStringLiteral("STYLE")).toString(), QStringLiteral("Rock"));
    choose(0, QStringLiteral("Jazz"));
    EXPECT_EQ(page->dattabStyle().recordset()->value(QStringLiteral("STYLE")).toString(), QStringLiteral("Jazz"));
    EXPECT_FALSE(page->bRebinding());
}

TEST_F(RecordPageLookupTest, BackFromAnEditorShowsTheChangedRows)
{
    catalogue.addRecord(
        { { QStringLiteral("Title"), QStringLiteral("T") }, { QStringLiteral("StyleID"), styleId("Jazz") } });
    openPage();
    bool rebindingSeen = false;
    // The flag is read inside the signal, the moment at which the rows are exchanged; after the
    // call it is already false again.
    QObject::connect(
        &page->dattabStyle(), &catalogue::RecordSource::recordsetChanged, [&] { rebindingSeen = page->bRebinding(); });
    // The style editor renames a style and adds one.
    {
        // Writes through a separate recordset, so the page learns of the changes only by the call
        // below. The edit hits the row that is current after opening, here Jazz.
        auto styles = catalogue::Recordset::open(catalogue.open(), QStringLiteral("qryStyle"));
        styles->edit();
        styles->setValue(QStringLiteral("STYLE"), QStringLiteral("Cool Jazz"));
        styles->update();
        styles->addNew();
        styles->setValue(QStringLiteral("STYLE"), QStringLiteral("Blues"));
        styles->update();
    }
    page->p_BackFromSubForm();
    EXPECT_TRUE(rebindingSeen);
    EXPECT_FALSE(page->bRebinding());
    // The new style stands last: the list keeps the order of the rows and is not sorted by name.
    EXPECT_EQ(items(0), (QStringList { "Cool Jazz", "Rock", "Blues" }));
    // The record still holds the same StyleID, so it now shows the new name of that row.
    EXPECT_EQ(page->cboFields(0)->currentText(), QStringLiteral("Cool Jazz"));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(RecordPageLookupTest, EditorButtonsRunTheirHooks)
{
    // The editor buttons are disabled while the catalogue has no record, and click() on a disabled
    // button does nothing, so the hooks would not run.
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("T") } });
    openPage();
    QStringList opened;
    page->setEditStyleHook([&] { opened << QStringLiteral("style"); });
    page->setEditClassHook([&] { opened << QStringLiteral("class"); });
    ASSERT_TRUE(page->cmdEditStyle()->isEnabled());
    page->cmdEditStyle()->click();
    page->cmdEditClass()->click();
    EXPECT_EQ(opened, (QStringList { "style", "class" }));
}

} // namespace
} // namespace sdx::records::test
