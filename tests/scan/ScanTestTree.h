#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace sdx::test {

// A small Standard MIDI File: format 0, one track, tempo 120, one note of a whole
// bar (16 sixteenths), so that it is analysed without a log entry.
inline QByteArray smallMidiFile()
{
    static const char bytes[] = "MThd\0\0\0\6\0\0\0\1\0\x60"
                                "MTrk\0\0\0\x14"
                                "\0\xff\x51\x03\x07\xa1\x20"
                                "\0\x90\x3c\x40"
                                "\x83\x00\x80\x3c\x40"
                                "\0\xff\x2f\0";
    return QByteArray(bytes, sizeof bytes - 1);
}

// A folder tree in a temporary folder; paths are relative to root().
class ScanTestTree
{
public:
    QString root() const { return QDir::cleanPath(m_dir.path()); }
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    void folder(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    void file(const QString& relative, const QByteArray& bytes = smallMidiFile()) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile out(path(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // A symbolic link at relative pointing to target (as written).
    void link(const QString& relative, const QString& target) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()), 0);
    }
    // The example tree: r.mid, A/a.mid, A/A1/x.mid, B/b.mid.
    void exampleTree() const
    {
        file(QStringLiteral("r.mid"));
        file(QStringLiteral("A/a.mid"));
        file(QStringLiteral("A/A1/x.mid"));
        file(QStringLiteral("B/b.mid"));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace sdx::test
