#include "vexinstall/request_proxy.h"

#include "install/core/UConfig.h"
#include "install/network/ProxySettings.h"
#include "platform/platform.h"

namespace vex::vexinstall {

RequestProxy proxyForRequests(const QString& programFolder, platform::Platform& platform)
{
    // The installer copies its "wssntconfig.ini" beside the download centre.
    install::TConfig::Get().SetRepertoireProgramme(programFolder);
    install::TProxyData data;
    try {
        install::GetProxyConfiguration(data, platform);
    } catch (const std::exception&) {
        return {}; // the system's settings could not be read: go direct
    }
    if (!data.Activated || data.Host.isEmpty())
        return {};
    return { true, data.Host, data.Port, data.UserName, data.Password };
}

} // namespace vex::vexinstall
