#pragma once

#include <QString>

#include <optional>

namespace sdx::platform {

// A path as the desktop's file and folder dialogs hand it back, turned into the
// program's text form (NativePath.h). The dialogs decode names with the toolkit's own
// UTF-8 decoding, which turns every byte that is not UTF-8 into U+FFFD (and reads the
// program's reserved characters as themselves), so such a name no longer leads to its
// file. Each component that holds U+FFFD or a reserved character is looked up among the
// raw entries of its folder: the one entry whose name the toolkit decodes to that very
// text gives its exact bytes (decodePath). With no such entry, or with several, the
// component and the rest of the path stay as given, and the caller's own check of the
// path reports it as not found. Every other component is UTF-8 already and stays.
QString fromDialogPath(const QString& dialogPath);

// One name of a dialog's path, looked up in a folder given in the text form (empty:
// the current folder); nothing when no entry or several entries read as the name.
std::optional<QString> fromDialogName(const QString& folder, const QString& name);

} // namespace sdx::platform
