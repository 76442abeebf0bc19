// The system proxy through WinHTTP: the current user's Internet settings, the proxy for one
// address by the system's own resolution (automatic detection, a configuration script), and
// the machine's own setting.
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace vex::platform {

namespace {

std::u16string take(LPWSTR text)
{
    if (text == nullptr)
        return {};
    std::u16string result = win32::utf16(text);
    ::GlobalFree(text);
    return result;
}

} // namespace

SystemProxyConfig Win32Platform::currentUserProxyConfig()
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings {};
    SystemProxyConfig config;
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&settings)) {
        // Settings that cannot be read: detect automatically.
        config.autoDetect = true;
        return config;
    }
    config.autoDetect = settings.fAutoDetect != FALSE;
    config.autoConfigUrl = take(settings.lpszAutoConfigUrl);
    config.proxy = take(settings.lpszProxy);
    config.proxyBypass = take(settings.lpszProxyBypass);
    return config;
}

ProxyForUrl Win32Platform::proxyForUrl(std::u16string_view url, const SystemProxyConfig& config)
{
    ProxyForUrl result;
    if (!config.autoDetect && config.autoConfigUrl.empty()) {
        // Nothing to resolve: the manual setting, as the user gave it.
        result.found = !config.proxy.empty();
        result.proxy = config.proxy;
        result.proxyBypass = config.proxyBypass;
        return result;
    }
    {
        const HINTERNET session = ::WinHttpOpen(L"vexinstall", WINHTTP_ACCESS_TYPE_NO_PROXY,
            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (session != nullptr) {
            const std::wstring scriptUrl = win32::wide(config.autoConfigUrl);
            WINHTTP_AUTOPROXY_OPTIONS options {};
            if (config.autoDetect) {
                options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
                options.dwAutoDetectFlags
                    = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
            }
            if (!scriptUrl.empty()) {
                options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
                options.lpszAutoConfigUrl = scriptUrl.c_str();
            }
            options.fAutoLogonIfChallenged = TRUE;
            WINHTTP_PROXY_INFO info {};
            const std::wstring address = win32::wide(url);
            const BOOL resolved
                = ::WinHttpGetProxyForUrl(session, address.c_str(), &options, &info);
            ::WinHttpCloseHandle(session);
            if (resolved) {
                result.proxy = take(info.lpszProxy);
                result.proxyBypass = take(info.lpszProxyBypass);
                result.found
                    = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !result.proxy.empty();
            }
        }
    }
    // Not found when nothing could be detected: the caller says so.
    return result;
}

SystemProxyConfig Win32Platform::machineProxyConfig()
{
    // What "netsh winhttp set proxy" stores, for the accounts that have no Internet settings
    // of their own (the computer account of a scheduled task or a start-up script).
    WINHTTP_PROXY_INFO info {};
    SystemProxyConfig config;
    if (!::WinHttpGetDefaultProxyConfiguration(&info))
        return config;
    std::u16string proxy = take(info.lpszProxy);
    std::u16string bypass = take(info.lpszProxyBypass);
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
        config.proxy = std::move(proxy);
        config.proxyBypass = std::move(bypass);
    }
    return config;
}

} // namespace vex::platform
