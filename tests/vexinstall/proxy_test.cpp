// The download centre behind a real proxy on loopback that demands a user name and password,
// with the custom settings of "wssntconfig.ini" beside the program: what goes through it, what
// the user is told when it refuses the credentials, and that FTP never goes near it.
#include "common/ProxySettings.h"
#include "files.h"
#include "install/core/ULogger.h"
#include "platform/platform.h"
#include "proxy_server.h"
#include "test_platform.h"
#include "vexinstall/request_proxy.h"
#include "vexinstall/ui/Principale.h"
#include "widgets.h"
#include "window_fixture.h"

#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::find;
using vex::test::ProxyServer;
using vex::test::vendorServer;
using vex::ui::MessageAnswer;

namespace {

const std::string kUser = "alice";
const std::string kPassword = "Zq7-mot-de-passe-4Kx";
const std::string kWrongPassword = "Faux-9Wd-mot-secret";

// Sets an environment variable for the life of the object.
class Environment {
public:
    Environment(const char* name, const QByteArray& value)
        : name_(name)
        , old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        qputenv(name, value);
    }
    ~Environment()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

class ThroughProxy : public vex::test::WindowTest {
protected:
    void SetUp() override
    {
        if (ProxyServer::program().empty())
            GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh installs it)";
        WindowTest::SetUp();
        proxy = std::make_unique<ProxyServer>(ProxyServer::Options { kUser, kPassword });
    }

    // The product folder with the custom proxy settings, as the installer's dialog stores them.
    QString folderWithProxy(const std::string& user, const std::string& password)
    {
        const QString folder = productFolder();
        vex::common::TProxyData data;
        data.Host = QString::fromLatin1(ProxyServer::kHost);
        data.Port = proxy->port();
        data.UserName = QString::fromStdString(user);
        data.Password = QString::fromStdString(password);
        data.Activated = true;
        data.Custom = true;
        vex::common::SaveProxyConfiguration(data, { folder, vex::platform::current(), {} });
        return folder;
    }

    static std::string viaProxy(const std::string& pathAndQuery)
    {
        return "GET " + vendorServer().httpBase() + pathAndQuery + " HTTP/1.1";
    }

    std::unique_ptr<ProxyServer> proxy;
};

TEST_F(ThroughProxy, VersionQueryAndHttpDownloadGoThroughIt)
{
    vendorServer().publish("instchr14.exe", script());
    auto window = openOn({}, folderWithProxy(kUser, kPassword));
    EXPECT_EQ(find<QLabel>(window.get(), u"lbVersion"_s)->text(), u"14.0.2"_s);

    vex::test::messages().expect(MessageAnswer::Ok, u"Installation terminée."_s);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    EXPECT_TRUE(ran());

    const std::vector<std::string> expected {
        viaProxy("/services/rq308_2009.asp?sousversion=0108-14.0"),
        viaProxy("/sv/instchr14.exe"),
        viaProxy("/sv/instchr14.exe.sig"),
    };
    EXPECT_EQ(proxy->requests(), expected) << proxy->logText();
    // What the vendor's server saw is what the proxy passed on, once each.
    EXPECT_EQ(vendorServer().counter("http /services/rq308_2009.asp"), 1);
    EXPECT_EQ(vendorServer().counter("http /sv/instchr14.exe"), 1);
    EXPECT_EQ(vendorServer().counter("http /sv/instchr14.exe.sig"), 1);
    EXPECT_EQ(vendorServer().counter("ftp connections"), 0);
}

// A school's automatic configuration names a proxy for some addresses only: it is asked about
// the address each request fetches. The system's evaluation of the script (WinHTTP's on
// Windows; Linux has none) is stood in for by a lookup that answers as such a script does: the
// proxy for the vendor's web server, direct for anything else.
class AutomaticProxy : public vex::test::WindowTest { };

TEST_F(AutomaticProxy, IsAskedForTheAddressFetched)
{
    if (ProxyServer::program().empty())
        GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh installs it)";
    ProxyServer proxy(ProxyServer::Options {});
    vendorServer().publish("instchr14.exe", script());

    vex::test::TestPlatform platform;
    platform.userProxyConfig = [] {
        vex::platform::SystemProxyConfig config;
        config.autoConfigUrl = u"http://127.0.0.1/proxy.pac";
        return config;
    };
    std::vector<std::u16string> asked;
    const std::u16string vendor
        = QString::fromStdString(vendorServer().httpBase()).toStdU16String();
    platform.proxyLookup = [&](std::u16string_view url, const vex::platform::SystemProxyConfig&) {
        asked.emplace_back(url);
        vex::platform::ProxyForUrl result;
        result.found = url.starts_with(vendor + u'/');
        if (result.found)
            result.proxy = u"127.0.0.1:" + QString::number(proxy.port()).toStdU16String();
        return result;
    };
    const QString folder = productFolder();
    vex::test::messages().expect(MessageAnswer::Ok, u"Installation terminée."_s);
    {
        TfmPrincipale window({}, folder, serverSettings(), platform);
        window.centre().seconde = std::chrono::milliseconds(1);
        vex::test::click(&window, u"btInstallComplete"_s);
        EXPECT_EQ(window.statutSortie(), vex::ExitStatus::Success);
    }
    EXPECT_TRUE(ran());
    const std::u16string package = vendor + u"/sv/instchr14.exe";
    EXPECT_NE(std::find(asked.begin(), asked.end(), package), asked.end());
    const std::vector<std::string> requests = proxy.requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(),
                  "GET " + vendorServer().httpBase() + "/sv/instchr14.exe HTTP/1.1"),
        requests.end())
        << proxy.logText();
}

