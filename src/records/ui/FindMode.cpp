#include "records/ui/FindMode.h"

#include "platform/Globals.h"

namespace sdx::records {

// Placeholder until find mode lands.
FindMode::FindMode(RecordPage& page)
    : m_page(page)
{
}

bool FindMode::active() const
{
    return gbFindMode;
}
void FindMode::cmdSearchEnter_Click() { }
void FindMode::cmdSearch_Click() { }
void FindMode::cmdSearchExit_Click() { }

} // namespace sdx::records
