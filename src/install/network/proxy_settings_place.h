// Where the installer keeps its proxy settings: "wssntconfig.ini" in its program folder, the
// look-ups written to its log.
#pragma once

#include "common/ProxySettings.h"

namespace vex::install {

common::ProxySettingsPlace proxySettingsPlace(platform::Platform& platform = platform::current());

} // namespace vex::install
