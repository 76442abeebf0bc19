// Our own writer of Windows shortcut files (the Shell Link binary format): a header, a LinkInfo
// with the target as a local path (ANSI and Unicode), and the description, working directory
// and arguments as Unicode strings.
#pragma once

#include "platform/platform.h"

#include <string>

namespace vex::platform {

// The bytes of a shortcut to `link.target`; its times, size and attributes are taken
// from the target when it exists. Raises PlatformError for a text that does not fit the format.
std::string shellLinkBytes(const ShellLink& link);

// Writes the shortcut atomically, replacing an existing file; raises PlatformError on failure.
void writeShellLinkFile(const fs::path& linkFile, const ShellLink& link);

} // namespace vex::platform
