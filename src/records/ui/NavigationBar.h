#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace sdx::catalogue {
class RecordSource;
}

namespace sdx::records {

// The navigation bar of a record source (object name = the source's, e.g.
// "dattabData"): first, previous, next, last, and the source's caption. Previous on
// the first record and next on the last stay on that record.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Previous, Next, Last };

    explicit NavigationBar(catalogue::RecordSource& source, QWidget* parent = nullptr);

    QToolButton* button(Button which) const;
    QString caption() const; // as shown

    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

private:
    void move(Button which);

    catalogue::RecordSource& m_source;
    QToolButton* m_buttons[4] = {};
    QLabel* m_caption = nullptr;
};

} // namespace sdx::records
