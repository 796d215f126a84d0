#pragma once

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/FoundSetRun.h"
#include "midi/SmfBuilder.h"
#include "platform/Globals.h"
#include "platform/NativePath.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace sdx::test {

// A socket where the log should be: opening it for writing fails with "No such device
// or address", a failure of the device group.
inline void makeSocketAt(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = platform::encodePath(path);
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof(address.sun_path));
    std::copy(native.begin(), native.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// The steps a run window would show, as text: "start 3", "progress 1", "finish".
class RecordingObserver : public maintenance::RunObserver
{
public:
    QStringList steps;
    // Called at every yield with the number of yields of the run so far, one after each record
    // handled (to click Cancel, take a disk away, ...). The progress may lag behind:
    // a record is shown done once it was committed.
    std::function<void(int yields)> onYield;
    // Called as each record is shown done.
    std::function<void(int done)> onProgress;

    void runStarts(int recordCount) override
    {
        m_yields = 0;
        steps << QStringLiteral("start %1").arg(recordCount);
    }
    void runProgress(int done) override
    {
        if (onProgress)
            onProgress(done);
        steps << QStringLiteral("progress %1").arg(done);
    }
    void runYields() override
    {
        ++m_yields;
        if (onYield)
            onYield(m_yields);
    }
    void runFinishes() override { steps << QStringLiteral("finish"); }

private:
    int m_yields = 0;
};

// A catalogue in a temporary folder that is also the program folder (the log lands
// there), MIDI files beside it, and the found set as find mode leaves it: the whole
// set counted, the first record current.
class FoundSetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        m_db = m_catalogue.open();
    }
    void TearDown() override { resetGlobals(); }

    // A format 0 file at tempo 120 whose sequence is `sixteenths` long.
    static Bytes midiFile(std::int32_t sixteenths, const std::string& copyright = "\xA9 1997 Nobody")
    {
        TrackBuilder track;
        track.copyright(0, copyright).timeSignature(0, 3, 2).tempo(0, 500000);
        track.noteOn(0, 60).raw(static_cast<std::uint32_t>(sixteenths) * 120, { 60, 0 }).end();
        return smf(0, 480, { track });
    }

    QString write(const QString& name, const Bytes& bytes) const
    {
        const QString path = m_catalogue.folder() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    QString pathOf(const QString& name) const { return m_catalogue.folder() + QLatin1Char('/') + name; }

    // A record whose every value differs from what its file gives, so that a rewritten
    // field shows.
    void addStaleRecord(const QString& path) const
    {
        m_catalogue.addRecord({
            { QStringLiteral("LongName"), path },
            { QStringLiteral("DiskVolume"), QStringLiteral("OLDVOL") },
            { QStringLiteral("Title"), QStringLiteral("My title") },
            { QStringLiteral("Author"), QStringLiteral("My artist") },
            { QStringLiteral("Comments"), QStringLiteral("My comment") },
            { QStringLiteral("StyleID"), 7 },
            { QStringLiteral("PfadFileName"), QStringLiteral("kept") },
            { QStringLiteral("FileSize"), 1 },
            { QStringLiteral("LastDate"), QDateTime(QDate(1997, 7, 12), QTime(14, 3, 22)) },
            { QStringLiteral("MidiFormat"), 2 },
            { QStringLiteral("NumberOfTracks"), 99 },
            { QStringLiteral("KeySign"), QStringLiteral("old key") },
            { QStringLiteral("Tempo"), 1 },
            { QStringLiteral("TimeSign"), QStringLiteral("old time") },
            { QStringLiteral("Length"), 1 },
            { QStringLiteral("CopyrightNotice"), QStringLiteral("old copyright") },
            { QStringLiteral("LengthTime"), QTime(0, 59, 0) },
            { QStringLiteral("Lyrics"), true },
        });
    }

    std::unique_ptr<catalogue::Recordset> openFoundSet() const
    {
        auto set = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
        set->moveLast();
        set->moveFirst();
        return set;
    }

    // Every field of the stored record with this path, as a fresh record set reads it.
    QVariantMap stored(const QString& path, const QString& volume = QString()) const
    {
        auto set = catalogue::Recordset::open(m_catalogue.open(), QStringLiteral("tabData"));
        for (; !set->eof(); set->moveNext()) {
            if (set->value(QStringLiteral("LongName")).toString() != path
                || (!volume.isEmpty() && set->value(QStringLiteral("DiskVolume")).toString() != volume))
                continue;
            QVariantMap row;
            for (const QString& field : set->fieldNames())
                row.insert(field, set->value(field));
            return row;
        }
        ADD_FAILURE() << "no record " << path.toStdString();
        return {};
    }

    // Another program deletes the record with this path (a connection of its own).
    void deleteElsewhere(const QString& path) const
    {
        const std::shared_ptr<catalogue::Database> other = m_catalogue.open();
        QSqlQuery query(other->connection());
        ASSERT_TRUE(query.prepare(QStringLiteral("DELETE FROM \"tabData\" WHERE \"LongName\" = ?")));
        query.addBindValue(path);
        ASSERT_TRUE(query.exec());
        ASSERT_EQ(query.numRowsAffected(), 1);
    }

    // The log's lines without their dates: `"PREFIX path"`, and "" for a separator.
    QStringList logLines() const
    {
        QFile f(maintenance::logFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QString& line : lines) {
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            const qsizetype pathStart = line.indexOf(QStringLiteral(", /"));
            if (colon >= 0 && pathStart > colon)
                line = line.left(colon + 2) + line.mid(pathStart + 2);
        }
        return lines;
    }
    static QString entry(const QString& prefix, const QString& path)
    {
        return QLatin1Char('"') + prefix + path + QLatin1Char('"');
    }

    TempCatalogue m_catalogue;
    ScriptedToolkit m_toolkit;
    std::shared_ptr<catalogue::Database> m_db;
    RecordingObserver m_observer;
};

} // namespace sdx::test
