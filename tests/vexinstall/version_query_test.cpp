// The version service query against the local vendor test server.
#include "common/ProxySettings.h"
#include "platform/platform.h"
#include "vexinstall/download_centre.h"
#include "vexinstall_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::vendorServer;

namespace {

// This is the text the centre puts in the version and date fields when it has nothing to show.
const QString kPlaceholder = QString::fromUtf16(kAucuneInformation);

// The helper wraps the given elements in an XML declaration and a <reponse> root. For example,
// answer("<version>1</version>") becomes a complete answer carrying a single version.
std::string answer(const std::string& elements)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reponse>" + elements + "</reponse>\n";
}

class VersionQuery : public vex::test::ServerTest {
protected:
    // The helper builds a centre on a product folder written from the descriptor. It expects
    // std::nullopt from LireProduit before any query is made.
    DownloadCentre centreFor(
        const QByteArray& descriptor, const Settings& settings = serverSettings())
    {
        DownloadCentre centre(productFolder(descriptor), settings, vex::platform::current());
        EXPECT_EQ(centre.LireProduit(), std::nullopt);
        return centre;
    }

    // Every query test expects vers.xml to be gone from the program folder afterwards, whether the
    // query succeeded or failed.
    static bool answerFileLeft(const DownloadCentre& centre)
    {
        return QFileInfo::exists(centre.programFolder() + u"vers.xml"_s);
    }
};

// The expected strings are char16_t so that kAucuneInformation can be used directly. An empty
// dateVersion means the field stays empty rather than showing the placeholder.
struct AnswerCase {
    const char* name;
    const char* descriptor;
    std::string xml;
    const char16_t* version;
    const char16_t* date;
    const char16_t* dateVersion;
};

// Printing only the name makes gtest show the case name in its failure output instead of a byte
// dump of the structure.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class VersionAnswers : public VersionQuery, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(VersionAnswers, FillTheVersionFields)
{
    const AnswerCase& c = GetParam();
    vendorServer().setVersionAnswer("*", c.xml);
    DownloadCentre centre = centreFor(c.descriptor);
    // A readable answer gives 1. The fault cases below expect 3, or 2 for an empty answer.
    EXPECT_EQ(centre.LireInfosVersion(centre.CleRequete(), centre._strVersionForte), 1);
    EXPECT_EQ(centre.strVersionLogiciel, QString::fromUtf16(c.version));
    EXPECT_EQ(centre.strDateLogiciel, QString::fromUtf16(c.date));
    EXPECT_EQ(centre.strDateVersion, QString::fromUtf16(c.dateVersion));
    EXPECT_FALSE(answerFileLeft(centre));
}

// These cases show that a whitespace-only version gives the placeholder. They also show that
// "réseau" is cut for product 1 and "Réseau 2" for edition 15, while product 2 keeps the word. For
// products 1 and 15 the cut keeps the trailing space, as in "14.0.2 ". Finally, entities are
// decoded, inner tags are dropped but their text is kept, CDATA is read, and leading spaces
// survive.
INSTANTIATE_TEST_SUITE_P(Answers, VersionAnswers,
    ::testing::Values(AnswerCase { "Complete", "1;8;14.0;CHR;Chronalis;",
                          answer("<version>14.0.2</version><date>12/06/2023</date>"
                                 "<dateversion>15/06/2023</dateversion>"),
                          u"14.0.2", u"12/06/2023", u"15/06/2023" },
        AnswerCase { "EmptyVersion", "1;8;14.0;CHR;Chronalis;",
            answer("<version>  </version><date>12/06/2023</date>"), kAucuneInformation,
            u"12/06/2023", u"" },
        AnswerCase { "MissingElements", "1;8;14.0;CHR;Chronalis;", answer("<autre>1</autre>"),
            kAucuneInformation, kAucuneInformation, u"" },
        AnswerCase { "NetworkWordCutForMainProduct", "1;8;14.0;CHR;Chronalis;",
            answer("<version>14.0.2 r\xC3\xA9seau</version>"), u"14.0.2 ", kAucuneInformation,
            u"" },
        AnswerCase { "CapitalNetworkWordCutForNetworkEdition", "15;8;14.0;CHRR;Chronalis R;",
            answer("<version>14.0.2 R\xC3\xA9seau 2</version>"), u"14.0.2 ", kAucuneInformation,
            u"" },
        AnswerCase { "NetworkWordKeptForOtherProducts", "2;8;14.0;DIV;Divisa;",
            answer("<version>14.0.2 r\xC3\xA9seau</version>"), u"14.0.2 réseau", kAucuneInformation,
            u"" },
        AnswerCase { "UntrimmedTextAndEntities", "1;8;14.0;CHR;Chronalis;",
            answer("<version> 14.0 &amp; <b>plus</b></version><date><![CDATA[1/2/2024]]></date>"),
            u" 14.0 & plus", u"1/2/2024", u"" }),
    [](const auto& test) { return std::string(test.param.name); });

struct SwitchCase {
    const char* name;
    const char* descriptor;
    std::string xml;
    bool switched;
};

