#pragma once

namespace sdx::records {

// What the availability of the record commands depends on.
struct RecordState
{
    bool editing = false; // the set holds a record being edited or added
    bool hasRecords = false; // the set holds at least one record
    bool findActive = false; // Leave find mode is available (found state or example entry)
    bool exampleEntry = false; // Enter find mode unavailable while Leave find mode is available
};

// The availability of the record commands and of the page for one state.
struct Availability
{
    bool edit = false; // cmdEdit, item 204
    bool editorButtons = false; // cmdEditStyle, cmdEditClass
    bool deleteRecord = false; // cmdDelete, item 209
    bool deleteMore = false; // item 214
    bool clipboard = false; // cmdClipboard, item 207
    bool update = false; // cmdUpdate, item 206 (p_EditUpdate enables it at the first change)
    bool ignore = false; // cmdIgnore, item 205
    bool searchEnter = false; // cmdSearchEnter, item 211, toolbar "find"
    bool navigation = false; // the navigation bar dattabData
    bool playModeButtons = false; // true: p_PlaymodeBtnEnable, false: p_PlaymodeBtnDisable
    bool inputsWritable = false; // bound inputs enabled and writable (edit mode)
};

Availability availabilityFor(const RecordState& state);

} // namespace sdx::records
