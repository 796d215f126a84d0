#pragma once

#include "platform/NativePath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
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

// The small file with another note, so that every file is a file of its own (its own
// fingerprints too).
inline QByteArray smallMidiFileWithNote(int note)
{
    QByteArray bytes = smallMidiFile();
    bytes[bytes.indexOf(QByteArray("\x90\x3c", 2)) + 1] = static_cast<char>(note);
    bytes[bytes.lastIndexOf(QByteArray("\x80\x3c", 2)) + 1] = static_cast<char>(note);
    return bytes;
}

// A folder tree in a temporary folder; paths are relative to root().
class ScanTestTree
{
public:
    ScanTestTree() = default;
    ScanTestTree(const ScanTestTree&) = delete;
    ScanTestTree& operator=(const ScanTestTree&) = delete;
    // Removed by its bytes: QTemporaryDir cannot remove names that are not UTF-8.
    ~ScanTestTree()
    {
        ::nftw(
            platform::encodePath(root()).constData(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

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

    // Names given as the file system's own bytes, which need not be UTF-8 (e.g. the
    // Latin-1 "M\xe4rsche"). nativePath is the path as the program stores it.
    QString nativePath(const QByteArray& relative) const
    {
        return platform::decodePath(platform::encodePath(root()) + '/' + relative);
    }
    void nativeFolder(const QByteArray& relative) const
    {
        QByteArray path = platform::encodePath(root());
        for (const QByteArray& part : relative.split('/')) {
            path += '/' + part;
            ASSERT_TRUE(::mkdir(path.constData(), 0755) == 0 || errno == EEXIST) << path.constData();
        }
    }
    void nativeFile(const QByteArray& relative, const QByteArray& bytes = smallMidiFile()) const
    {
        const qsizetype slash = relative.lastIndexOf('/');
        if (slash > 0)
            nativeFolder(relative.left(slash));
        const QByteArray path = platform::encodePath(root()) + '/' + relative;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
        ::close(fd);
    }
    // A tree named in Latin-1, as old collections copied from other systems are:
    // "M\xe4rsche/L\xf6we.mid", "M\xe4rsche/Tr\xe4ume/a.mid" and "\xc4rger.mid", with
    // a lyrics file "M\xe4rsche/L\xf6we.txt" beside the first.
    static QList<QByteArray> latin1TreeFiles()
    {
        return { "M\xe4rsche/L\xf6we.mid", "M\xe4rsche/Tr\xe4ume/a.mid", "\xc4rger.mid" };
    }
    void latin1Tree() const
    {
        for (const QByteArray& name : latin1TreeFiles())
            nativeFile(name);
        nativeFile("M\xe4rsche/L\xf6we.txt", "words");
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
