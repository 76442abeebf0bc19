// The proxy settings both `install` and `vexinstall` go through: custom ones kept enciphered in
// the section [CONFIGPROXY] of "wssntconfig.ini" in a program folder, else the system's. Every
// operation opens the file, works and closes it; nothing is kept in memory.
#pragma once

#include "common/Erreurs.h"
#include "platform/platform.h"

#include <QString>

#include <functional>

namespace vex::common {

struct TProxyData {
    QString Host;
    QString UserName;
    qint32 Port = 80;
    QString Password;
    bool Activated = false;
    bool Custom = false;
};

struct TProxyInfo {
    QString ProxyURL;
    QString ProxyBypass;
    bool ProxyAutoDetected = false;
};

// A settings file that exists but cannot be read, or cannot be written.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

inline constexpr char16_t kFichierConfigProxy[] = u"wssntconfig.ini";
inline constexpr char16_t kSectionProxy[] = u"CONFIGPROXY";
inline constexpr char16_t kCleProxyServeur[] = u"proxy_serveur";
inline constexpr char16_t kCleProxyPort[] = u"proxy_port";
inline constexpr char16_t kCleProxyUserName[] = u"proxy_username";
inline constexpr char16_t kCleProxyPassword[] = u"proxy_password";
inline constexpr char16_t kCleProxyActive[] = u"proxy_active";

// What GetProxyInfoForUrl returns when automatic configuration found no proxy (the platform
// gives no finer reason): ERROR_WINHTTP_AUTODETECTION_FAILED.
inline constexpr quint32 kErreurDetectionProxy = 12180;

// One log entry: its context and its text.
using ProxyLog = std::function<void(const QString& contexte, const QString& messageEntree)>;

// What the operations work with: the folder of "wssntconfig.ini", the system, and where the log
// entries go (nowhere when empty).
struct ProxySettingsPlace {
    QString folder;
    platform::Platform& platform;
    ProxyLog log;
};

// The full path of the settings file: "wssntconfig.ini" in the folder.
QString FichierConfigProxy(const ProxySettingsPlace& place);

// The settings in force: the file's custom settings, else the system's for `url`, the address
// about to be fetched (an automatic configuration may name a proxy per address).
void GetProxyConfiguration(
    TProxyData& data, const ProxySettingsPlace& place, const QString& url = {});
bool HasCustomProxyConfig(const ProxySettingsPlace& place);
// The stored (enciphered) value of a key of [CONFIGPROXY], empty when missing.
QString ReadDataFromConfig(const QString& key, const ProxySettingsPlace& place);
QString ReadCryptedDataFromConfig(const QString& key, const ProxySettingsPlace& place);
// Raises EIniFileException when the file cannot be written.
void WriteCryptedDataToConfig(
    const QString& key, const QString& value, const ProxySettingsPlace& place);
void DeleteDataFromConfig(const QString& key, const ProxySettingsPlace& place);
// Writes the five keys in custom mode, removes them otherwise; errors reach the caller.
void SaveProxyConfiguration(const TProxyData& data, const ProxySettingsPlace& place);

// Fills `data` from the system for `url`; never raises (a failure means no proxy).
void GetSystemProxyInfo(const QString& url, TProxyData& data, const ProxySettingsPlace& place);
// 0 on success, else the system error code. When the user's settings give no proxy, the
// machine's own setting applies (an account without settings of its own: a scheduled task).
quint32 GetProxyInfoForUrl(const QString& url, TProxyInfo& info, platform::Platform& platform);

} // namespace vex::common
