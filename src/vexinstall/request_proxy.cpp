#include "vexinstall/request_proxy.h"

#include "common/ProxySettings.h"
#include "platform/platform.h"

namespace vex::vexinstall {

RequestProxy proxyForRequests(
    const QString& programFolder, platform::Platform& platform, const QString& url)
{
    // The installer copies its "wssntconfig.ini" beside the download centre, which keeps no log.
    common::TProxyData data;
    try {
        common::GetProxyConfiguration(data, { programFolder, platform, {} }, url);
    } catch (const std::exception&) {
        return {}; // the system's settings could not be read: go direct
    }
    if (!data.Activated || data.Host.isEmpty())
        return {};
    return { true, data.Host, data.Port, data.UserName, data.Password };
}

} // namespace vex::vexinstall
