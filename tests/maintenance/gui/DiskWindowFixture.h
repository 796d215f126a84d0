#pragma once

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/FileToRecord.h"
#include "midi/SmfBuilder.h"
#include "platform/Globals.h"
#include "records/ui/RecordPage.h"
#include "support/FakeVolumeLabels.h"
#include "support/GuiMainWindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <functional>

namespace sdx::test {

// The real main window over a catalogue whose files lie on a labelled disk
// ("MIDIDISK", a folder beside the catalogue), for the commands that read the files of
// the records (Find duplicates, Find similar).
class DiskWindowFixture : public GuiMainWindowFixture
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        labels.addVolume(catalogue.folder() + QStringLiteral("/disk"), QStringLiteral("MIDIDISK"));
        gsDiskVolume = QStringLiteral("MIDIDISK");
    }
    // Writes the file on the disk and catalogues it as adding a file does.
    QString add(const QString& name, const Bytes& bytes)
    {
        const QString path = catalogue.folder() + QStringLiteral("/disk/") + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        f.close();
        auto rs = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        EXPECT_EQ(maintenance::OpenFileForMidiInfo(path, *rs), maintenance::AddOutcome::Added);
        return path;
    }
    // The found set as the record page holds it: "name=DuplicateTitle" in order.
    QStringList shown()
    {
        QStringList out;
        catalogue::Recordset* rs = window().recordPage().recordset();
        if (!rs || rs->recordCount() == 0)
            return out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out << QFileInfo(rs->value(QStringLiteral("LongName")).toString()).fileName() + QLatin1Char('=')
                    + rs->value(QStringLiteral("DuplicateTitle")).toString();
        rs->moveFirst();
        return out;
    }
    int count(const QString& sql)
    {
        const std::shared_ptr<catalogue::Database> db = catalogue.open();
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
        return query.value(0).toInt();
    }
    // Calls step at the given yield of the reading, with the progress window of that
    // object name (null when it is not shown).
    void atYieldOf(const QString& progressName, int yield, std::function<void(QWidget* progress)> step)
    {
        toolkit.onDoEvents = [progressName, yield, step, yields = 0]() mutable {
            if (++yields != yield)
                return;
            QWidget* progress = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == progressName)
                    progress = w;
            step(progress);
        };
    }

    FakeVolumeLabels labels;
};

} // namespace sdx::test
