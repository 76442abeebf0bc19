// The start every program shares, from the command line to its windows.
#pragma once

#include "ui/unattended_start.h"

#include <functional>

namespace vex::ui {

// Runs a program: its unattended run when the command line asks for one (see
// startUnattended), else its windows. `windows` runs once the application object exists, with
// the French translations loaded and the program ending only by its own decision; it returns
// the exit status. On Windows, Qt loads no plugin from a folder: the programs carry theirs.
int runProgram(
    int argc, char** argv, const UnattendedProgram& program, const std::function<int()>& windows);

} // namespace vex::ui
