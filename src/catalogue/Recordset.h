#pragma once

#include "catalogue/FieldType.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <memory>

namespace sdx::catalogue {

class Database;
class StoredRecord;

// One field of a record as the store keeps it (see readEachStoredRow).
struct StoredValue
{
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    std::string_view text; // UTF-8
};

using Bookmark = qint64; // opaque; identifies one record of one table

enum EditMode : int { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

// Actions passed with the validate notification.
enum ValidateAction : int {
    vbDataActionCancel = 0,
    vbDataActionMoveFirst = 1,
    vbDataActionMovePrevious = 2,
    vbDataActionMoveNext = 3,
    vbDataActionMoveLast = 4,
    vbDataActionAddNew = 5,
    vbDataActionUpdate = 6,
    vbDataActionDelete = 7,
    vbDataActionFind = 8,
    vbDataActionBookmark = 9,
    vbDataActionClose = 10,
    vbDataActionUnload = 11,
};

// A record set over one table or saved query of a catalogue. It holds the keys of its
// records in order and reads a record's fields only when that record is current, so
// that a set of hundreds of thousands of records stays small and fast.
//
// Values: dbBoolean as bool, dbByte/dbInteger/dbLong as int, dbDouble as double,
// dbDate as QDateTime, dbText/dbMemo as QString; a null field is an invalid QVariant.
// Failures throw sdx::AppError (3022 for a duplicate key, 3163 for a text longer
// than its field, 6 for a number outside its field's range, 13 for a value of the wrong
// kind, 3021 for no current record, 3020 for setValue/update without addNew or edit).
//
// Moves never fail on an empty set or at either end: they stop before the first or
// after the last record. Leaving a record (move, bookmark, addNew, findFirst, delete,
// close) first emits validate(); pending edits are stored only by update(), so a
// handler that wants them kept calls update() there, otherwise they are dropped.
// A record added by update() joins the end of the set and the record current before
// addNew() stays current (lastModified() is the new one). A failed update() keeps the
// edit buffer, so the caller can correct it or cancelUpdate().
class Recordset : public QObject
{
    Q_OBJECT
public:
    ~Recordset() override;

    // Opens every record of a table or saved query ("tabData", "qryStyle", ...).
    static std::unique_ptr<Recordset> open(std::shared_ptr<Database> database, const QString& sourceName);

    // A record set only for adding records to a table (append only): none of the
    // records already there is read, so a large table opens as fast as an empty one.
    // It holds the records it added.
    static std::unique_ptr<Recordset> openForAdding(std::shared_ptr<Database> database, const QString& sourceName);

    // A set over a table or saved query that reads none of its records: the base for a
    // filter and sort (openRecordset, readEachFoundRow) where reading every key first
    // would be wasted.
    static std::unique_ptr<Recordset> openWithoutRecords(std::shared_ptr<Database> database, const QString& sourceName);

    // A new record set from this one with filter() and sort() applied.
    std::unique_ptr<Recordset> openRecordset() const;
    // The records openRecordset() would hold, in its order, as readEachStoredRow reads
    // them, in one pass of the store without reading their keys first (an export of
    // what a find finds).
    void readEachFoundRow(const std::function<bool(std::span<const StoredValue> row)>& visit) const;

    // A record set of its own over exactly the records this one holds now, in its
    // order, without asking the store again: later changes by anyone (added records
    // that match, edits that no longer match) neither add to it nor take from it. A
    // record deleted meanwhile is still a place of the set; reading it throws 3021
    // as for any record deleted under a set.
    std::unique_ptr<Recordset> openOverSameRecords() const;

    // Reads the set again after other clients changed the catalogue: the records its
    // condition gives now, in its order, or with keepRecords the records it holds less
    // those deleted meanwhile (a found set: none joins it). The current record stays
    // current, read afresh; when it was deleted, the nearest record before it that is
    // left becomes current (the first when there is none), no record in an empty set;
    // the count is complete. True, with repositioned(), when another record (or none)
    // is current now; false when the same one stays, which a caller shows afresh
    // itself (a view that follows the current record has nothing to follow then).
    // Throws 3001 while a record is being edited or added: those changes are never
    // dropped from here.
    bool requery(bool keepRecords);

    // The keys (bookmarks) of the records this set holds, in its order.
    std::vector<Bookmark> keys() const;

    QString sourceName() const;
    std::shared_ptr<Database> database() const;

    // Records reached so far (move last and back first for the total).
    int recordCount() const;
    int absolutePosition() const; // 0-based; -1 when before first / after last
    // Makes the record at a 0-based position current (at once, however large the set);
    // a position outside the set throws AppError 3001 and leaves the set as it was.
    void setAbsolutePosition(int position);
    bool bof() const;
    bool eof() const;

    Bookmark bookmark() const;
    void setBookmark(Bookmark bookmark);
    Bookmark lastModified() const; // 0 while nothing was stored through this set

    int editMode() const;
    // False once closed, and over a read-only catalogue (whose changes are all refused).
    bool updatable() const;

    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    // Adds a record formed ahead (see StoredRecord) as addNew(), setValue() of each of
    // its fields and update() would, with the same notifications, binding its stored
    // values straight to the store. A refused record (3022, a locked store) throws as
    // update() does and leaves the add in progress for cancelUpdate(). A record formed
    // for another source throws 3001 (see takesStored).
    void addStored(const StoredRecord& record);
    bool takesStored(const StoredRecord& record) const;
    // Records of this set's table that were inserted around the set, in this order (a
    // batch of a scan): they join the set as if each had been added through it.
    void joinStored(const std::vector<Bookmark>& keys);
    // Deletes the current record; no record is current afterwards. False when the store
    // had no such row to delete (another program deleted it meanwhile).
    bool deleteCurrent();

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    void findFirst(const QString& criteria);
    bool noMatch() const;

    // A walk through the set record by record (the update and compare runs) reads the
    // next `rows` records with one statement instead of one each; rows read ahead are
    // not read again, so changes made meanwhile by others are not seen. 0 or 1: each
    // record is read when it becomes current (the default).
    void setReadAhead(int rows);
    // The value of a field of the record `offset` places after the current one, taken
    // from the rows already read ahead, without reading or moving anything (so a run
    // can prepare the records it comes to next). None when that row has not been read
    // yet or the set has no record there.
    std::optional<QVariant> valueAhead(int offset, const QString& field) const;

    QString filter() const;
    void setFilter(const QString& condition);
    QString sort() const;
    void setSort(const QString& orderBy);

    QStringList fieldNames() const;
    // Every record of the set in its order, read in one pass straight from the store
    // (for exports of whole sets, where reading record by record costs too much): the
    // stored values of fieldNames() for each, as the store keeps them (Yes/No -1/0,
    // dates as date numbers, texts in UTF-8, valid until the visitor returns). A
    // visitor that returns false stops the reading. Records added or deleted since the
    // set was opened are read as they are now. The current record does not change.
    void readEachStoredRow(const std::function<bool(std::span<const StoredValue> row)>& visit) const;
    QVariant value(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);
    FieldType fieldType(const QString& field) const;
    bool fieldUpdatable(const QString& field) const;

    void close();

signals:
    // Before the current record is left (moves, bookmark, add, delete, close).
    // A handler that sets *save to false drops pending edits.
    void validate(int action, bool* save);
    // After the current record changed.
    void repositioned();

private:
    Recordset();
    // openRecordset() with its keys not read yet.
    std::unique_ptr<Recordset> openFilteredUnread() const;
    void leaveRecord(int action);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sdx::catalogue
