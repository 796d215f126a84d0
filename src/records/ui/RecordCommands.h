#pragma once

#include <functional>

namespace sdx::records {

class RecordPage;

// Gives the record page the commands that live beside it: find mode on the
// SearchEnter, Search and SearchExit commands, and sorting by a label or a list view
// header, whose direction bSort gives (pressed sort button = descending; absent means
// ascending). Copy and bulk delete are reached through the main window's command hooks.
// The page owns what is installed.
void installRecordCommands(RecordPage& page, std::function<bool()> bSort = {});

} // namespace sdx::records
