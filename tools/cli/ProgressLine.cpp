/*
 * Keeps the latest count and path and draws them over one terminal line, with clear and finish to
 * make way for other output.
 */
#include "ProgressLine.h"

#include "platform/NativePath.h"

#include <QFile>

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int terminalWidth()
{
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

ProgressLine::ProgressLine()
    : m_terminal(::isatty(STDERR_FILENO) == 1)
{
}

void ProgressLine::update(int count, const QString& current)
{
    // Stored before the time check, so finish can write a state that was held back here.
    m_count = count;
    m_current = current;
    if (!m_terminal)
        return;
    // After clear m_shown is false, so the line comes back without waiting.
    if (m_shown && m_sinceWrite.isValid() && m_sinceWrite.elapsed() < 100)
        return;
    write();
}

void ProgressLine::write()
{
    const QString count = QString::number(m_count) + QStringLiteral(" files  ");
    QString current = m_current;
    // One column stays free so that the line does not wrap, as "\r" returns only to the start of
    // the current row. With 80 columns and "12 files  " room is 69, and a longer path shows as
    // dots and its last 66 characters.
    const int room = terminalWidth() - 1 - static_cast<int>(count.size());
    if (room < 4)
        current.clear();
    else if (current.size() > room)
        current = QStringLiteral("...") + current.right(room - 3);
    const QByteArray line = "\r\033[K" + (count + sdx::platform::readablePath(current)).toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    m_shown = true;
    m_sinceWrite.start();
}

void ProgressLine::clear()
{
    if (!m_terminal || !m_shown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_shown = false;
}

void ProgressLine::finish()
{
    if (!m_terminal)
        return;
    write();
    std::fputs("\n", stderr);
    std::fflush(stderr);
    m_shown = false;
}
