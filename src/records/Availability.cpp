/*
 * Turns a record state into command flags: editing is tested first and returns early, so the other
 * three fields count only while no record is edited.
 */
#include "records/Availability.h"

namespace sdx::records {

Availability availabilityFor(const RecordState& state)
{
    // Both paths leave update at its initial false.
    Availability a;
    if (state.editing) {
        a.ignore = true;
        a.inputsWritable = true;
        return a; // everything else is unavailable while a record is edited
    }
    a.edit = state.hasRecords;
    a.editorButtons = state.hasRecords;
    a.deleteRecord = state.hasRecords;
    a.deleteMore = state.hasRecords && state.findActive;
    a.clipboard = !state.exampleEntry;
    a.searchEnter = true;
    a.navigation = true;
    a.playModeButtons = true;
    return a;
}

} // namespace sdx::records
