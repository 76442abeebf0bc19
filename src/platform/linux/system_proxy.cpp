// The system proxy as Linux gives it. The manual setting is the environment (http_proxy,
// https_proxy, ftp_proxy, their upper-case forms and no_proxy), rendered into the list form
// Windows gives: one "host:port" for every protocol, or "scheme=host:port" entries joined by
// ";", credentials after an "@" ("host:port@user:password"). Automatic configuration does not
// exist here: asking for it gives no proxy. Nor is there a machine-wide setting apart from the
// environment, which a service is given as its own: the machine's setting is empty.
#include "platform/linux/linux_platform.h"
#include "platform/text_encoding.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vex::platform {

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The lower-case variable wins, as curl and most tools read them.
std::string environmentValue(const char* lower, const char* upper)
{
    for (const char* name : { lower, upper }) {
        const char* value = std::getenv(name);
        if (value != nullptr && !trimmed(value).empty())
            return std::string(trimmed(value));
    }
    return {};
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Escapes decoded, except those of the characters that separate the parts of the list form,
// which stay escaped rather than cut the credentials in the wrong place.
std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            const char c = static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            if (std::string_view("@:;").find(c) == std::string_view::npos) {
                decoded += c;
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// "http://user:pass@host:port/" as "host:port@user:pass".
std::string renderedProxy(std::string_view value)
{
    if (const auto scheme = value.find("://"); scheme != std::string_view::npos)
        value.remove_prefix(scheme + 3);
    if (const auto rest = value.find_first_of("/?#"); rest != std::string_view::npos)
        value = value.substr(0, rest);
    const auto at = value.rfind('@');
    if (at == std::string_view::npos)
        return std::string(value);
    return std::string(value.substr(at + 1)) + "@" + percentDecoded(value.substr(0, at));
}

std::u16string toUtf16(const std::string& text)
{
    if (std::optional<std::u16string> utf16 = fromUtf8(text))
        return *utf16;
    // Not UTF-8: take the bytes as Latin-1 rather than lose the setting.
    std::u16string latin1;
    for (const char c : text)
        latin1 += static_cast<char16_t>(static_cast<unsigned char>(c));
    return latin1;
}

char16_t lowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

std::u16string lowerAscii(std::u16string_view text)
{
    std::u16string lower(text);
    for (char16_t& c : lower)
        c = lowerAscii(c);
    return lower;
}

// The scheme and host of an address, lower-cased; empty when it has none.
void schemeAndHost(std::u16string_view url, std::u16string& scheme, std::u16string& host)
{
    const auto separator = url.find(u"://");
    if (separator == std::u16string_view::npos)
        return;
    scheme = lowerAscii(url.substr(0, separator));
    std::u16string_view authority = url.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of(u"/?#"));
    if (const auto at = authority.rfind(u'@'); at != std::u16string_view::npos)
        authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == u'[')
        authority = authority.substr(1, authority.find(u']') - 1);
    else
        authority = authority.substr(0, authority.find(u':'));
    host = lowerAscii(authority);
}

// Bypass entries: "*" (everything), "<local>" (names without a dot), a domain name (the name
// and every name under it, with or without a leading "*." or ".").
bool bypassed(std::u16string_view host, std::u16string_view bypassList)
{
    std::size_t start = 0;
    while (start <= bypassList.size()) {
        std::size_t end = bypassList.find_first_of(u"; \t", start);
        if (end == std::u16string_view::npos)
            end = bypassList.size();
        std::u16string entry = lowerAscii(bypassList.substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        if (entry == u"*")
            return true;
        if (entry == u"<local>") {
            if (host.find(u'.') == std::u16string_view::npos)
                return true;
            continue;
        }
        if (entry.starts_with(u"*."))
            entry.erase(0, 2);
        else if (entry.starts_with(u"."))
            entry.erase(0, 1);
        if (host == entry
            || (host.size() > entry.size() && host.ends_with(entry)
                && host[host.size() - entry.size() - 1] == u'.'))
            return true;
    }
    return false;
}

// The entry of `list` for `scheme`: the whole list when it names no scheme.
std::u16string proxyForScheme(std::u16string_view list, std::u16string_view scheme)
{
    if (list.find(u'=') == std::u16string_view::npos)
        return std::u16string(list);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(u';', start);
        if (end == std::u16string_view::npos)
            end = list.size();
        const std::u16string_view entry = list.substr(start, end - start);
        start = end + 1;
        const auto equals = entry.find(u'=');
        if (equals != std::u16string_view::npos && lowerAscii(entry.substr(0, equals)) == scheme)
            return std::u16string(entry.substr(equals + 1));
    }
    return {};
}

} // namespace

SystemProxyConfig LinuxPlatform::currentUserProxyConfig()
{
    struct Variable {
        const char* scheme;
        const char* lower;
        const char* upper;
    };
    constexpr std::array<Variable, 3> variables { {
        { "http", "http_proxy", "HTTP_PROXY" },
        { "https", "https_proxy", "HTTPS_PROXY" },
        { "ftp", "ftp_proxy", "FTP_PROXY" },
    } };
    std::array<std::string, 3> rendered;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const std::string value = environmentValue(variables[i].lower, variables[i].upper);
        if (!value.empty())
            rendered[i] = renderedProxy(value);
    }

    SystemProxyConfig config;
    std::string list;
    if (!rendered[0].empty() && rendered[0] == rendered[1] && rendered[0] == rendered[2]) {
        list = rendered[0];
    } else {
        for (std::size_t i = 0; i < variables.size(); ++i) {
            if (rendered[i].empty())
                continue;
            if (!list.empty())
                list += ';';
            list += std::string(variables[i].scheme) + "=" + rendered[i];
        }
    }
    config.proxy = toUtf16(list);

    std::string bypass;
    const std::string noProxy = environmentValue("no_proxy", "NO_PROXY");
    std::size_t start = 0;
    while (start <= noProxy.size()) {
        std::size_t end = noProxy.find(',', start);
        if (end == std::string::npos)
            end = noProxy.size();
        const std::string_view entry
            = trimmed(std::string_view(noProxy).substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        if (!bypass.empty())
            bypass += ';';
        bypass += entry;
    }
    config.proxyBypass = toUtf16(bypass);
    return config;
}

ProxyForUrl LinuxPlatform::proxyForUrl(std::u16string_view url, const SystemProxyConfig& config)
{
    if (config.autoDetect || !config.autoConfigUrl.empty())
        return {};
    std::u16string scheme;
    std::u16string host;
    schemeAndHost(url, scheme, host);
    if (host.empty() || config.proxy.empty() || bypassed(host, config.proxyBypass))
        return {};
    ProxyForUrl result;
    result.proxy = proxyForScheme(config.proxy, scheme);
    result.proxyBypass = config.proxyBypass;
    result.found = !result.proxy.empty();
    return result;
}

SystemProxyConfig LinuxPlatform::machineProxyConfig()
{
    return {};
}

} // namespace vex::platform
