// The system proxy of Linux: the environment rendered into the list form Windows gives, and
// read back through the proxy look-up.
#include "common/ProxySettings.h"
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using namespace vex::common;
namespace platform = vex::platform;

namespace {

// Every proxy variable, in both cases. Each case starts with all of them unset, so nothing from
// the test's own environment leaks in.
const char* const kVariables[] = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
    "ftp_proxy", "FTP_PROXY", "no_proxy", "NO_PROXY" };

// The proxy variables for one case; the previous ones come back afterwards.
class EnvironnementProxy {
public:
    // Saves each listed variable (nullopt when unset), clears them all, then sets only the
    // variables the case gives.
    explicit EnvironnementProxy(const std::map<std::string, std::string>& values)
    {
        for (const char* name : kVariables) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Puts back each saved value, or removes the variable when it was unset before, so later cases
    // and tests see the original environment.
    ~EnvironnementProxy()
    {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }

private:
    // Keyed by variable name; after construction it holds all eight listed names.
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace

TEST(SystemProxyLinux, EnvironmentAsTheWindowsList)
{
    // What the cases expect. The lower-case variable wins over the upper-case one (bas over haut).
    // A scheme prefix and a trailing slash are dropped. One proxy shared by http, https and ftp
    // collapses to a single entry without a scheme, while different proxies become
    // scheme=host:port joined by ';'. Credentials move after the host behind '@', with percent
    // escapes decoded except %40 and %3A. no_proxy entries are trimmed, empty ones dropped, and
    // the rest joined by ';'. A blank proxy variable gives no proxy.
    const struct {
        std::map<std::string, std::string> environment;
        std::u16string proxy;
        std::u16string bypass;
    } cases[] = {
        { {}, u"", u"" },
        { { { "http_proxy", "http://proxy.local:3128/" } }, u"http=proxy.local:3128", u"" },
        { { { "HTTP_PROXY", "proxy.local:3128" } }, u"http=proxy.local:3128", u"" },
        { { { "http_proxy", "http://bas:1" }, { "HTTP_PROXY", "http://haut:2" } }, u"http=bas:1",
            u"" },
        { { { "http_proxy", "http://p:3128" }, { "https_proxy", "http://p:3128" },
              { "FTP_PROXY", "http://p:3128" } },
            u"p:3128", u"" },
        { { { "http_proxy", "http://p1:8080" }, { "https_proxy", "http://p2:8443" } },
            u"http=p1:8080;https=p2:8443", u"" },
        { { { "https_proxy", "p2:8443" }, { "ftp_proxy", "p3:21" } }, u"https=p2:8443;ftp=p3:21",
            u"" },
        { { { "http_proxy", "http://jean:mot%20de%2Fpasse@p1:8080" } },
            u"http=p1:8080@jean:mot de/passe", u"" },
        { { { "http_proxy", "http://jean:a%40b%3Ac@p1:8080" } }, // separators stay escaped
            u"http=p1:8080@jean:a%40b%3Ac", u"" },
        { { { "http_proxy", "http://jean:a%3Db@p1:8080" } }, u"http=p1:8080@jean:a=b", u"" },
        { { { "no_proxy", "localhost, .example.com,,10.0.0.1 " } }, u"",
            u"localhost;.example.com;10.0.0.1" },
        { { { "NO_PROXY", "*" }, { "http_proxy", " " } }, u"", u"*" },
    };
    platform::LinuxPlatform systeme;
    for (const auto& c : cases) {
        // The scope is rebuilt for each case, so each case sees exactly its own variables and none
        // from the case before.
        EnvironnementProxy scope(c.environment);
        const platform::SystemProxyConfig config = systeme.currentUserProxyConfig();
        const std::string what = QString::fromStdU16String(c.proxy).toStdString();
        EXPECT_EQ(config.proxy, c.proxy) << what;
        EXPECT_EQ(config.proxyBypass, c.bypass) << what;
        // The environment never turns on automatic detection and never gives a configuration
        // script address.
        EXPECT_FALSE(config.autoDetect);
        EXPECT_TRUE(config.autoConfigUrl.empty());
    }
}

TEST(SystemProxyLinux, TheInstallerReadsTheEnvironment)
{
    // Host and Port are taken from the http entry. An environment with only https_proxy leaves the
    // host empty and the port at 80, yet still sets Activated. User and password come back decoded
    // and split at ':', so %3D and a plain '=' both give a=b.
    const struct {
        std::map<std::string, std::string> environment;
        QString host;
        int port;
        QString user;
        bool activated;
        QString password;
    } cases[] = {
        { {}, QString(), 80, {}, false, {} },
        { { { "http_proxy", "http://proxy.local:3128" }, { "https_proxy", "proxy.local:3128" },
              { "ftp_proxy", "proxy.local:3128" } },
            u"proxy.local"_s, 3128, {}, true, {} },
        { { { "http_proxy", "http://p1:8080" }, { "https_proxy", "http://p2:8443" } }, u"p1"_s,
            8080, {}, true, {} },
        { { { "https_proxy", "http://p2:8443" } }, QString(), 80, {}, true, {} },
        { { { "http_proxy", "http://jean:pw@p1:8080/" } }, u"p1"_s, 8080, u"jean"_s, true,
            u"pw"_s },
        { { { "http_proxy", "http://jean:a%3Db@p1:8080" }, { "https_proxy", "jean:a=b@p1:8080" },
              { "ftp_proxy", "http://jean:a=b@p1:8080" } },
            u"p1"_s, 8080, u"jean"_s, true, u"a=b"_s },
    };
    platform::LinuxPlatform systeme;
    for (const auto& c : cases) {
        EnvironnementProxy scope(c.environment);
        TProxyData data;
        // The Linux platform is passed inside the braced third argument, so the look-up reads the
        // variables set by scope.
        GetSystemProxyInfo(QString(), data, { {}, systeme, {} });
        EXPECT_EQ(data.Host, c.host) << c.host.toStdString();
        EXPECT_EQ(data.Port, c.port) << c.host.toStdString();
        EXPECT_EQ(data.UserName, c.user) << c.host.toStdString();
        EXPECT_EQ(data.Activated, c.activated) << c.host.toStdString();
        EXPECT_EQ(data.Password, c.password) << c.host.toStdString();
    }
}

TEST(SystemProxyLinux, ProxyForOneAddress)
{
    // A manual configuration in the Windows list form: one proxy per scheme, and a bypass list
    // with <local>, a domain suffix and an address.
    platform::SystemProxyConfig manual;
    manual.proxy = u"http=p1:8080;https=p2:8443";
    manual.proxyBypass = u"<local>;.example.com;10.0.0.1";
    const struct {
        std::u16string url;
        bool found;
        std::u16string proxy;
    } cases[] = {
        { u"http://www.chronalis.fr/vers.xml", true, u"p1:8080" },
        { u"HTTPS://www.chronalis.fr/", true, u"p2:8443" },
        { u"ftp://ftp.chronalis.fr/", false, u"" },
        { u"http://intranet/", false, u"" },
        { u"http://www.example.com/", false, u"" },
        { u"http://example.com:8080/", false, u"" },
        { u"http://notexample.com/", true, u"p1:8080" },
        { u"http://10.0.0.1/", false, u"" },
        { u"", false, u"" },
    };
    platform::LinuxPlatform systeme;
    for (const auto& c : cases) {
        const platform::ProxyForUrl result = systeme.proxyForUrl(c.url, manual);
        const std::string what = QString::fromStdU16String(c.url).toStdString();
        EXPECT_EQ(result.found, c.found) << what;
        EXPECT_EQ(result.proxy, c.proxy) << what;
    }

    platform::SystemProxyConfig automatic = manual;
    // Even with autoDetect set and the manual list still present, nothing is found.
    automatic.autoDetect = true; // no automatic configuration on Linux
    EXPECT_FALSE(systeme.proxyForUrl(u"http://www.chronalis.fr/", automatic).found);
}
