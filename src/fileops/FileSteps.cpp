#include "fileops/FileSteps.h"

namespace sdx::fileops {
namespace {

FileStepObserver& observer()
{
    static FileStepObserver instance;
    return instance;
}

} // namespace

void setFileStepObserver(FileStepObserver newObserver)
{
    observer() = std::move(newObserver);
}

void passFileStep(FileStep step)
{
    if (observer())
        observer()(step);
}

const char* fileStepName(FileStep step)
{
    switch (step) {
    case FileStep::IntentStored:
        return "IntentStored";
    case FileStep::CopyBegun:
        return "CopyBegun";
    case FileStep::CopyWritten:
        return "CopyWritten";
    case FileStep::CopyPlaced:
        return "CopyPlaced";
    case FileStep::FileChanged:
        return "FileChanged";
    case FileStep::RecordStored:
        return "RecordStored";
    }
    return "";
}

} // namespace sdx::fileops
