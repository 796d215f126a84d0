#include "records/ui/FieldCheckWiring.h"

namespace sdx::records {

// Placeholder until the field checks land.
void installFieldChecks(RecordPage&) { }

} // namespace sdx::records
