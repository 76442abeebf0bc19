/*
 * Reads and writes the registry record of the last version installed from each package path, one
 * string value per path under kCleVersionsInstallees. A valid recorded version is never replaced
 * by an older one.
 */
#include "vexinstall/installed_versions.h"

#include "platform/platform.h"
#include "vexinstall/package_signature.h"

#include <QDir>

namespace vex::vexinstall {

namespace {

// Normalises the path so that different spellings of one file share a value, e.g.
// "C:/app/./setup.exe" and "C:\app\setup.exe".
std::u16string valueName(const QString& package)
{
    return QDir::toNativeSeparators(QDir::cleanPath(package)).toStdU16String();
}

} // namespace

QString versionInstallee(platform::Platform& platform, const QString& package)
{
    try {
        const auto key
            = platform.registry().openKey(kCleVersionsInstallees, platform::KeyAccess::ReadOnly);
        if (!key)
            return {};
        const auto value = key->readString(valueName(package));
        return value ? QString::fromStdU16String(*value) : QString();
    } catch (const std::exception&) {
        return {};
    }
}

bool noterVersionInstallee(
    platform::Platform& platform, const QString& package, const QString& version)
{
    if (!isPackageVersion(version.toStdString()))
        return false;
    const QString recorded = versionInstallee(platform, package);
    // An equal or older version leaves the recorded one in place and still counts as success.
    if (isPackageVersion(recorded.toStdString())
        && compareVersions(version.toStdString(), recorded.toStdString()) <= 0)
        return true;
    try {
        const auto key
            = platform.registry().openKey(kCleVersionsInstallees, platform::KeyAccess::Create);
        if (!key)
            return false;
        key->writeString(valueName(package), version.toStdU16String());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vex::vexinstall
