// Running packages and what surrounds it; for now the firewall rule added at every start.
#pragma once

#include <QString>

namespace vex::platform {
class Platform;
}

namespace vex::vexinstall {

// Major version of Windows on the NT platform, else 4.
int VersionWindows(platform::Platform& platform);

// Lets the download centre through the Windows firewall (from Windows XP on); the outcome is
// not examined.
void AutoriserPareFeu(platform::Platform& platform, const QString& programFolder);

} // namespace vex::vexinstall
