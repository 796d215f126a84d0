#include "shell/ui/clsStatusbar.h"

#include "platform/Toolkit.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

namespace sdx::shell {
namespace {

constexpr int kDefaultInterval = 500;

} // namespace

clsStatusbar::clsStatusbar(QObject* parent)
    : QObject(parent)
{
}

void clsStatusbar::setTimer(QTimer* timer)
{
    if (m_timer)
        disconnect(m_timer, nullptr, this, nullptr);
    m_timer = timer;
    m_timerSet = timer != nullptr;
    if (timer)
        connect(timer, &QTimer::timeout, this, &clsStatusbar::Check);
}

void clsStatusbar::setDisplayControl(QWidget* display)
{
    m_display = display;
    m_displaySet = display != nullptr;
}

void clsStatusbar::setSourceControl(QWidget* source)
{
    m_source = source;
    m_sourceSet = source != nullptr;
    // The rectangle is taken now and kept: moving the window later does not move it.
    m_sourceRect = source ? QRect(source->mapToGlobal(QPoint(0, 0)), source->size()) : QRect();
}

void clsStatusbar::ShowText(const QString& spShowText, QWidget* vpSourceControl)
{
    if (!m_timer)
        return;
    m_timer->stop();
    if (vpSourceControl)
        setSourceControl(vpSourceControl);
    if (!allSet())
        return;

    if (!m_display) {
        // The display went away; nothing to show, the timer still runs.
    } else if (auto* line = qobject_cast<QLineEdit*>(m_display.data())) {
        if (line->text() != spShowText)
            line->setText(spShowText);
    } else if (auto* bar = qobject_cast<QStatusBar*>(m_display.data())) {
        if (bar->currentMessage() != spShowText)
            bar->showMessage(spShowText);
    } else if (auto* label = qobject_cast<QLabel*>(m_display.data())) {
        if (label->text() != spShowText)
            label->setText(spShowText);
    }

    m_timer->setInterval(Interval == 0 ? kDefaultInterval : Interval);
    m_timer->start();
}

void clsStatusbar::Check()
{
    if (!allSet())
        return;
    const QPoint pointer = toolkit().cursorPos();
    // The rectangle's right and bottom edges lie at left + width and top + height,
    // and a point on an edge counts as inside.
    const int left = m_sourceRect.x();
    const int top = m_sourceRect.y();
    const int right = left + m_sourceRect.width();
    const int bottom = top + m_sourceRect.height();
    const bool outside = pointer.x() < left || pointer.x() > right || pointer.y() < top || pointer.y() > bottom;
    if (outside) {
        ShowText(QString());
        if (m_timer)
            m_timer->stop();
    }
}

} // namespace sdx::shell
