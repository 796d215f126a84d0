#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace sdx::test {

// The visible labels, buttons and group box titles of a window whose text does not fit
// the room the widget has, at the font it is drawn with, as "objectName: text". A
// label that wraps or elides by design, or shows a path that is cut on purpose (size
// policy Ignored), is left out.
//
//   EXPECT_EQ(clippedTexts(window), QStringList());
inline QStringList clippedTexts(QWidget* window)
{
    QStringList clipped;
    const auto visible = [window](QWidget* w) { return w->isVisibleTo(window) && w->width() > 0; };
    const auto note
        = [&](QWidget* w, const QString& text) { clipped << QStringLiteral("%1: %2").arg(w->objectName(), text); };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!visible(label) || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()
            || label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            continue;
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        const QString text = QString(label->text()).remove(QLatin1Char('&'));
        if (metrics.horizontalAdvance(text) > room.width() || metrics.height() > room.height())
            note(label, label->text());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!visible(button) || button->text().isEmpty())
            continue;
        // The room a button's own style needs for its text, frame and indicator.
        const QSize needed = button->minimumSizeHint().isValid() ? button->minimumSizeHint() : button->sizeHint();
        if (needed.width() > button->width() || needed.height() > button->height())
            note(button, button->text());
    }
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        if (!visible(box) || box->title().isEmpty())
            continue;
        const QFontMetrics metrics(box->font());
        if (metrics.horizontalAdvance(QString(box->title()).remove(QLatin1Char('&'))) > box->width())
            note(box, box->title());
    }
    return clipped;
}

} // namespace sdx::test
