#pragma once

#include "records/ConditionBuilder.h"

#include <QList>
#include <QObject>
#include <QString>

namespace sdx::records {

class MusicExampleFields;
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
    // A found set made of numbered groups: the field that numbers them and what one
    // group is called ("duplicate group"). Empty for any other set.
    struct Groups
    {
        QString field;
        QString noun;
    };

    // A find by a condition of the program's own instead of examples: enters find mode
    // when needed and shows the records of the whole catalogue that meet it, in the
    // order given, in the found state. With groups, the set stays grouped until find
    // mode ends or another set is shown by a condition (a find in it keeps them).
    void showFound(const QString& condition, const QString& order, const Groups& groups = {});
    const Groups& groups() const { return m_groups; }

    // The window's set is about to be read again as the whole catalogue
    // (p_RefreshData: compaction, a file added, the scan window left): find mode, if
    // it is on, ends first as Leave find mode ends it, without the save question, so
    // that nothing goes on treating the whole catalogue as the found set (bulk delete,
    // the update and compare runs, the position text).
    void endBeforeReread();

    // The condition the last find gave the store (empty before the first).
    QString lastCondition() const { return m_lastCondition; }

    // The row of music examples, shown while find mode is on.
    MusicExampleFields* musicExamples() const { return m_music; }

private:
    void detachInputs();
    void highlightIndexedInputs();
    void collectAndRebind();
    void filterCurrentSet();
    void showFindResult();
    bool shownInFindMode() const;
    // Leave find mode's steps before the re-read: the inputs bound again, then the
    // commands of outside find mode.
    void rebindInputs();
    void restoreBrowseCommands();
    // Its last step: the flag and the caption.
    void markLeft();
    void setGroups(const Groups& groups);
    // "Data changed, save?" titled "Sonduvex32 Warning": Yes saves, No discards.
    void askToSave();
    // After a find by music examples: the records without details were not searched.
    // The one-time run that reads their details is offered from here once it exists.
    void needMusicDetails();

    RecordPage& m_page;
    QString m_lastCondition;
    MusicExampleFields* m_music = nullptr; // a child of the page
    bool m_musicExamples = false; // the find under way has music examples
    bool m_musicOffered = false; // the host offered to read the missing details first
    QList<FindExample> m_examples; // read from the inputs while a find runs
    bool m_leaving = false; // Leave find mode is under way (it re-reads the set itself)
    Groups m_groups;
};

} // namespace sdx::records
