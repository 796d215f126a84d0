#include "shell/CommandTable.h"

namespace sdx::shell {
namespace {

MenuItemSpec item(int index, const char* caption, const char* shortcut = "", bool enabled = true)
{
    MenuItemSpec spec;
    spec.index = index;
    spec.caption = QString::fromUtf8(caption);
    spec.shortcut = QString::fromLatin1(shortcut);
    spec.enabled = enabled;
    return spec;
}

MenuItemSpec separator(int index)
{
    MenuItemSpec spec = item(index, "-");
    spec.enabled = false;
    return spec;
}

MenuItemSpec hidden(MenuItemSpec spec)
{
    spec.visible = false;
    spec.enabled = false;
    return spec;
}

// An item that runs the click action of a hidden record button.
MenuItemSpec clicks(MenuItemSpec spec, const char* button)
{
    spec.button = QString::fromLatin1(button);
    spec.runsButton = true;
    return spec;
}

// An item whose command has a hidden button only for its hint.
MenuItemSpec hintedBy(MenuItemSpec spec, const char* button)
{
    spec.button = QString::fromLatin1(button);
    return spec;
}

QList<MenuSpec> buildMenus()
{
    QList<MenuSpec> menus;
    menus.append({ 100, QStringLiteral("mnuFile"), QStringLiteral("&File"), QStringLiteral("mnuFileAction"),
        {
            item(101, "&Copy file (no database action)"),
            item(102, "&Move file and database entry"),
            item(103, "&Rename file and database entry"),
            item(104, "&Delete file and database entry"),
            separator(108),
            item(109, "E&xit"),
        } });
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

const QList<MenuSpec>& menuTable()
{
    static const QList<MenuSpec> menus = buildMenus();
    return menus;
}

const MenuItemSpec* findMenuItem(int index)
{
    for (const MenuSpec& menu : menuTable()) {
        for (const MenuItemSpec& spec : menu.items) {
            if (spec.index == index)
                return &spec;
        }
    }
    return nullptr;
}

int topMenuOf(int index)
{
    const int hundreds = index / 100;
    return hundreds == 5 ? 0 : hundreds * 100;
}

QString menuItemObjectName(int index)
{
    for (const MenuSpec& menu : menuTable()) {
        if (topMenuOf(index) == menu.index)
            return menu.itemGroup + QLatin1Char('_') + QString::number(index);
    }
    return {};
}

const QList<ToolButtonSpec>& toolbarTable()
{
    static const QList<ToolButtonSpec> buttons {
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

const ToolButtonSpec* findToolButton(const QString& key)
{
    for (const ToolButtonSpec& spec : toolbarTable()) {
        if (spec.key == key)
            return &spec;
    }
    return nullptr;
}

const QList<HintSpec>& hintTable()
{
    static const QList<HintSpec> hints {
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
        { QStringLiteral("cmdClipboard"), QStringLiteral("Kopieren"),
            QStringLiteral("Kopieren des aktuellen Datensatzes in die Zwischenablage") },
        { QStringLiteral("cmdCancel"), QStringLiteral("&Beenden"), QStringLiteral("Verlasse aktuelles Fenster") },
    };
    return hints;
}

QString hintFor(const QString& button, int editMode)
{
    if (button == QStringLiteral("cmdIgnore")) {
        if (editMode == 2)
            return QStringLiteral("Verwerfe 'Neuen Datensatz hinzufügen'");
        if (editMode == 1)
            return QStringLiteral("Verwerfe 'Editiere aktuellen Datensatz'");
        return {};
    }
    for (const HintSpec& spec : hintTable()) {
        if (spec.button == button)
            return spec.hint;
    }
    return {};
}

} // namespace sdx::shell
