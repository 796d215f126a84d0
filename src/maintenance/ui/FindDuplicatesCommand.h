#pragma once

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::maintenance {

// "Find duplicates": asks in a choice dialog whether twins are files with the same
// bytes or the same music, offers to read the files of records that have no
// fingerprints yet (with progress, cancellable), numbers the groups of twins in
// DuplicateTitle (0 for every other record) and shows exactly the twins in the found
// state of find mode, twins next to each other, with their group numbers. Nothing on
// disk is changed.
void FindDuplicates(catalogue::MainHost& host);

} // namespace sdx::maintenance