void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditionSwitch : public VersionQuery, public ::testing::WithParamInterface<SwitchCase> { };

TEST_P(EditionSwitch, MovesToTheNextEditionOnlyWhenAsked)
{
    const SwitchCase& c = GetParam();
    vendorServer().setVersionAnswer("*", c.xml);
    DownloadCentre centre = centreFor(c.descriptor);
    // The name is captured before the query, so the test can check that " 2009" is appended
    // exactly once.
    const QString name = centre._strNomLogiciel;
    EXPECT_EQ(centre.LireInfosVersion(centre.CleRequete(), centre._strVersionForte), 1);
    if (c.switched) {
        EXPECT_EQ(centre._strNomLogiciel, name + u" 2009"_s);
        EXPECT_EQ(centre._strVersionForte, u"v14.0"_s);
        EXPECT_EQ(centre._nVersionForte, 14);
        EXPECT_EQ(centre.FFichierDL, u"instchr14.exe"_s);
        EXPECT_EQ(centre.FFichierINSTALL_LOCAL, centre.programFolder() + u"instchr14.exe"_s);
        const QString title = name + u" 2009 - installation automatique de la nouvelle version"_s;
        for (const QString* caption : { &centre.titres.pnTitreLogiciel,
                 &centre.titres.pnTitreDL_complete, &centre.titres.pnTitreSECOURS_complete,
                 &centre.titres.pnTitreDL_SV, &centre.titres.pnTitreSECOURS_SV })
            EXPECT_EQ(*caption, title);
        // The update page keeps the full package chosen by the switch.
        centre.ChoisirPaquetMiseAJour();
        EXPECT_EQ(centre.FFichierDL, u"instchr14.exe"_s);
        // "Démarrer" asks again: the edition moves once, the name is not extended twice.
        EXPECT_EQ(centre.LireInfosVersion(centre.CleRequete(), centre._strVersionForte), 1);
        EXPECT_EQ(centre._strNomLogiciel, name + u" 2009"_s);
        EXPECT_EQ(centre.titres.pnTitreLogiciel, title);
    } else {
        EXPECT_EQ(centre._strNomLogiciel, name);
        EXPECT_TRUE(centre.FFichierDL.isEmpty());
        EXPECT_NE(centre._strVersionForte, u"v14.0"_s);
    }
}

// Against the 3;8 descriptor, numversion 0309 switches the edition, 0308 (the same edition) does
// not, and an answer without numversion does not either. The 4;8 descriptor moves to 0409. A 1;8
// product never switches, whatever numversion says.
INSTANTIATE_TEST_SUITE_P(Keys, EditionSwitch,
    ::testing::Values(SwitchCase { "NewerEdition", "3;8;13.0;CHR;Gradix;",
                          answer("<version>14</version><numversion>0309</numversion>"), true },
        SwitchCase {
            "Key0408", "4;8;13.0;CHR;Lettrine;", answer("<numversion>0409</numversion>"), true },
        SwitchCase {
            "SameEdition", "3;8;13.0;CHR;Gradix;", answer("<numversion>0308</numversion>"), false },
        SwitchCase {
            "NoNumversion", "3;8;13.0;CHR;Gradix;", answer("<version>13</version>"), false },
        SwitchCase { "OtherKeysNeverLook", "1;8;13.0;CHR;Chronalis;",
            answer("<numversion>0309</numversion>"), false }),
    [](const auto& test) { return std::string(test.param.name); });

