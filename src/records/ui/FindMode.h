#pragma once

#include <QObject>

namespace sdx::records {

class RecordPage;

// Search by example on the record page: entering find mode detaches the bound inputs,
// running it filters the main record set, leaving it re-binds everything.
class FindMode : public QObject
{
    Q_OBJECT
public:
    explicit FindMode(RecordPage& page);

    bool active() const;
    void cmdSearchEnter_Click();
    void cmdSearch_Click();
    void cmdSearchExit_Click();

private:
    RecordPage& m_page;
};

} // namespace sdx::records
