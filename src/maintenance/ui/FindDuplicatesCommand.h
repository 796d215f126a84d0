#pragma once

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::maintenance {

// "Find duplicates": asks in a choice dialog whether twins are files with the same
// bytes, the same music or similar music (at least the SimilarMinimum setting, chains
// included), offers to read the files of records that have no fingerprints (or
// signatures) yet (with progress, cancellable), groups similar music with progress and
// Cancel (a Cancel keeps the numbers of the last run), numbers the groups of twins in
// DuplicateTitle (0 for every other record) and shows exactly the twins in the found
// state of find mode, twins next to each other, with their group numbers. Nothing on
// disk is changed.
void FindDuplicates(catalogue::MainHost& host);

} // namespace sdx::maintenance
