#pragma once

#include <QElapsedTimer>
#include <QString>

// One line of progress on a terminal, rewritten in place with "\r". It goes to standard
// error, so that standard output carries only the command's data however it is
// redirected, and only when standard error is a terminal. Updates come at most ten
// times a second so that the terminal does not slow the scan down.
class ProgressLine
{
public:
    ProgressLine();

    bool active() const { return m_terminal; }
    // The line as it should read now; shown when the last update is old enough.
    void update(int count, const QString& current);
    // Blanks the line (before other output); the next update writes it again.
    void clear();
    // Writes the latest state and ends the line.
    void finish();

private:
    void write();

    bool m_terminal = false;
    bool m_shown = false;
    int m_count = 0;
    QString m_current;
    QElapsedTimer m_sinceWrite;
};
