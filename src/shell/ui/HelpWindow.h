#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;

namespace sdx::shell {

// The program's own help: the document sonduvex.html shipped next to the program,
// shown with its contents and index in a text browser, with Back, Forward and
// Contents, and a find-in-page box (Ctrl+F, Enter and F3 for the next match,
// Shift+Enter and Shift+F3 for the previous one).
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kDocumentName = QStringLiteral("sonduvex.html");

    // The help document, looked for in the program's folders; empty when missing.
    static QString documentPath();
    // Folders searched before the program's own ones (tests point at the sources).
    static void setExtraSearchFolders(const QStringList& folders);

    explicit HelpWindow(const QString& documentPath, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }
    QLineEdit* findBox() const { return m_findBox; }
    // Shows the contents at the top of the document; the first time beside the window
    // it was opened from.
    void showContents();
    // Selects the next (or previous) match of the find box's text, from the selection
    // on and round the document's end; false, and a note beside the box, when none.
    bool findNext(bool backwards = false);

private:
    QToolButton* navigationButton(const QString& name, const QString& text, const QString& themeIcon);

    QTextBrowser* m_browser;
    QLineEdit* m_findBox;
    QLabel* m_findNote;
    bool m_placed = false;
};

} // namespace sdx::shell
