// What a program's main does with a command line before any window: the unattended run
// ("/quiet"), the usage ("/?", an unknown option), or nothing, so that the windows open as
// they always did.
#pragma once

#include "common/command_line.h"
#include "common/run_log.h"

#include <QString>

#include <functional>
#include <optional>

namespace vex::ui {

struct UnattendedProgram {
    QString name; // the program's name, on each log line
    QString title; // the usage box's title
    QList<common::Option> options; // beyond "/quiet" and "/log"
    QStringList words; // parameters without a sign ("sv")
    bool wordsOpenWindow = false; // a line of words only still opens the window
    QString usage; // in French
    // The usual log of the program, when "/log" is not given; called once the application
    // object exists.
    std::function<QString()> defaultLog;
    // The unattended run; returns the exit status.
    std::function<int(const common::ParsedCommandLine&, common::RunLog&)> run;
};

// nullopt when the command line asks for the windows; else the exit status of the run or of
// the usage (2). Creates the application object it needs: main creates its own only after a
// nullopt.
std::optional<int> startUnattended(int argc, char** argv, const UnattendedProgram& program);

// Whether a message box could be seen: false without a display server, or on Qt's offscreen
// and minimal platforms, where a box would wait for ever unseen.
bool displayPresent();

} // namespace vex::ui
