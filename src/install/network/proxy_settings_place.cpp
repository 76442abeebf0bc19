/*
 * Builds the installer's proxy settings place from its program folder, the given platform and its
 * log function.
 */
#include "install/network/proxy_settings_place.h"

#include "install/core/UConfig.h"
#include "install/core/ULogger.h"

namespace vex::install {

common::ProxySettingsPlace proxySettingsPlace(platform::Platform& platform)
{
    return { TConfig::Get().GetRepertoireProgramme(), platform, &Journaliser };
}

} // namespace vex::install
