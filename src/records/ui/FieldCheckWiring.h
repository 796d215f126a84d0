#pragma once

namespace sdx::records {

class RecordPage;

// Attaches the keystroke filter, the value check on leaving and select-all on entering
// to every text box of the record page.
void installFieldChecks(RecordPage& page);

} // namespace sdx::records
