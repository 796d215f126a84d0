#pragma once

#include <QStringList>
#include <QWidget>

class QTextBrowser;

namespace sdx::shell {

// The program's own help: the document sonduvex.html shipped next to the program,
// shown with its contents and index in a text browser.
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
    // Shows the contents at the top of the document.
    void showContents();

private:
    QTextBrowser* m_browser;
};

} // namespace sdx::shell
