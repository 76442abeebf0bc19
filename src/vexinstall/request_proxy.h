// The proxy every HTTP request of the download centre goes through.
#pragma once

#include <QString>

namespace vex::platform {
class Platform;
}

namespace vex::vexinstall {

// Shown when the proxy turns the request away for its user name or password.
inline constexpr char16_t kRefusProxy[]
    = u"Le serveur proxy a refusé l'identifiant ou le mot de passe.";

struct RequestProxy {
    bool active = false; // false: go direct
    QString host;
    int port = 80;
    QString userName;
    QString password;
};

// The proxy settings in force for `programFolder`: the custom settings of "wssntconfig.ini"
// beside the program when present, else the system's for `url`, the address about to be
// fetched.
RequestProxy proxyForRequests(
    const QString& programFolder, platform::Platform& platform, const QString& url);

} // namespace vex::vexinstall
