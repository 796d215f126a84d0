#pragma once

#include "platform/AppError.h"
#include "platform/VolumeLabel.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace sdx::test {

// Volume labels for tests: mount points with their labels, set up by the test.
// Installs itself as the process label source. A path under no added mount point
// belongs to "/" without a label; failWith() makes every look-up throw.
class FakeVolumeLabels : public VolumeLabelSource
{
public:
    FakeVolumeLabels() { setVolumeLabels(this); }
    ~FakeVolumeLabels() override { setVolumeLabels(nullptr); }
    FakeVolumeLabels(const FakeVolumeLabels&) = delete;
    FakeVolumeLabels& operator=(const FakeVolumeLabels&) = delete;

    // A file system mounted at mountPoint with the label (empty: unlabelled).
    void addVolume(const QString& mountPoint, const QString& label) { m_volumes.append({ mountPoint, label }); }
    void failWith(const AppError& error) { m_failure = error; }

    QString mountPoint(const QString& path) override
    {
        m_queries << path;
        if (m_failure)
            throw *m_failure;
        return volumeOf(path).mountPoint;
    }
    QString label(const QString& path) override
    {
        m_queries << path;
        if (m_failure)
            throw *m_failure;
        return volumeOf(path).label;
    }

    // Every path asked about, in order.
    const QStringList& queries() const { return m_queries; }

private:
    struct Volume
    {
        QString mountPoint;
        QString label;
    };

    Volume volumeOf(const QString& path) const
    {
        Volume best { QStringLiteral("/"), QString() };
        for (const Volume& volume : m_volumes) {
            const bool inside = volume.mountPoint == QLatin1String("/") || path == volume.mountPoint
                || path.startsWith(volume.mountPoint + QLatin1Char('/'));
            if (inside && volume.mountPoint.size() >= best.mountPoint.size())
                best = volume;
        }
        return best;
    }

    QList<Volume> m_volumes;
    std::optional<AppError> m_failure;
    QStringList m_queries;
};

} // namespace sdx::test
