#include "vexinstall/package_installation.h"

#include "platform/platform.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

int VersionWindows(platform::Platform& platform)
{
    return platform.windowsVersion();
}

void AutoriserPareFeu(platform::Platform& platform, const QString& programFolder)
{
    if (VersionWindows(platform) <= 4)
        return;
    const QString program = QDir::toNativeSeparators(programFolder + u"vexinstall.exe"_s);
    try {
        platform.allowThroughFirewall(program.toStdString(), "vexinstall");
    } catch (const std::exception&) {
        // The rule is a convenience: a refused command changes nothing for the user.
    }
}

} // namespace vex::vexinstall
