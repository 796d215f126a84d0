/*
 * Compares the static tables behind the menus, toolbar and button hints with literal copies of
 * their expected rows. Each test walks a table in order, or feeds keys to a lookup function, and
 * checks the result field by field, so an intended change of a caption, shortcut, key or position
 * has to be made in the expected rows as well. The tests share no mutable state and can run in any
 * order.
 */
#include "shell/CommandTable.h"

#include <gtest/gtest.h>

namespace sdx::shell {
namespace {

// Plain literals keep the expectation independent of the table's own types.
struct ItemRow
{
    int index;
    // Read as UTF-8 because some captions hold characters outside ASCII, such as the ellipsis in
    // item 105.
    const char* caption;
    // An empty string means that the item has no shortcut.
    const char* shortcut;
    // Initial state only. For separators the value is not compared, so the false in those rows is
    // a filler.
    bool enabled;
    bool visible;
};

// Every item of the four menus, in menu order.
const ItemRow kItems[] = {
    { 105, "&Open catalogue…", "", true, true },
    { 106, "-", "", false, true },
    { 101, "&Copy file (no database action)", "", true, true },
    { 102, "&Move file and database entry", "", true, true },
    { 103, "&Rename file and database entry", "", true, true },
    { 104, "&Delete file and database entry", "", true, true },
    { 108, "-", "", false, true },
    { 109, "E&xit", "", true, true },
    { 201, "Ne&w Record", "Ctrl+N", true, true },
    { 202, "&Scan for Midi-Files", "Ctrl+O", true, true },
    { 203, "-", "", false, true },
    { 204, "&Edit Record", "F2", true, true },
    { 205, "&Undo Edit", "Ctrl+Z", false, true },
    { 206, "U&pdate Record", "Ctrl+S", false, true },
    { 207, "&Copy Record to Clipboard", "Ctrl+C", true, true },
    { 208, "-", "", false, true },
    { 209, "&Delete Record", "Shift+Del", true, true },
    { 210, "-", "", false, true },
    { 211, "&Acivate FindMode", "F3", true, true },
    { 212, "&Run find", "Ctrl+F", false, true },
    { 213, "Copy all/selected records to clipboard", "", false, false },
    { 214, "Delete all/selected records", "", false, true },
    { 215, "Deac&tivate FindMode", "Ctrl+F3", false, true },
    { 216, "F&ind duplicates", "", true, true },
    { 217, "Find si&milar", "", true, true },
    { 218, "Music &view", "Ctrl+M", true, true },
    { 401, "&Configuration", "", true, true },
    { 402, "&View logfile", "", true, true },
    { 404, "-", "", false, true },
    { 405, "&Repair and compact Sonduvex32", "Ctrl+R", true, true },
    { 408, "-", "", false, true },
    { 409, "Update &Midi-Info", "Ctrl+U", true, true },
    { 410, "Compare Files / Sonduvex32", "", true, true },
    { 501, "&Help Contents", "F1", true, true },
    { 502, "&Search for help on...", "", false, false },
    { 504, "-", "", false, true },
    { 505, "&About", "", true, true },
};

// Flattens the menus into one list and compares it position by position with kItems, so a moved
// item fails just as a changed one does.
TEST(CommandTable, EveryMenuItemInOrderWithCaptionShortcutAndInitialState)
{
    // Holds addresses rather than copies because the lookup check in the loop compares identity.
    // This needs menuTable() to hand out the same stored rows on each call.
    QList<const MenuItemDef*> all;
    for (const MenuDef& menu : menuTable()) {
        for (const MenuItemDef& def : menu.items)
            all.append(&def);
    }
    // Fatal on purpose: the loop runs to all.size() and indexes kItems with the same i, so a
    // longer table would read past the end of the array.
    ASSERT_EQ(all.size(), static_cast<qsizetype>(std::size(kItems)));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const ItemRow& row = kItems[i];
        const MenuItemDef& def = *all[i];
        // Adds the item index to each failure message, since the checks below don't name the row
        // themselves.
        SCOPED_TRACE(row.index);
        EXPECT_EQ(def.index, row.index);
        EXPECT_EQ(def.caption, QString::fromUtf8(row.caption));
        EXPECT_EQ(def.shortcut, QString::fromLatin1(row.shortcut));
        // Both directions count: item 106 with caption "-" must be a separator, and item 109 with
        // "E&xit" must not be.
        EXPECT_EQ(def.isSeparator(), QString::fromUtf8(row.caption) == QStringLiteral("-"));
        if (!def.isSeparator()) {
            EXPECT_EQ(def.enabled, row.enabled);
        }
        EXPECT_EQ(def.visible, row.visible);
        // Compares addresses, so the lookup has to return the table's own entry and not an equal
        // one stored elsewhere.
        EXPECT_EQ(findMenuItem(row.index), &def);
    }
}

// Checks the four top menus, then the functions that derive a menu or an object name from an item
// index.
TEST(CommandTable, TopMenusWithNamesCaptionsAndItemGroups)
{
    const QList<MenuDef>& menus = menuTable();
    // Stops here on a wrong count, because the loop below accesses menus[0] to menus[3] directly.
    ASSERT_EQ(menus.size(), 4);
    const struct
    {
        // The Help menu has index 0 although its items start at 501, so an item's menu can't be
        // found by rounding down to the hundred.
        int index;
        const char* name;
        const char* caption;
        const char* group;
    } expected[] = {
        { 100, "mnuFile", "&File", "mnuFileAction" },
        { 200, "mnuEdit", "&Edit", "mnuEditAction" },
        { 400, "mnuOptions", "&Options", "mnuOptionsAction" },
        { 0, "mnuHelp", "&Help", "mnuHelpAction" },
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(menus[i].index, expected[i].index);
        EXPECT_EQ(menus[i].objectName, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(menus[i].caption, QString::fromLatin1(expected[i].caption));
        EXPECT_EQ(menus[i].itemGroup, QString::fromLatin1(expected[i].group));
        // For example, 214 must lead to 200, while 505 must lead to 0 and not to 500.
        for (const MenuItemDef& def : menus[i].items)
            EXPECT_EQ(topMenuOf(def.index), menus[i].index) << def.index;
    }
    // The object name is the menu's item group, an underscore and the index: 101 belongs to the
    // group mnuFileAction, which gives mnuFileAction_101.
    EXPECT_EQ(menuItemObjectName(101), QStringLiteral("mnuFileAction_101"));
    EXPECT_EQ(menuItemObjectName(214), QStringLiteral("mnuEditAction_214"));
    EXPECT_EQ(menuItemObjectName(409), QStringLiteral("mnuOptionsAction_409"));
    EXPECT_EQ(menuItemObjectName(505), QStringLiteral("mnuHelpAction_505"));
    // An index between the menus' ranges belongs to no item and gives a null pointer.
    EXPECT_EQ(findMenuItem(300), nullptr);
    // 0 is the Help menu's own index, but the lookup covers items only, so it finds nothing.
    EXPECT_EQ(findMenuItem(0), nullptr);
}

TEST(CommandTable, RecordItemsRunTheirHiddenButtons)
{
    const struct
    {
        int index;
        const char* button;
    } clicks[] = {
        { 204, "cmdEdit" },
        { 205, "cmdIgnore" },
        { 206, "cmdUpdate" },
        { 207, "cmdClipboard" },
        { 209, "cmdDelete" },
        { 211, "cmdSearchEnter" },
        { 212, "cmdSearch" },
        { 215, "cmdSearchExit" },
    };
    for (const auto& row : clicks) {
        const MenuItemDef* def = findMenuItem(row.index);
        // Fatal because the next lines dereference the pointer.
        ASSERT_NE(def, nullptr);
        // runsButton and button are separate facts: a button name alone doesn't mean that the item
        // triggers that button, as item 201 below shows.
        EXPECT_TRUE(def->runsButton) << row.index;
        EXPECT_EQ(def->button, QString::fromLatin1(row.button));
    }
    // 201 adds a file; it only borrows cmdAdd's hint. 214 has no button at all.
    EXPECT_FALSE(findMenuItem(201)->runsButton);
    EXPECT_EQ(findMenuItem(201)->button, QStringLiteral("cmdAdd"));
    EXPECT_TRUE(findMenuItem(214)->button.isEmpty());
}

// Position matters here too: entry i of the toolbar is compared with row i.
TEST(CommandTable, ToolbarButtonsInOrderWithTipsAndKinds)
{
    const struct
    {
        const char* key;
        const char* tip;
        // Check marks the two buttons that switch a state on and off, sort and TogglePlayMode; the
        // others are Push.
        ToolKind kind;
    } expected[] = {
        { "open", "New record", ToolKind::Push },
        { "scan", "Scan for midifiles", ToolKind::Push },
        { "find", "Find mode", ToolKind::Push },
        { "sort", "Toggle sort-mode asc/desc", ToolKind::Check },
        { "sequenzer", "Load current file in sequencer", ToolKind::Push },
        { "mixer", "Mixer", ToolKind::Push },
        { "config", "Configure Sonduvex32", ToolKind::Push },
        { "viewlyrics", "View lyrics", ToolKind::Push },
        { "TogglePlayMode", "Play-mode on/off", ToolKind::Check },
        { "exit", "Exit Sonduvex32", ToolKind::Push },
    };
    const QList<ToolButtonDef>& buttons = toolbarTable();
    // Guards the fixed loop bound of 10 below against a shorter table.
    ASSERT_EQ(buttons.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(buttons[i].key, QString::fromLatin1(expected[i].key));
        EXPECT_EQ(buttons[i].toolTip, QString::fromLatin1(expected[i].tip));
        EXPECT_EQ(buttons[i].kind, expected[i].kind) << expected[i].key;
        // Only the presence of an icon name is required, so icons can be changed without touching
        // this test.
        EXPECT_FALSE(buttons[i].themeIcon.isEmpty());
    }
    // Keys compare exactly.
    EXPECT_EQ(findToolButton(QStringLiteral("Find")), nullptr);
    // Differs from TogglePlayMode in case alone; the next key differs from "exit" by a trailing
    // blank. Neither may match, so the lookup must not fold case or trim.
    EXPECT_EQ(findToolButton(QStringLiteral("toggleplaymode")), nullptr);
    EXPECT_EQ(findToolButton(QStringLiteral("exit ")), nullptr);
}

// Checks the hint through hintFor() and the caption through hintTable(), as the lookup returns the
// hint text alone. cmdIgnore has its own test because its hint varies with the mode.
TEST(CommandTable, HintsOfTheRecordButtons)
{
    const struct
    {
        const char* button;
        const char* caption;
        const char* hint;
    } expected[] = {
        { "cmdAdd", "&Neu", "Hinzufügen eines neuen Datensatzes" },
        { "cmdEdit", "&Editieren", "Editieren eines bestehenden Datensatzes" },
        { "cmdUpdate", "&Speichern", "Speichern des aktuellen Datensatzes" },
        { "cmdDelete", "&Löschen", "Löschen eines bestehenden Datensatzes" },
        { "cmdRefresh", "&Neu einlesen", "Einlesen aller Datensätze" },
        { "cmdSearchEnter", "Suchen &aktivieren", "Suchmodus einschalten!" },
        { "cmdSearch", "&Suchen", "Suchen starten" },
        { "cmdSearchExit", "Suchen aufheben", "Suchmodus ausschalten und alle Daten wieder anzeigen" },
        { "cmdFindDuplicates", "&Doppelte finden", "Doppelte Dateien suchen: gleiche Bytes oder gleiche Musik" },
        { "cmdClipboard", "Kopieren", "Kopieren des aktuellen Datensatzes in die Zwischenablage" },
        { "cmdCancel", "&Beenden", "Verlasse aktuelles Fenster" },
    };
    for (const auto& row : expected) {
        const QString button = QString::fromLatin1(row.button);
        // The hint does not depend on the edit mode for these buttons.
        for (int mode : { 0, 1, 2 })
            EXPECT_EQ(hintFor(button, mode), QString::fromUtf8(row.hint)) << row.button << " mode " << mode;
        // Without this flag a button absent from the table would pass unnoticed, as the caption
        // check would never run. The loop goes on after a match, so a second row for the same
        // button is checked too.
        bool found = false;
        for (const HintDef& def : hintTable()) {
            if (def.button == button) {
                found = true;
                EXPECT_EQ(def.caption, QString::fromUtf8(row.caption));
            }
        }
        EXPECT_TRUE(found) << row.button;
    }
    // An unknown button yields an empty hint.
    EXPECT_TRUE(hintFor(QStringLiteral("cmdUnknown"), 0).isEmpty());
}

// In mode 2 the hint speaks of discarding a new record, in mode 1 of discarding the changes to the
// current one.
TEST(CommandTable, DiscardHintFollowsTheEditMode)
{
    const QString ignore = QStringLiteral("cmdIgnore");
    EXPECT_EQ(hintFor(ignore, 2), QStringLiteral("Verwerfe 'Neuen Datensatz hinzufügen'"));
    EXPECT_EQ(hintFor(ignore, 1), QStringLiteral("Verwerfe 'Editiere aktuellen Datensatz'"));
    // With mode 0, and with a value such as 3 beyond the modes used above, the hint must be empty
    // and not fall back to one of the two texts.
    EXPECT_TRUE(hintFor(ignore, 0).isEmpty());
    EXPECT_TRUE(hintFor(ignore, 3).isEmpty());
}

} // namespace
} // namespace sdx::shell
