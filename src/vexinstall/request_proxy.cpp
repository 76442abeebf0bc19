#include "vexinstall/request_proxy.h"

#include "platform/platform.h"

namespace vex::vexinstall {

RequestProxy proxyForRequests(const QString& programFolder, platform::Platform& platform)
{
    // TODO(lead): read through GetProxyConfiguration (custom settings of "wssntconfig.ini"
    // beside the program, else the system's) once the network settings library offers it.
    (void)programFolder;
    (void)platform;
    return {};
}

} // namespace vex::vexinstall
