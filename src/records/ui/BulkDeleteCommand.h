#pragma once

namespace sdx::records {

class RecordPage;

// Delete all/selected records (214): asks "Delete all selected " n " records, are You
// sure?" about the n records of the found set as shown, deletes exactly those
// (catalogue records only, never files; see BulkDeletion), reports the number actually
// deleted followed by " records deleted" and leaves find mode, so the window shows the
// rest of the catalogue. Abort after a failure ends it without the count message; the
// records deleted before stay deleted and the found set shows the ones that are left.
void p_DeleteMoreRecords(RecordPage& page);

} // namespace sdx::records
