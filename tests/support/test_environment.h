// What every test gets from the harness: a fresh relocated system root (VEXCD_RACINE) with the
// usual system folders, and a fresh set of scripted desktop seams, checked when the test ends.
#pragma once

#include "scripted_seams.h"
#include "test_root.h"

namespace vex::test {

struct Seams {
    ScriptedMessages messages;
    ScriptedFileDialog fileDialog;
    ScriptedShell shell;
    ScriptedClipboard clipboard;
    ScriptedPrinter printer;
};

// The seams of the running test.
Seams& currentSeams();

// Registers the per-test environment with GoogleTest; called by the test main.
void installTestEnvironment();

} // namespace vex::test
