// The version of each package the download centre installed, kept in the registry beside the
// product keys (HKEY_LOCAL_MACHINE "\Software\VEXCD\PaquetsInstalles", one value per package
// path). It is the floor under which no package of that path runs again: it belongs to the
// workstation, never to a server that an attacker may stand in for.
#pragma once

#include <QString>

namespace vex::platform {
class Platform;
}

namespace vex::vexinstall {

inline constexpr char16_t kCleVersionsInstallees[] = u"\\Software\\VEXCD\\PaquetsInstalles";

// The last version installed from `package` (its full path); empty when none is recorded or the
// registry cannot be read.
QString versionInstallee(platform::Platform& platform, const QString& package);

// Records `version` for `package` unless a newer one is recorded. False when it could not be
// written (no administrator rights).
bool noterVersionInstallee(
    platform::Platform& platform, const QString& package, const QString& version);

} // namespace vex::vexinstall
