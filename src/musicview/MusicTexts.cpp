/*
 * Turns the details collected from a music file into the strings the view shows: figures, channel
 * rows and name lines. The functions keep no state between calls. Channel rows take their drum
 * names from the kit lookup, and each name listed from the file goes through the same cut to a
 * maximum length.
 */
#include "musicview/MusicTexts.h"

#include "music/GeneralMidiNames.h"
#include "musicview/RollLayout.h"

namespace sdx::musicview {

QString shownText(const std::string& utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString shown;
    int chars = 0;
    // Control characters would break the line; each counts as one character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tested before a character is added, so a text of exactly 64 characters comes back whole;
        // a 65th gives the first 64 and the ellipsis.
        if (chars == kMaxShownChars)
            return shown + QChar(0x2026);
        const QChar c = text[i];
        shown += c.category() == QChar::Other_Control ? QChar(u' ') : c;
        // A surrogate pair is taken over together and counts once, so the cut can't fall between
        // its halves.
        if (c.isHighSurrogate() && i + 1 < text.size())
            shown += text[++i];
        ++chars;
    }
    return shown;
}

QStringList figureLines(const music::MusicDetails& d)
{
    // Null when there is no name for the standard; the line then says "none".
    const char* standard = music::standardName(d.standard);
    return {
        QStringLiteral("Notes: %1").arg(d.notes),
        QStringLiteral("Polyphony: %1").arg(d.polyphony),
        QStringLiteral("Standard: %1").arg(standard ? QString::fromLatin1(standard) : QStringLiteral("none")),
        QStringLiteral("Drums: %1").arg(d.drums ? QStringLiteral("yes") : QStringLiteral("no")),
        QStringLiteral("Lyrics: %1").arg(d.lyrics),
        QStringLiteral("Markers: %1").arg(d.markers),
        QStringLiteral("Tempo changes: %1").arg(d.tempoChanges),
        QStringLiteral("Time signature changes: %1").arg(d.timeSignatureChanges),
    };
}

QString drumKitName(int program)
{
    struct Kit
    {
        int program;
        const char* name;
    };
    static constexpr Kit kKits[] = { { 8, "Room" }, { 16, "Power" }, { 24, "Electronic" }, { 25, "TR-808" },
        { 32, "Jazz" }, { 40, "Brush" }, { 48, "Orchestra" }, { 56, "SFX" } };
    if (program == 0)
        return QStringLiteral("Drums");
    for (const Kit& k : kKits) {
        if (k.program == program)
            return QStringLiteral("Drums (%1 kit)").arg(QString::fromLatin1(k.name));
    }
    // Programs count from 0 but are shown from 1: program 9 gives "Drums (kit 10)".
    return QStringLiteral("Drums (kit %1)").arg(program + 1);
}

std::vector<ChannelRow> channelRows(const music::MusicDetails& d)
{
    std::vector<ChannelRow> rows;
    for (const music::ChannelMusic& c : d.channels) {
        QStringList names;
        for (const music::ProgramUse& p : c.programs) {
            const QString name = c.channel == music::kDrumChannel
                ? drumKitName(p.program)
                : QString::fromLatin1(music::gmProgramName(p.program));
            // Different programs can share a name; it is listed once, at its first use.
            if (!names.contains(name))
                names << name;
        }
        // A channel without any program listed is named as if it used program 0.
        if (names.isEmpty())
            names << (c.channel == music::kDrumChannel ? drumKitName(0) : QString::fromLatin1(music::gmProgramName(0)));
        rows.push_back({ QString::number(c.channel), names.join(QStringLiteral(", ")), QString::number(c.notes),
            keyName(c.lowest) + QStringLiteral(" \u2013 ") + keyName(c.highest) });
    }
    return rows;
}

QStringList nameLines(const music::MusicDetails& d)
{
    QStringList lines;
    auto add = [&lines](const std::vector<std::string>& names, const QString& label) {
        int shown = 0;
        for (const std::string& name : names) {
            // With 33 names, 32 are listed and the last line reads "… (1 more)".
            if (shown++ == kMaxShownNames) {
                lines << QStringLiteral("%1: \u2026 (%2 more)").arg(label).arg(names.size() - kMaxShownNames);
                break;
            }
            lines << label + QStringLiteral(": ") + shownText(name);
        }
    };
    add(d.trackNames, QStringLiteral("Track"));
    add(d.instrumentNames, QStringLiteral("Instrument"));
    return lines;
}

} // namespace sdx::musicview
