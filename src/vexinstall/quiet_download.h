// `vexinstall /quiet [sv|cd]`: the download centre's work without its window, for a scheduled
// task or a deployment tool. The texts go to the log; a step that needs a person (the manual
// procedure, an unsigned package) ends the run with its own exit status.
#pragma once

#include "common/run_log.h"
#include "vexinstall/settings.h"

#include <QString>

#include <chrono>

namespace vex::platform {
class Platform;
}

namespace vex::vexinstall {

struct DemandeSilencieuse {
    QString mode; // "", "sv" (the update) or "cd" (a full package already in the folder)
    QString programFolder; // with its trailing separator
    Settings settings;
    // The pauses the window leaves for reading: nobody reads here.
    std::chrono::milliseconds seconde { 0 };
};

// Returns the exit status (common/exit_status.h).
int telechargementSilencieux(
    const DemandeSilencieuse& demande, platform::Platform& platform, common::RunLog& log);

// "vexinstall.log" in the program folder.
QString journalParDefaut(const QString& programFolder);

} // namespace vex::vexinstall
