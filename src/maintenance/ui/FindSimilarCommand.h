#pragma once

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::maintenance {

// "Find similar": the records whose music is at least the setting SimilarMinimum
// (percent, default 60) similar to the current record's, the record itself left out,
// shown most similar first in the found state of find mode, each figure in
// DuplicateTitle and in the position text ("87 % similar"). The current record's
// signature is the stored one, else read from its file; the files of records without
// one are read when the user agrees (with progress, cancellable; what was read stays
// stored). Nothing on disk is changed.
void FindSimilar(catalogue::MainHost& host);

} // namespace sdx::maintenance
