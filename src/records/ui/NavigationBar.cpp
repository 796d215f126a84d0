/*
 * Shows four move buttons around a caption and turns clicks into moves on the record source's
 * recordset. The buttons and the public move methods all end in move(), which asks the source for
 * its recordset each time, so no recordset pointer is kept between clicks. The caption follows the
 * source through a signal.
 */
#include "records/ui/NavigationBar.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace sdx::records {

NavigationBar::NavigationBar(catalogue::RecordSource& source, QWidget* parent)
    : QWidget(parent)
    , m_source(source)
{
    setObjectName(source.objectName());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    struct Def
    {
        Button which;
        const char* name;
        QStyle::StandardPixmap icon;
        const char* fallback;
    };
    const Def defs[] = {
        { First, "cmdMoveFirst", QStyle::SP_MediaSkipBackward, "|<" },
        { Previous, "cmdMovePrevious", QStyle::SP_MediaSeekBackward, "<" },
        { Next, "cmdMoveNext", QStyle::SP_MediaSeekForward, ">" },
        { Last, "cmdMoveLast", QStyle::SP_MediaSkipForward, ">|" },
    };
    for (const Def& def : defs) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(def.name));
        b->setText(QString::fromLatin1(def.fallback));
        b->setIcon(style()->standardIcon(def.icon));
        b->setAutoRaise(false);
        // The enum value is the array index, so the table order and the layout order below are
        // free to differ from it.
        m_buttons[def.which] = b;
        // The value is captured by copy, since def belongs to a local table that no longer exists
        // when a click arrives.
        connect(b, &QToolButton::clicked, this, [this, which = def.which] { move(which); });
    }
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    m_caption->setFrameShape(QFrame::StyledPanel);
    m_caption->setMinimumWidth(200);

    layout->addWidget(m_buttons[First]);
    layout->addWidget(m_buttons[Previous]);
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_buttons[Next]);
    layout->addWidget(m_buttons[Last]);

    // The signal reports later changes only, so the present caption is set by hand first.
    m_caption->setText(source.caption());
    connect(&source, &catalogue::RecordSource::captionChanged, m_caption, &QLabel::setText);
}

QToolButton* NavigationBar::button(Button which) const
{
    return m_buttons[which];
}

QString NavigationBar::caption() const
{
    return m_caption->text();
}

void NavigationBar::moveFirst()
{
    move(First);
}
void NavigationBar::movePrevious()
{
    move(Previous);
}
void NavigationBar::moveNext()
{
    move(Next);
}
void NavigationBar::moveLast()
{
    move(Last);
}

void NavigationBar::move(Button which)
{
    catalogue::Recordset* rs = m_source.recordset();
    // The enabled check matters for direct calls such as moveNext(), which a disabled button would
    // not stop.
    if (!rs || !isEnabled())
        return;
    runStep(kOopsText, m_source.objectName(), [&] {
        if (rs->recordCount() == 0)
            return;
        switch (which) {
        case First:
            rs->moveFirst();
            break;
        case Previous:
            rs->movePrevious();
            // From the first record, movePrevious leaves the cursor before the start, with no
            // current record; moveFirst brings it back. Next does the same at the end.
            if (rs->bof())
                rs->moveFirst();
            break;
        case Next:
            rs->moveNext();
            if (rs->eof())
                rs->moveLast();
            break;
        case Last:
            rs->moveLast();
            break;
        }
    });
}

} // namespace sdx::records
