/*
 * Lets the external programs and play mode read the current record and steer the main window
 * through two interfaces. The record getters share currentValue(), which reads the record set
 * afresh on each call, so the answers follow the user's moves between records. The other methods
 * pass straight on to the window or to the configuration dialog.
 */
#include "shell/ui/ExternalHosts.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "external/ui/frmConfig.h"
#include "platform/AppError.h"
#include "platform/MountTable.h"
#include "shell/ui/MainToolbar.h"
#include "shell/ui/MainWindow.h"

#include <QAction>

namespace sdx::shell {

// The window becomes the QObject parent and so deletes this object; the reference kept here relies
// on that.
ExternalHosts::ExternalHosts(frmtabData& window)
    : QObject(&window)
    , m_window(window)
{
}

QVariant ExternalHosts::currentValue(const QString& field) const
{
    const catalogue::Recordset* set = m_window.dattabData().recordset();
    // Before the first record or past the last there is nothing to read. The invalid QVariant
    // returned then becomes an empty title or an unchecked Lyrics flag in the callers.
    if (!set || set->bof() || set->eof())
        return {};
    try {
        return set->value(field);
    } catch (const AppError&) {
        // An AppError from the read gives the same empty result, so callers need no handling of
        // their own.
        return {}; // no current record
    }
}

QString ExternalHosts::currentLongName() const
{
    // The file where this machine finds it: a record of a share names it below the share.
    return recordFilePath(
        currentValue(QStringLiteral("LongName")).toString(), currentValue(QStringLiteral("DiskVolume")).toString());
}

QString ExternalHosts::currentTitle() const
{
    return currentValue(QStringLiteral("Title")).toString();
}

bool ExternalHosts::currentLyricsChecked() const
{
    return currentValue(QStringLiteral("Lyrics")).toBool();
}

void ExternalHosts::setToolbarButtonEnabled(const QString& key, bool enabled)
{
    m_window.setToolbarButtonEnabled(key, enabled);
}

void ExternalHosts::openConfiguration()
{
    external::showConfiguration(&m_window);
}

bool ExternalHosts::programEnded() const
{
    return m_window.programEnded();
}

void ExternalHosts::setWindowCaption(const QString& caption)
{
    m_window.setWindowCaption(caption);
}

void ExternalHosts::raisePlayButton()
{
    m_window.toolbar().setCheckedQuietly(QStringLiteral("TogglePlayMode"), false); // not the user's toggle
}

void ExternalHosts::setBMode(bool on)
{
    m_window.setBMode(on);
}

void ExternalHosts::p_PlaymodeBtnDisable()
{
    m_window.p_PlaymodeBtnDisable();
}

void ExternalHosts::p_PlaymodeBtnEnable()
{
    m_window.p_PlaymodeBtnEnable();
}

} // namespace sdx::shell
