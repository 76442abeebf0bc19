// The fresh system root of each test (VEXCD_RACINE). Plain C++, so that the platform tests
// also build where Qt is not (the Windows build).
#pragma once

#include <filesystem>
#include <string>

namespace vex::test {

// The running test's VEXCD_RACINE.
std::filesystem::path root();

// A fresh empty folder inside the running test's root; `name` is UTF-8 and may hold slashes.
std::filesystem::path makeFolder(const std::string& name);

// A path from UTF-8 text, on every system (a narrow string is not UTF-8 to Windows).
std::filesystem::path utf8Path(const std::string& text);

// Sets VEXCD_RACINE to a fresh root with the usual system folders; called as each test starts.
void enterFreshRoot();
// Removes the root (kept after a failure when VEX_KEEP_FAILED_ROOTS is set) and unsets
// VEXCD_RACINE; called as each test ends.
void leaveRoot(bool failed);

} // namespace vex::test
