/*
 * Builds each table definition once, on first use, and derives the rest from it: lookup by name,
 * the key column and the CREATE statements. Callers receive pointers and references to
 * function-local statics that last until the program ends, so nobody frees them and a definition
 * can be recognised by its address. The saved queries share their base table's fields but get no
 * CREATE statement; baseTableOf() leads from them to the real table.
 */
#include "catalogue/Schema.h"

#include "catalogue/FileKeyRule.h"
#include "catalogue/TextWidth.h"

namespace sdx::catalogue {

// Scans in field order, ignoring case. The pointer leads into this table's own fields, so it holds
// only while the TableDef lives and its fields stay unchanged.
const FieldDef* TableDef::field(const QString& fieldName) const
{
    for (const FieldDef& f : fields) {
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

namespace {

FieldDef text(const char* name, int size)
{
    return { QString::fromLatin1(name), dbText, size, false };
}

FieldDef plain(const char* name, FieldType type)
{
    return { QString::fromLatin1(name), type, 0, false };
}

FieldDef autoNumber(const char* name)
{
    return { QString::fromLatin1(name), dbLong, 0, true };
}

// No field here is an autoNumber, so keyColumn() falls back to "RecordKey" for this table.
// LongName alone has its limit counted in path bytes.
TableDef makeTabData()
{
    return { QStringLiteral("tabData"),
        {
            text("Title", 255),
            plain("Lyrics", dbBoolean),
            text("Author", 255),
            plain("StyleID", dbLong),
            plain("ClassID", dbLong),
            text("Style", 255),
            text("Class", 255),
            plain("Comments", dbMemo),
            { QStringLiteral("LongName"), dbText, kPathLimitBytes, false, WidthUnit::PathBytes },
            plain("FileSize", dbLong),
            plain("LastDate", dbDate),
            plain("Tempo", dbInteger),
            plain("Length", dbLong),
            plain("NumberOfTracks", dbInteger),
            plain("MidiFormat", dbInteger),
            text("KeySign", 255),
            text("TimeSign", 255),
            plain("LengthTime", dbDate),
            text("CopyrightNotice", 255),
            text("DiskVolume", 255),
            text("PfadFileName", 255),
            plain("DuplicateTitle", dbLong),
        } };
}

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Field sizes don't reach the SQL. tabStyle becomes CREATE TABLE "tabStyle" ("ID" INTEGER PRIMARY
// KEY AUTOINCREMENT, "STYLE" TEXT).
QString createTable(const TableDef& table)
{
    QStringList columns;
    const QString key = keyColumn(table);
    // A key that is not among the fields gets its own leading column, as with tabData.
    // AUTOINCREMENT matters: without it SQLite may give a deleted last record's key to a new one,
    // and an old bookmark would then find the wrong record.
    if (!table.field(key))
        columns << quoted(key) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    for (const FieldDef& f : table.fields) {
        if (f.autoNumber) {
            columns << quoted(f.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            continue;
        }
        QString column = quoted(f.name) + QLatin1Char(' ') + sqlType(f.type);
        // A Yes/No field is never null: it is No until set.
        if (f.type == dbBoolean)
            column += QStringLiteral(" NOT NULL DEFAULT 0");
        columns << column;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name), columns.join(QStringLiteral(", ")));
}

} // namespace

const TableDef& tabData()
{
    static const TableDef def = makeTabData();
    return def;
}

const TableDef& tabStyle()
{
    static const TableDef def { QStringLiteral("tabStyle"), { autoNumber("ID"), text("STYLE", 50) } };
    return def;
}

const TableDef& tabClass()
{
    static const TableDef def { QStringLiteral("tabClass"), { autoNumber("ID"), text("CLASS", 50) } };
    return def;
}

namespace {

const TableDef& qryStyle()
{
    // Calling tabStyle() here makes sure its definition exists before the fields are copied.
    static const TableDef def { QStringLiteral("qryStyle"), tabStyle().fields };
    return def;
}

const TableDef& qryClass()
{
    static const TableDef def { QStringLiteral("qryClass"), tabClass().fields };
    return def;
}

} // namespace

const TableDef* sourceDef(const QString& sourceName)
{
    for (const TableDef* def : { &tabData(), &tabStyle(), &tabClass(), &qryStyle(), &qryClass() }) {
        if (def->name.compare(sourceName, Qt::CaseInsensitive) == 0)
            return def;
    }
    return nullptr;
}

const TableDef* baseTableOf(const QString& sourceName)
{
    const TableDef* def = sourceDef(sourceName);
    // Comparing addresses is enough because sourceDef() returns these same statics. A table comes
    // back as itself, and nullptr for an unknown name passes through.
    if (def == &qryStyle())
        return &tabStyle();
    if (def == &qryClass())
        return &tabClass();
    return def;
}

// The first autoNumber field is the key. createTable() relies on the fallback name not being a
// field, which tells it to add the column.
QString keyColumn(const TableDef& table)
{
    for (const FieldDef& f : table.fields) {
        if (f.autoNumber)
            return f.name;
    }
    return QStringLiteral("RecordKey");
}

QString sqlType(FieldType type)
{
    // Dates are REAL because they are stored as date numbers. Text and memo leave the switch for
    // the TEXT return below.
    switch (type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
        return QStringLiteral("INTEGER");
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate:
        return QStringLiteral("REAL");
    case dbText:
    case dbMemo:
        break;
    }
    return QStringLiteral("TEXT");
}

QStringList schemaStatements()
{
    // The tables come first because the index needs tabData to exist. SQLite treats nulls in a
    // unique index as distinct, so idxFile alone would let through duplicates with a null LongName
    // or DiskVolume.
    return QStringList {
        createTable(tabData()),
        createTable(tabStyle()),
        createTable(tabClass()),
        // One record per catalogued file: a path on a given volume. Paths compare exactly,
        // as the file system does.
        QStringLiteral("CREATE UNIQUE INDEX \"idxFile\" ON \"tabData\" (\"LongName\", \"DiskVolume\")"),
        // The same for records with a null key field.
        fileKeyNullIndexStatement(),
    };
}

} // namespace sdx::catalogue
