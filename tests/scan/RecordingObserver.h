#pragma once

#include "maintenance/FileToRecord.h"
#include "scan/FolderListing.h"
#include "scan/WalkObserver.h"

#include <QStringList>

#include <functional>

namespace sdx::test {

// Writes down every step of a walk as one line, paths relative to the search
// folder ("." for the folder itself): "enter A", "Files", "list A", "start 2",
// "found A/a.mid 1 3", "yield", and "add A/a.mid" for the files handed on.
class RecordingObserver : public scan::WalkObserver
{
public:
    explicit RecordingObserver(QString root)
        : m_root(std::move(root))
    {
    }

    QStringList events;
    // Runs after each event was written down (to press Cancel "during" it).
    std::function<void(const QString& event)> onEvent;
    // What the fake catalogue answers; Added by default.
    std::function<maintenance::AddOutcome(const QString& path)> answer;

    QStringList added() const
    {
        QStringList paths;
        for (const QString& event : events) {
            if (event.startsWith(QLatin1String("add ")))
                paths << event.mid(4);
        }
        return paths;
    }

    // The AddFile function of a ScanRun that records into this observer.
    std::function<maintenance::AddOutcome(const QString&)> addFile()
    {
        return [this](const QString& path) {
            record(QStringLiteral("add ") + relative(path));
            return answer ? answer(path) : maintenance::AddOutcome::Added;
        };
    }

    QString relative(const QString& path) const
    {
        if (path == m_root)
            return QStringLiteral(".");
        return path.startsWith(m_root + QLatin1Char('/')) ? path.mid(m_root.size() + 1) : path;
    }

    void walkEntersFolder(const QString& folder) override { record(QStringLiteral("enter ") + relative(folder)); }
    void walkShowsFilesLabel() override { record(QStringLiteral("Files")); }
    void walkListsFolder(const scan::FolderListing& listing) override
    {
        record(QStringLiteral("list ") + relative(listing.folder()));
    }
    void walkStartsFiles(int fileCount) override { record(QStringLiteral("start %1").arg(fileCount)); }
    void walkFoundFile(const QString& path, int numberInFolder, int foundSoFar) override
    {
        record(QStringLiteral("found %1 %2 %3").arg(relative(path)).arg(numberInFolder).arg(foundSoFar));
    }
    void walkYields() override { record(QStringLiteral("yield")); }
    void walkLeavesOutFolder(const QString& folder) override
    {
        record(QStringLiteral("leave out ") + relative(folder));
    }

private:
    void record(const QString& event)
    {
        events << event;
        if (onEvent)
            onEvent(event);
    }

    QString m_root;
};

} // namespace sdx::test
