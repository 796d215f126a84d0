#pragma once

#include "TestVolumes.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/Globals.h"
#include "scan/FakeMainHost.h"
#include "support/FakeVolumeLabels.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace sdx::test {

// The scripted toolkit, also keeping the title and preset text of each input box, and
// able to fail the folder dialog.
class FileOpsToolkit : public ScriptedToolkit
{
public:
    struct Input
    {
        QString prompt;
        QString title;
        QString preset;
    };
    QList<Input> inputs;
    std::optional<AppError> folderDialogFailure;

    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& preset) override
    {
        inputs.append({ prompt, title, preset });
        return ScriptedToolkit::inputBox(prompt, title, preset);
    }
    std::optional<QString> browseForFolder(const QString& title, const QString& start) override
    {
        if (folderDialogFailure)
            throw *folderDialogFailure;
        return ScriptedToolkit::browseForFolder(title, start);
    }
};

// Files in a temporary folder catalogued in a temporary catalogue, the main window
// as the file commands see it, and the scripted toolkit.
class FileCommandsBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        ASSERT_TRUE(QDir().mkpath(path("music")));
        ASSERT_TRUE(QDir().mkpath(path("backup")));
    }

    QString root() const { return QDir(dir.path()).canonicalPath(); }
    QString path(const QString& relative) const { return root() + "/" + relative; }
    // A file with its own bytes, catalogued on the given volume.
    QString cataloguedFile(const QString& relative, const QString& volume, const QByteArray& bytes = "MThd song")
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        writeBytes(file, bytes);
        catalogue.addRecord({ { "LongName", file }, { "DiskVolume", volume }, { "Title", "A title" } });
        return file;
    }
    // The main window over the catalogue, its first record current.
    FakeMainHost& host()
    {
        if (!m_host)
            m_host = std::make_unique<FakeMainHost>(catalogue.path());
        return *m_host;
    }
    catalogue::Recordset& dattabData() { return *host().dattabData().recordset(); }
    QString current(const QString& field) { return dattabData().value(field).toString(); }

    QTemporaryDir dir;
    FileOpsToolkit toolkit;
    TempCatalogue catalogue;

private:
    std::unique_ptr<FakeMainHost> m_host;
};

// With volume labels set up by the test: the temporary folder is the labelled
// volume "MIDIDISK".
class FileCommandsTest : public FileCommandsBase
{
protected:
    void SetUp() override
    {
        FileCommandsBase::SetUp();
        labels.addVolume(root(), "MIDIDISK");
    }

    FakeVolumeLabels labels;
};

} // namespace sdx::test
