#pragma once

#include <functional>

namespace sdx::fileops {

// The moments of a file command between which a kill leaves something for the next
// opening of the catalogue to settle. An observer sees each as it is passed (tests run
// a command in a child process and kill it at each one).
enum class FileStep {
    IntentStored, // the operation is written down; nothing is touched yet
    CopyBegun, // the temporary copy exists, still empty
    CopyWritten, // the temporary copy is whole and checked, not yet in place
    CopyPlaced, // the copy has its real name; a move's original is still there
    FileChanged, // the file is where the command puts it; the record is not yet stored
    RecordStored, // the record's change is committed and the operation is done
};

using FileStepObserver = std::function<void(FileStep)>;

// Replaces the observer (none by default). Not thread-safe: set it before any command.
void setFileStepObserver(FileStepObserver observer);
void passFileStep(FileStep step);

// "IntentStored", ...
const char* fileStepName(FileStep step);

} // namespace sdx::fileops
