// Runs one file command on the first record of a catalogue, as the main window would,
// and reports each step of it on stdout ("step <name> <ns since the go-ahead>") so that the test can kill it
// there. Used by the kill tests of the file commands.
//
//   file_operation_child <catalogue> <move|rename|copy|delete> <folder or new path>
//                        <pause|run> [<mount point>=<label> | --mounts=<mount table>]...
//
// After "ready" it waits for a line on stdin before it begins. pause: after reporting a
// step, it waits for another line before going on.
#include "fileops/FileCommands.h"
#include "fileops/FileSteps.h"
#include "platform/AppError.h"
#include "platform/MountTable.h"
#include "scan/FakeMainHost.h"
#include "support/FakeVolumeLabels.h"
#include "support/ScriptedToolkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QString cataloguePath = QString::fromLocal8Bit(argv[1]);
    const std::string kind = argv[2];
    const QString answer = QString::fromLocal8Bit(argv[3]);
    const bool pause = std::strcmp(argv[4], "pause") == 0;
    try {
        sdx::test::FakeVolumeLabels labels;
        for (int i = 5; i < argc; ++i) {
            const QString volume = QString::fromLocal8Bit(argv[i]);
            if (volume.startsWith(QLatin1String("--mounts="))) {
                sdx::setMountInfoFile(volume.section(QLatin1Char('='), 1));
                continue;
            }
            labels.addVolume(volume.section(QLatin1Char('='), 0, 0), volume.section(QLatin1Char('='), 1));
        }
        sdx::test::ScriptedToolkit toolkit;
        sdx::test::FakeMainHost host(cataloguePath);
        QElapsedTimer sinceReady;
        sdx::fileops::setFileStepObserver([pause, &sinceReady](sdx::fileops::FileStep step) {
            std::printf(
                "step %s %lld\n", sdx::fileops::fileStepName(step), static_cast<long long>(sinceReady.nsecsElapsed()));
            std::fflush(stdout);
            if (pause) {
                std::string line;
                std::getline(std::cin, line);
            }
        });
        // The test starts its clock when it sends the go-ahead, so both clocks start
        // together (nearly).
        say("ready");
        std::string go;
        std::getline(std::cin, go);
        sinceReady.start();
        if (kind == "move") {
            toolkit.answerFolder(answer);
            toolkit.answerBox(sdx::answer::Ok);
            sdx::fileops::p_FileMove(host);
        } else if (kind == "rename") {
            toolkit.answerInput(answer);
            toolkit.answerBox(sdx::answer::Ok);
            toolkit.answerBox(sdx::answer::Ok);
            sdx::fileops::p_FileRename(host);
        } else if (kind == "copy") {
            toolkit.answerFolder(answer);
            sdx::fileops::p_FileCopy(host);
        } else if (kind == "delete") {
            toolkit.answerBox(sdx::answer::Yes);
            toolkit.answerBox(sdx::answer::Ok);
            sdx::fileops::p_FileDelete(host);
        } else {
            return 2;
        }
        // The boxes shown, for the test to see a failure the command reported.
        for (const QString& text : toolkit.boxTexts())
            std::fprintf(stderr, "box %s\n", text.toUtf8().constData());
        say("done");
    } catch (const sdx::AppError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
