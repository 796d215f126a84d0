/*
 * Keeps the fixed descriptions of the menus, the toolbar and the button hints, and looks entries
 * up in them. Small builder functions wrap one another to describe a menu item, and buildMenus
 * puts the items together. Each table is built on first use and stays unchanged until the program
 * ends, so the references and pointers handed out remain valid. Command numbers tie items to
 * menus: the hundreds give the menu, with the help commands as the exception.
 */
#include "shell/CommandTable.h"

namespace sdx::shell {
namespace {

// Captions are read as UTF-8 because of characters such as the "…" in "&Open catalogue…";
// shortcuts are plain key names. Fields not set here keep the defaults of MenuItemDef.
MenuItemDef item(int index, const char* caption, const char* shortcut = "", bool enabled = true)
{
    MenuItemDef def;
    def.index = index;
    def.caption = QString::fromUtf8(caption);
    def.shortcut = QString::fromLatin1(shortcut);
    def.enabled = enabled;
    return def;
}

// A separator has a command number of its own, so findMenuItem finds it like any other item. It is
// disabled because there is nothing to run.
MenuItemDef separator(int index)
{
    MenuItemDef def = item(index, "-");
    def.enabled = false;
    return def;
}

// Works on a copy and returns it, so it can be wrapped around item(). The entry stays in the
// table: findMenuItem(213) still returns it, neither visible nor enabled.
MenuItemDef hidden(MenuItemDef def)
{
    def.visible = false;
    def.enabled = false;
    return def;
}

// An item that runs the click action of a hidden record button.
MenuItemDef clicks(MenuItemDef def, const char* button)
{
    // Filling in the name alone would give the same entry as hintedBy; runsButton is what makes
    // the button's click the action of the item.
    def.button = QString::fromLatin1(button);
    def.runsButton = true;
    return def;
}

// An item whose command has a hidden button only for its hint.
MenuItemDef hintedBy(MenuItemDef def, const char* button)
{
    // runsButton keeps its default, so the name leads to the hint without handing the command to
    // the button.
    def.button = QString::fromLatin1(button);
    return def;
}

QList<MenuDef> buildMenus()
{
    QList<MenuDef> menus;
    // The order in the list counts, not the number: 105 stands ahead of 101. A search must not
    // rely on sorted numbers.
    menus.append({ 100, QStringLiteral("mnuFile"), QStringLiteral("&File"), QStringLiteral("mnuFileAction"),
        {
            item(105, "&Open catalogue…"),
            separator(106),
            item(101, "&Copy file (no database action)"),
            item(102, "&Move file and database entry"),
            item(103, "&Rename file and database entry"),
            item(104, "&Delete file and database entry"),
            separator(108),
            item(109, "E&xit"),
        } });
    // The items given false start out disabled: 205, 206, 212, 214 and 215. Button names have to
    // match those in hintTable letter for letter, or hintFor returns an empty hint.
    menus.append({ 200, QStringLiteral("mnuEdit"), QStringLiteral("&Edit"), QStringLiteral("mnuEditAction"),
        {
            hintedBy(item(201, "Ne&w Record", "Ctrl+N"), "cmdAdd"),
            item(202, "&Scan for Midi-Files", "Ctrl+O"),
            separator(203),
            clicks(item(204, "&Edit Record", "F2"), "cmdEdit"),
            clicks(item(205, "&Undo Edit", "Ctrl+Z", false), "cmdIgnore"),
            clicks(item(206, "U&pdate Record", "Ctrl+S", false), "cmdUpdate"),
            clicks(item(207, "&Copy Record to Clipboard", "Ctrl+C"), "cmdClipboard"),
            separator(208),
            clicks(item(209, "&Delete Record", "Shift+Del"), "cmdDelete"),
            separator(210),
            clicks(item(211, "&Acivate FindMode", "F3"), "cmdSearchEnter"),
            clicks(item(212, "&Run find", "Ctrl+F", false), "cmdSearch"),
            hidden(item(213, "Copy all/selected records to clipboard")),
            item(214, "Delete all/selected records", "", false),
            clicks(item(215, "Deac&tivate FindMode", "Ctrl+F3", false), "cmdSearchExit"),
            hintedBy(item(216, "F&ind duplicates"), "cmdFindDuplicates"),
            item(217, "Find si&milar"),
            item(218, "Music &view", "Ctrl+M"),
        } });
    menus.append({ 400, QStringLiteral("mnuOptions"), QStringLiteral("&Options"), QStringLiteral("mnuOptionsAction"),
        {
            item(401, "&Configuration"),
            item(402, "&View logfile"),
            separator(404),
            item(405, "&Repair and compact Sonduvex32", "Ctrl+R"),
            separator(408),
            item(409, "Update &Midi-Info", "Ctrl+U"),
            item(410, "Compare Files / Sonduvex32"),
        } });
    // The help menu has the index 0 although its items are numbered from 501. topMenuOf makes the
    // same exception, so the two have to change together.
    menus.append({ 0, QStringLiteral("mnuHelp"), QStringLiteral("&Help"), QStringLiteral("mnuHelpAction"),
        {
            item(501, "&Help Contents", "F1"),
            hidden(item(502, "&Search for help on...")),
            separator(504),
            item(505, "&About"),
        } });
    return menus;
}

} // namespace

const QList<MenuDef>& menuTable()
{
    // Built once, on the first call. Being const, the list is never rearranged, which keeps
    // pointers into it good.
    static const QList<MenuDef> menus = buildMenus();
    return menus;
}

// Returns a pointer into the static table, not to be deleted, or null for an unknown number.
// Separators and hidden items are found too, so a caller who needs a usable command has to look at
// enabled and visible.
const MenuItemDef* findMenuItem(int index)
{
    for (const MenuDef& menu : menuTable()) {
        for (const MenuItemDef& def : menu.items) {
            if (def.index == index)
                return &def;
        }
    }
    return nullptr;
}

int topMenuOf(int index)
{
    // Integer division drops the last two digits: 216 gives 2 and so menu 200, while 505 gives 5
    // and so the help menu, 0.
    const int hundreds = index / 100;
    return hundreds == 5 ? 0 : hundreds * 100;
}

// Builds the name from the item group of the menu and the number: 216 becomes "mnuEditAction_216".
// Only the menu has to exist, not the item, so 299 gets a name as well. 301 would belong to a menu
// 300, which the table does not have, and gives an empty string.
QString menuItemObjectName(int index)
{
    for (const MenuDef& menu : menuTable()) {
        if (topMenuOf(index) == menu.index)
            return menu.itemGroup + QLatin1Char('_') + QString::number(index);
    }
    return {};
}

const QList<ToolButtonDef>& toolbarTable()
{
    // Each entry has its key, its text, its kind and the name of a theme icon. "sort" and
    // "TogglePlayMode" are of the Check kind, the others of the Push kind.
    static const QList<ToolButtonDef> buttons {
        { QStringLiteral("open"), QStringLiteral("New record"), ToolKind::Push, QStringLiteral("document-new") },
        { QStringLiteral("scan"), QStringLiteral("Scan for midifiles"), ToolKind::Push, QStringLiteral("folder-open") },
        { QStringLiteral("find"), QStringLiteral("Find mode"), ToolKind::Push, QStringLiteral("edit-find") },
        { QStringLiteral("sort"), QStringLiteral("Toggle sort-mode asc/desc"), ToolKind::Check,
            QStringLiteral("view-sort-descending") },
        { QStringLiteral("sequenzer"), QStringLiteral("Load current file in sequencer"), ToolKind::Push,
            QStringLiteral("audio-x-generic") },
        { QStringLiteral("mixer"), QStringLiteral("Mixer"), ToolKind::Push, QStringLiteral("audio-volume-high") },
        { QStringLiteral("config"), QStringLiteral("Configure Sonduvex32"), ToolKind::Push,
            QStringLiteral("preferences-system") },
        { QStringLiteral("viewlyrics"), QStringLiteral("View lyrics"), ToolKind::Push,
            QStringLiteral("text-x-generic") },
        { QStringLiteral("TogglePlayMode"), QStringLiteral("Play-mode on/off"), ToolKind::Check,
            QStringLiteral("media-playback-start") },
        { QStringLiteral("exit"), QStringLiteral("Exit Sonduvex32"), ToolKind::Push,
            QStringLiteral("application-exit") },
    };
    return buttons;
}

// Keys are compared with regard to case, so "toggleplaymode" finds nothing and gives null.
const ToolButtonDef* findToolButton(const QString& key)
{
    for (const ToolButtonDef& def : toolbarTable()) {
        if (def.key == key)
            return &def;
    }
    return nullptr;
}

const QList<HintDef>& hintTable()
{
    // The hint of cmdIgnore is left empty here because it depends on the edit mode; hintFor
    // supplies it.
    static const QList<HintDef> hints {
        { QStringLiteral("cmdAdd"), QStringLiteral("&Neu"), QStringLiteral("Hinzufügen eines neuen Datensatzes") },
        { QStringLiteral("cmdEdit"), QStringLiteral("&Editieren"),
            QStringLiteral("Editieren eines bestehenden Datensatzes") },
        { QStringLiteral("cmdUpdate"), QStringLiteral("&Speichern"),
            QStringLiteral("Speichern des aktuellen Datensatzes") },
        { QStringLiteral("cmdIgnore"), QStringLiteral("&Verwerfen"), QString() },
        { QStringLiteral("cmdDelete"), QStringLiteral("&Löschen"),
            QStringLiteral("Löschen eines bestehenden Datensatzes") },
        { QStringLiteral("cmdRefresh"), QStringLiteral("&Neu einlesen"), QStringLiteral("Einlesen aller Datensätze") },
        { QStringLiteral("cmdSearchEnter"), QStringLiteral("Suchen &aktivieren"),
            QStringLiteral("Suchmodus einschalten!") },
        { QStringLiteral("cmdSearch"), QStringLiteral("&Suchen"), QStringLiteral("Suchen starten") },
        { QStringLiteral("cmdSearchExit"), QStringLiteral("Suchen aufheben"),
            QStringLiteral("Suchmodus ausschalten und alle Daten wieder anzeigen") },
        { QStringLiteral("cmdFindDuplicates"), QStringLiteral("&Doppelte finden"),
            QStringLiteral("Doppelte Dateien suchen: gleiche Bytes oder gleiche Musik") },
        { QStringLiteral("cmdClipboard"), QStringLiteral("Kopieren"),
            QStringLiteral("Kopieren des aktuellen Datensatzes in die Zwischenablage") },
        { QStringLiteral("cmdCancel"), QStringLiteral("&Beenden"), QStringLiteral("Verlasse aktuelles Fenster") },
    };
    return hints;
}

QString hintFor(const QString& button, int editMode)
{
    // Has to come before the table search, which would find the empty hint of cmdIgnore. Mode 2
    // gives the text for a new record, 1 the one for a record being edited, and other modes give
    // none.
    if (button == QStringLiteral("cmdIgnore")) {
        if (editMode == 2)
            return QStringLiteral("Verwerfe 'Neuen Datensatz hinzufügen'");
        if (editMode == 1)
            return QStringLiteral("Verwerfe 'Editiere aktuellen Datensatz'");
        return {};
    }
    for (const HintDef& def : hintTable()) {
        if (def.button == button)
            return def.hint;
    }
    // An unknown button gets an empty hint, not an error.
    return {};
}

} // namespace sdx::shell