struct RefusalCase {
    const char* name;
    std::string user; // as stored in the settings
    std::string password;
    int status; // the proxy's answer
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProxyRefusal : public ThroughProxy, public ::testing::WithParamInterface<RefusalCase> { };

// The update page, which shows its HTTP failure: the user learns at the query and at the
// download that the proxy refused the credentials; the package still arrives over FTP, which
// goes straight to the vendor's server even when the system names a proxy for it too.
TEST_P(ProxyRefusal, IsToldInItsOwnWordsAndFtpGoesDirect)
{
    const RefusalCase& c = GetParam();
    vendorServer().publish("silentchr14sv.exe", script());
    const QByteArray proxyAddress
        = "http://" + QByteArray(ProxyServer::kHost) + ':' + QByteArray::number(proxy->port());
    Environment allProxy("all_proxy", proxyAddress);
    Environment ftpProxy("ftp_proxy", proxyAddress);
    const QString refusal = QString::fromUtf16(kRefusProxy);

    vex::test::messages().expect(MessageAnswer::Ok, refusal);
    const QString folder = folderWithProxy(c.user, c.password);
    auto window = openOn(u"sv"_s, folder);
    EXPECT_EQ(find<QLabel>(window.get(), u"lbVersionSV"_s)->text(),
        QString::fromUtf16(kAucuneInformation));

    vex::test::messages().expect(MessageAnswer::Ok, refusal);
    vex::test::messages().expect(MessageAnswer::Ok, u"Félicitations !"_s);
    vex::test::click(window.get(), u"btInstallSV"_s);
    EXPECT_TRUE(ran());

    const std::vector<vex::ui::Message>& shown = vex::test::messages().shown();
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[0].icon, vex::ui::MessageIcon::Error);
    EXPECT_EQ(shown[0].text, refusal);
    EXPECT_EQ(shown[1].icon, vex::ui::MessageIcon::Error);
    EXPECT_TRUE(shown[1].text.startsWith(u"Impossible de télécharger depuis http://127.0.0.1:"_s
        + QString::number(vendorServer().httpPort()) + u"/sv/\nErreur HTTP "_s
        + QString::number(c.status) + u" : "_s + refusal + u" | "_s))
        << shown[1].text.toStdString();

    // Both refused requests stopped at the proxy; FTP left no trace in its log.
    const std::vector<std::string> expected {
        viaProxy("/services/rq308_2009.asp?sousversion=0108-14.0"),
        viaProxy("/sv/silentchr14sv.exe"),
    };
    EXPECT_EQ(proxy->requests(), expected) << proxy->logText();
    EXPECT_EQ(
        proxy->logText().find(':' + std::to_string(vendorServer().ftpPort())), std::string::npos);
    EXPECT_EQ(vendorServer().counter("http /services/rq308_2009.asp"), 0);
    EXPECT_EQ(vendorServer().counter("http /sv/silentchr14sv.exe"), 0);
    EXPECT_EQ(vendorServer().counter("ftp RETR silentchr14sv.exe"), 1);

    // The secret: in none of the texts shown, in no file of the workstation (the settings keep
    // it enciphered), nor in the installer's log of the same settings.
    {
        vex::install::TLogger logger(folder + u"log.conf"_s);
        vex::common::TProxyData read;
        vex::common::GetProxyConfiguration(read,
            { folder, vex::platform::current(),
                [&logger](const QString& context, const QString& text) {
                    logger.AjouterEntree(context, text);
                } });
        EXPECT_EQ(read.Password.toStdString(), c.password);
    }
    EXPECT_FALSE(vex::test::readFile((folder + u"log.conf"_s).toStdString()).empty());
    for (const vex::ui::Message& message : shown)
        EXPECT_FALSE(message.text.contains(QString::fromStdString(c.password)));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(vex::test::root())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(vex::test::readFile(entry.path()).find(c.password), std::string::npos)
                << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, ProxyRefusal,
    ::testing::Values(
        // The proxy turns a wrong password away with 401, and asks for the missing ones with 407.
        RefusalCase { "WrongPassword", kUser, kWrongPassword, 401 },
        RefusalCase { "NoUserName", "", kWrongPassword, 407 }),
    [](const ::testing::TestParamInfo<RefusalCase>& param) {
        return std::string(param.param.name);
    });

} // namespace
