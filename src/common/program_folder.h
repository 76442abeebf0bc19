// The folder of the running program as the programs handle folders: with its trailing "/".
#pragma once

#include "platform/platform.h"

#include <QString>

namespace vex::common {

QString programFolder(platform::Platform& platform = platform::current());

} // namespace vex::common
