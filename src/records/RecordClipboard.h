#pragma once

namespace sdx::catalogue {
class RecordSource;
}

namespace sdx::records {

// Copy Record to Clipboard (207, Ctrl+C, cmdClipboard): the record line of the current
// record of the main window's set as plain text on the clipboard. An empty set leaves
// the clipboard as it was. A record that cannot be read or a clipboard that cannot be
// set is reported in the standard form ("( frmtabData.cmdClipboard_Click)"), and the
// clipboard keeps its old content.
void cmdClipboard_Click(catalogue::RecordSource& dattabData);

} // namespace sdx::records
