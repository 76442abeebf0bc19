// The proxy settings of `install`: custom ones kept enciphered in the section [CONFIGPROXY] of
// "wssntconfig.ini" in the program folder, else the system's. Every operation opens the file,
// works and closes it; nothing is kept in memory.
#pragma once

#include "install/core/Erreurs.h"
#include "platform/platform.h"

#include <QString>

namespace vex::install {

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

// The full path of the settings file: "wssntconfig.ini" in the program folder.
QString FichierConfigProxy();

// The settings in force: the file's custom settings, else the system's.
void GetProxyConfiguration(TProxyData& data, platform::Platform& platform = platform::current());
bool HasCustomProxyConfig();
// The stored (enciphered) value of a key of [CONFIGPROXY], empty when missing.
QString ReadDataFromConfig(const QString& key);
QString ReadCryptedDataFromConfig(const QString& key);
// Raises EIniFileException when the file cannot be written.
void WriteCryptedDataToConfig(const QString& key, const QString& value);
void DeleteDataFromConfig(const QString& key);
// Writes the five keys in custom mode, removes them otherwise; errors reach the caller.
void SaveProxyConfiguration(const TProxyData& data);

// Fills `data` from the system for `url`; never raises (a failure means no proxy).
void GetSystemProxyInfo(
    const QString& url, TProxyData& data, platform::Platform& platform = platform::current());
// 0 on success, else the system error code.
quint32 GetProxyInfoForUrl(
    const QString& url, TProxyInfo& info, platform::Platform& platform = platform::current());

} // namespace vex::install
