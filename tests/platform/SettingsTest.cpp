/*
 * Runs the INI-backed settings store on a file in a temporary folder. Values written through one
 * store are mostly read back through a second store, or a plain QSettings, opened on the same
 * path. The last test covers the process-wide store: setSettings() takes a raw pointer, and
 * settings() then hands out the store behind it.
 */
#include "platform/Settings.h"

#include "platform/AppError.h"

#include <QFile>

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace sdx;

// The order matters: the first test compares this list element by element with literal names, so a
// key added here needs its literal at the same position there. The loops below then cover it too.
const QStringList kAllKeys = { key::XPos, key::YPos, key::DatabaseName, key::Sequencer1, key::Sequencer2,
    key::Sequencer3, key::Sequencer4, key::ActiveSequencer, key::Mixer, key::Viewer };

class SettingsTest : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so none sees an INI file left by another.
    QTemporaryDir dir;
    QString ini() const { return dir.path() + QStringLiteral("/Sonduvex32.ini"); }
};

TEST_F(SettingsTest, KeyNamesAreTheStoredOnes)
{
    EXPECT_EQ(kAllKeys,
        (QStringList { "XPos", "YPos", "DatabaseName", "Sequencer1", "Sequencer2", "Sequencer3", "Sequencer4",
            "active Sequencer", "Mixer", "Viewer" }));
}

TEST_F(SettingsTest, NeverWrittenKeyReadsTheCallersDefault)
{
    auto store = makeQSettingsStore(ini());
    for (const QString& k : kAllKeys) {
        // With the key in the default, a store that handed back another key's default would fail:
        // XPos has to give "dflt-XPos".
        EXPECT_EQ(store->value(k, QStringLiteral("dflt-") + k), QStringLiteral("dflt-") + k) << k.toStdString();
        // QString comparison treats null and empty alike, so either passes here.
        EXPECT_EQ(store->value(k), QString()) << k.toStdString();
    }
}

TEST_F(SettingsTest, EveryWriteReachesTheFileAtOnceInSectionConfig)
{
    auto store = makeQSettingsStore(ini());
    for (const QString& k : kAllKeys) {
        const QString value = QStringLiteral("/opt/%1 value").arg(k);
        store->setValue(k, value);
        // A separate reader on the same file, opened after the write, sees it now.
        QSettings reader(ini(), QSettings::IniFormat);
        EXPECT_EQ(reader.value(QStringLiteral("Config/") + k).toString(), value) << k.toStdString();
        EXPECT_EQ(makeQSettingsStore(ini())->value(k, QStringLiteral("dflt")), value) << k.toStdString();
    }
}

TEST_F(SettingsTest, AWriteTheStoreCannotKeepIsAnError)
{
    // A settings file below a plain file can never be written, whoever runs the test.
    QFile blocker(dir.path() + QStringLiteral("/notAFolder"));
    // Opening for writing creates the file, and while it exists no folder of that name can be made
    // for the INI file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = makeQSettingsStore(dir.path() + QStringLiteral("/notAFolder/Sonduvex32.ini"));
    try {
        store->setValue(key::Viewer, QStringLiteral("/usr/bin/mousepad"));
        ADD_FAILURE() << "the write was swallowed";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), 70);
        EXPECT_TRUE(error.description().contains(QStringLiteral("notAFolder"))) << error.what();
    }
}

TEST_F(SettingsTest, WriteReplacesTheValueAndEmptyStaysEmpty)
{
    auto store = makeQSettingsStore(ini());
    store->setValue(key::Viewer, QStringLiteral("/usr/bin/mousepad"));
    store->setValue(key::Viewer, QString());
    // An emptied key was written: it reads empty, not as the caller's default.
    EXPECT_EQ(makeQSettingsStore(ini())->value(key::Viewer, QStringLiteral("Notepad.exe")), QString());
    store->setValue(key::Mixer, QStringLiteral("a"));
    store->setValue(key::Mixer, QStringLiteral("b"));
    EXPECT_EQ(makeQSettingsStore(ini())->value(key::Mixer), QStringLiteral("b"));
}

TEST_F(SettingsTest, TextWithSpecialCharactersSurvivesTheFile)
{
    auto store = makeQSettingsStore(ini());
    const QString path = QStringLiteral("/home/jürgen/MIDI Sammlung; 2=\"x\"/Sonduvex.mdb");
    store->setValue(key::DatabaseName, path);
    EXPECT_EQ(makeQSettingsStore(ini())->value(key::DatabaseName), path);
}

TEST_F(SettingsTest, ProcessStoreIsTheOneSet)
{
    auto store = makeQSettingsStore(ini());
    setSettings(store.get());
    settings().setValue(key::XPos, QStringLiteral("1920"));
    EXPECT_EQ(store->value(key::XPos), QStringLiteral("1920"));
    // The store is destroyed when this test ends, so the process-wide pointer has to be cleared
    // first or it would dangle.
    setSettings(nullptr);
}

} // namespace
