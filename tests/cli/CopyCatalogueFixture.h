/*
 * Builds a catalogue whose rows are easy to damage in a copy, and reads tables back as text so
 * that two catalogues can be compared with a plain equality check. fillCatalogue creates the file
 * and sends each statement through runSql inside one transaction; dumpTable later opens a
 * catalogue by its path and turns each row into one string. The record keys are chosen by the
 * database, so rows that refer to a record look its key up by name or title.
 */
#pragma once

#include "catalogue/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace sdx::cli::test {

// Binds the values by position, the first one to the first question mark, so their order must be
// that of the placeholders in sql.
inline void runSql(catalogue::Database& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db.connection());
    catalogue::Database::prepare(query, sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values[i]);
    catalogue::Database::exec(query);
}

// A catalogue with something of every kind a copy must keep: gaps in the keys left by
// deletions, empty and null fields, a name that is not UTF-8, a memo, dates, a blob
// with zero bytes, fingerprints with and without a music hash. extraRecords more
// plain records make it as long as a test needs.
inline void fillCatalogue(const QString& path, int extraRecords = 0)
{
    catalogue::Database::createIfMissing(path);
    const std::shared_ptr<catalogue::Database> db = catalogue::Database::open(path);
    runSql(*db, QStringLiteral("BEGIN"));
    // Pop is the second style and is deleted below, so with keys counted from 1 Jazz keeps 1 and
    // Polka keeps 3. The records refer to these numbers, and a copy that renumbered the styles
    // would break the link.
    for (const char* style : { "Jazz", "Pop", "Polka" })
        runSql(*db, QStringLiteral("INSERT INTO \"tabStyle\" (\"STYLE\") VALUES (?)"), { QString::fromUtf8(style) });
    runSql(*db, QStringLiteral("DELETE FROM \"tabStyle\" WHERE \"STYLE\" = 'Pop'"));
    for (const char* kind : { "Piano", "Big band" })
        runSql(*db, QStringLiteral("INSERT INTO \"tabClass\" (\"CLASS\") VALUES (?)"), { QString::fromUtf8(kind) });
    const QString insert = QStringLiteral("INSERT INTO \"tabData\" (\"Title\", \"Lyrics\", \"Author\", \"StyleID\", "
                                          "\"ClassID\", \"Style\", \"Comments\", "
                                          "LongName, FileSize, LastDate, Tempo, DiskVolume) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The author is an empty string here and null in the next record, which a copy must not mix
    // up. The comment is 26 characters repeated 50 times, 1300 in all, with line breaks, tabs and
    // quotes inside.
    runSql(*db, insert,
        { QStringLiteral("Stra\u00dfe \u266b"), true, QString(""), 1, 2, QStringLiteral("Jazz"),
            QStringLiteral("line one\nline two\t\"quoted\"").repeated(50), QStringLiteral("/midi/a.mid"), 1234, 45123.5,
            120, QStringLiteral("MIDI 1") });
    runSql(*db, insert,
        { QVariant(), false, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
            QStringLiteral("/midi/gone.mid"), 1, 1.0, 60, QStringLiteral("MIDI 1") });
    runSql(*db, insert,
        { QStringLiteral("M\uf7e4rsche"), false, QStringLiteral("Band"), 3, 1, QStringLiteral("Polka"), QVariant(),
            QStringLiteral("/midi/M\uf7e4rsche.mid"), 99, 40000.25, 96, QStringLiteral("MIDI 1") });
    runSql(*db, insert,
        { QStringLiteral("On a share"), false, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
            QStringLiteral("Jazz/x.mid"), 5, 2.0, 100, QStringLiteral("nas:/export/midi") });
    // Deleted only after later records have been added, so the gap lies between keys in use and
    // not at the end.
    runSql(*db, QStringLiteral("DELETE FROM \"tabData\" WHERE \"LongName\" = '/midi/gone.mid'"));
    for (int i = 0; i < extraRecords; ++i)
        runSql(*db,
            QStringLiteral(
                "INSERT INTO \"tabData\" (\"Title\", \"LongName\", \"DiskVolume\", \"FileSize\") VALUES (?, ?, ?, ?)"),
            { QStringLiteral("Song %1").arg(i), QStringLiteral("/midi/extra/%1.mid").arg(i), QStringLiteral("MIDI 2"),
                i });
    // INSERT with SELECT takes the key, size and date from the record itself. If the title matched
    // no record, no row would be added and no error raised, so the titles and paths here must stay
    // in step with the inserts above.
    runSql(*db,
        QStringLiteral("INSERT INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicHash\", \"MusicNotes\", "
                       "\"FileSize\", \"LastDate\") "
                       "SELECT \"RecordKey\", 'c0ffee', NULL, 0, \"FileSize\", \"LastDate\" FROM \"tabData\" WHERE "
                       "\"Title\" = 'On a share'"));
    // The music hash is one beyond 2 to the power of 53, with a minus sign. A double cannot hold
    // it and would round it to -9007199254740992, so a copy that passes integers through floating
    // point is noticed.
    runSql(*db,
        QStringLiteral("INSERT INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicHash\", \"MusicNotes\", "
                       "\"FileSize\", \"LastDate\") "
                       "SELECT \"RecordKey\", '0123456789abcdef0123456789abcdef', -9007199254740993, 12, \"FileSize\", "
                       "\"LastDate\" FROM \"tabData\" WHERE \"LongName\" = '/midi/a.mid'"));
    // The length 6 is given because the text has a zero byte after "sig"; without it the array
    // would end after three bytes.
    runSql(*db,
        QStringLiteral("INSERT INTO \"tabSimilarity\" (\"RecordKey\", Signature, \"FileSize\", \"LastDate\") SELECT "
                       "\"RecordKey\", ?, "
                       "\"FileSize\", \"LastDate\" FROM \"tabData\" WHERE \"LongName\" = '/midi/a.mid'"),
        { QByteArray("sig\0\x01\xff", 6) });
    runSql(*db, QStringLiteral("COMMIT"));
}

// Every row of a table, each value with its kind, in key order (an independent look
// at what a copy holds).
inline QStringList dumpTable(const QString& path, const QString& table)
{
    const std::shared_ptr<catalogue::Database> db = catalogue::Database::open(path);
    QSqlQuery query(db->connection());
    // Sorts by the first column, whatever its name. A failed query marks the test as failed and
    // yields an empty list.
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table))) << table.toStdString();
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            // The type name goes in front, so a number and a text with the same digits differ, and
            // an empty string gives "QString:" where a null gives "NULL". Blobs are written in
            // hex, because turning raw bytes into text could lose some of them.
            values << (value.isNull() ? QStringLiteral("NULL")
                                      : QString::fromLatin1(value.typeName()) + QLatin1Char(':')
                        + (value.typeId() == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray().toHex())
                                                                   : value.toString()));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The five tables that fillCatalogue puts rows into.
inline const QStringList kTablesOfAFile { QStringLiteral("tabStyle"), QStringLiteral("tabClass"),
    QStringLiteral("tabData"), QStringLiteral("tabFingerprint"), QStringLiteral("tabSimilarity") };

} // namespace sdx::cli::test