struct FaultCase {
    const char* name;
    const char* mode;
    vex::test::VendorServer::Params params;
    int result;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class VersionFaults : public VersionQuery, public ::testing::WithParamInterface<FaultCase> { };

TEST_P(VersionFaults, ShowThePlaceholdersAndLeaveNoAnswerFile)
{
    const FaultCase& c = GetParam();
    // The same complete answer serves as both the normal answer and the fault body. Since the
    // fields must still show the placeholders, none of its values may get through any fault.
    vendorServer().setVersionAnswer("*",
        answer(
            "<version>14.0.2</version><date>1/1/2024</date><dateversion>2/2/2024</dateversion>"));
    vendorServer().setVersionFault("*", c.mode, c.params,
        answer(
            "<version>14.0.2</version><date>1/1/2024</date><dateversion>2/2/2024</dateversion>"));
    DownloadCentre centre = centreFor("1;8;14.0;CHR;Chronalis;");
    vex::test::TestWindow window;
    // The window is passed so that the query keeps it responsive. Each case requires at least one
    // step.
    EXPECT_EQ(
        centre.LireInfosVersion(centre.CleRequete(), centre._strVersionForte, window), c.result);
    EXPECT_EQ(centre.strVersionLogiciel, kPlaceholder);
    EXPECT_EQ(centre.strDateLogiciel, kPlaceholder);
    EXPECT_TRUE(centre.strDateVersion.isEmpty());
    EXPECT_FALSE(answerFileLeft(centre));
    EXPECT_GT(window.steps, 0);
}

// Every fault returns 3, except an empty answer, which returns 2.
INSTANTIATE_TEST_SUITE_P(Modes, VersionFaults,
    ::testing::Values(FaultCase { "NotFound", "404", {}, 3 },
        FaultCase { "ServerError", "500", {}, 3 },
        FaultCase { "Redirect", "redirect", { { "to", "/ailleurs" } }, 3 },
        FaultCase { "Dropped", "drop", { { "after", "20" } }, 3 },
        FaultCase { "LyingLength", "lying-length", { { "extra", "100" } }, 3 },
        FaultCase { "NotXml", "not-xml", {}, 3 },
        FaultCase { "DeclarationOnly", "declaration-only", {}, 3 },
        FaultCase { "Empty", "empty", {}, 2 }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(VersionQuery, StalledServerGivesUpAfterTheStallTimeOut)
{
    // The server stops sending at once and holds the connection for 30 seconds. With a 1-second
    // stall time-out, the query must return 3 well within 10 seconds.
    vendorServer().setVersionFault("*", "stall", { { "after", "0" }, { "seconds", "30" } });
    Settings settings = serverSettings();
    settings.stallTimeoutSeconds = 1;
    DownloadCentre centre = centreFor("1;8;14.0;CHR;Chronalis;", settings);
    QElapsedTimer clock;
    clock.start();
    vex::test::TestWindow window;
    EXPECT_EQ(centre.LireInfosVersion(u"0108"_s, u"14.0"_s, window), 3);
    EXPECT_LT(clock.elapsed(), 10000);
    // The window was kept alive all along.
    EXPECT_GT(window.steps, 10);
    EXPECT_EQ(centre.strVersionLogiciel, kPlaceholder);
}

TEST_F(VersionQuery, UnreachableServerGivesThePlaceholders)
{
    // A stale vers.xml is created before the query. It must be removed even though no answer ever
    // arrives.
    DownloadCentre centre = centreFor("1;8;14.0;CHR;Chronalis;", unreachableSettings());
    QFile stale(centre.programFolder() + u"vers.xml"_s);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(centre.LireInfosVersion(u"0108"_s, u"14.0"_s), 3);
    EXPECT_EQ(centre.strVersionLogiciel, kPlaceholder);
    EXPECT_FALSE(answerFileLeft(centre));
}

TEST_F(VersionQuery, AsksWithTheKeyAndTheVersionLabel)
{
    // The keyed answer matches only key 0108 with label 14.0. The 15;8 descriptor must therefore
    // ask with exactly those values, or the wildcard answer "other" would come back instead.
    vendorServer().setVersionAnswer("0108-14.0", answer("<version>for 0108</version>"));
    vendorServer().setVersionAnswer("*", answer("<version>other</version>"));
    DownloadCentre centre = centreFor("15;8;14.0;CHRR;Chronalis R;");
    EXPECT_EQ(centre.LireInfosVersion(centre.CleRequete(), centre._strVersionForte), 1);
    EXPECT_EQ(centre.strVersionLogiciel, u"for 0108"_s);
}

TEST_F(VersionQuery, GoesThroughTheProxyOfTheSettingsFile)
{
    vendorServer().setVersionAnswer("*", answer("<version>via proxy</version>"));
    // A vendor host nobody resolves: only the proxy (here the test server) can answer.
    Settings settings = serverSettings();
    // The vendor host name never resolves, so the direct query fails with 3. The same settings
    // then work once the proxy file points at the test server.
    settings.webHost = u"vendeur.invalid"_s;
    settings.webPort = 80;
    DownloadCentre direct = centreFor("1;8;14.0;CHR;Chronalis;", settings);
    EXPECT_EQ(direct.LireInfosVersion(u"0108"_s, u"14.0"_s), 3);

    vex::common::TProxyData proxy;
    proxy.Host = u"127.0.0.1"_s;
    proxy.Port = vendorServer().httpPort();
    proxy.Activated = true;
    proxy.Custom = true;
    // The proxy settings are written into the program folder through the platform's storage. A new
    // centre is built after this, so that it reads them.
    vex::common::SaveProxyConfiguration(proxy, { direct.programFolder(), direct.platform(), {} });
    DownloadCentre proxied = centreFor("1;8;14.0;CHR;Chronalis;", settings);
    EXPECT_EQ(proxied.LireInfosVersion(u"0108"_s, u"14.0"_s), 1);
    EXPECT_EQ(proxied.strVersionLogiciel, u"via proxy"_s);
}

TEST_F(VersionQuery, AnswerTooLargeIsRefused)
{
    // A filler of 2 MiB pushes the answer past the size the centre accepts. The query returns 3
    // and leaves no answer file.
    vendorServer().setVersionAnswer(
        "*", answer("<version>1</version><x>" + std::string(2 * 1024 * 1024, 'a') + "</x>"));
    DownloadCentre centre = centreFor("1;8;14.0;CHR;Chronalis;");
    EXPECT_EQ(centre.LireInfosVersion(u"0108"_s, u"14.0"_s), 3);
    EXPECT_FALSE(answerFileLeft(centre));
}

} // namespace
