// The download centre's decisions without network: command line, descriptor, query key,
// product table, package names, settings file.
#include "platform/platform.h"
#include "vexinstall/download_centre.h"
#include "vexinstall/settings.h"
#include "vexinstall_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
namespace fs = std::filesystem;

namespace {

// The parameter, and the StartMode fields startModeFor is expected to give for it. For
// unrecognised parameters the first two stay nullopt.
struct CommandLineCase {
    const char16_t* parameter;
    std::optional<bool> completEnabled, miseAJourEnabled;
    bool miseAJourChecked, ouvrirPage, depuisCD;
};

// Shows the parameter in quotes in gtest's output, so the empty parameter is still visible.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << '"' << QString::fromUtf16(c.parameter).toStdString() << '"';
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> { };

TEST_P(CommandLine, DecidesTheChoicesAndTheStart)
{
    const CommandLineCase& c = GetParam();
    StartMode mode = startModeFor(QString::fromUtf16(c.parameter));
    EXPECT_EQ(mode.completEnabled, c.completEnabled);
    EXPECT_EQ(mode.miseAJourEnabled, c.miseAJourEnabled);
    EXPECT_EQ(mode.miseAJourChecked, c.miseAJourChecked);
    EXPECT_EQ(mode.ouvrirPage, c.ouvrirPage);
    EXPECT_EQ(mode.depuisCD, c.depuisCD);
}

// Only the exact lower-case spellings are recognised. "SV" and "/cd" fall through to the unset
// case.
INSTANTIATE_TEST_SUITE_P(Parameters, CommandLine,
    ::testing::Values(CommandLineCase { u"", true, false, false, true, false },
        CommandLineCase { u"cd", true, false, false, true, true },
        CommandLineCase { u"sv", false, true, true, true, false },
        CommandLineCase { u"choix", true, true, false, false, false },
        // Compared exactly: other spellings leave the welcome page as designed.
        CommandLineCase { u"SV", std::nullopt, std::nullopt, false, false, false },
        CommandLineCase { u"/cd", std::nullopt, std::nullopt, false, false, false }),
    [](const auto& test) {
        // gtest accepts only letters, digits and underscores in names. The "P" prefix gives the
        // empty parameter a name of its own, and "/cd" becomes "P_cd".
        std::string name = "P";
        for (char16_t c : std::u16string_view(test.param.parameter))
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? static_cast<char>(c) : '_';
        return name;
    });

class Centre : public vex::test::VexinstallTest {
protected:
    // A centre over the product folder the base fixture prepares with this descriptor. It uses
    // default settings and the current platform.
    DownloadCentre centreFor(const QByteArray& descriptor)
    {
        return DownloadCentre(productFolder(descriptor), Settings(), vex::platform::current());
    }
};

// The descriptor line reads "code;internal version;version;short code;name;". For example,
// "1;8;14.0;CHR;Chronalis;" gives code 1, internal version 8, major version 14 (the part before
// the dot), CHR and Chronalis. The key is the code padded to two digits followed by the internal
// version padded to two. 1 and 8 give "0108", and 5 and 123 give "05123".
struct ProductCase {
    const char* line;
    const char16_t* name;
    const char16_t* shortCode;
    int code, versionInterne, versionMajeure;
    const char16_t* key;
    const char16_t* exe;
};

void PrintTo(const ProductCase& c, std::ostream* os)
{
    *os << "code " << c.code;
}

class Products : public vex::test::VexinstallTest,
                 public ::testing::WithParamInterface<ProductCase> { };

TEST_P(Products, GiveTheQueryKeyAndTheExecutable)
{
    const ProductCase& c = GetParam();
    DownloadCentre centre(productFolder(c.line), Settings(), vex::platform::current());
    centre.TrouverDossierProgramFiles();
    // nullopt means the descriptor was read. A failure returns the message instead.
    EXPECT_EQ(centre.LireProduit(), std::nullopt);
    EXPECT_EQ(centre._strNomLogiciel, QString::fromUtf16(c.name));
    EXPECT_EQ(centre._strCodeProduitTexte, QString::fromUtf16(c.shortCode));
    EXPECT_EQ(centre._nCodeProduitInt, c.code);
    EXPECT_EQ(centre._nVersionInterne, c.versionInterne);
    EXPECT_EQ(centre._nVersionForte, c.versionMajeure);
    EXPECT_EQ(centre.CleRequete(), QString::fromUtf16(c.key));
    // Sets the executable for the product code and the start-in folder. The folder is the program
    // folder when the table knows the code, and empty otherwise. It also sets the customer-space
    // page from the settings.
    centre.AppliquerTableProduits();
    EXPECT_EQ(centre.strNomExeFinal, QString::fromUtf16(c.exe));
    // c.exe[0] == 0 tests for the empty name of the row the table does not know.
    EXPECT_EQ(centre.strDemarrerDans, c.exe[0] == 0 ? QString() : centre.programFolder());
    EXPECT_EQ(centre.strPageDLSV, Settings().customerSpacePage);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, Products,
    ::testing::Values(ProductCase { "1;8;14.0;CHR;Chronalis;", u"Chronalis", u"CHR", 1, 8, 14,
                          u"0108", u"chrw.exe" },
        // The network edition asks as the main product.
        ProductCase { "15;8;14.0;CHRR;Chronalis R\xC3\xA9seau;", u"Chronalis Réseau", u"CHRR", 15,
            8, 14, u"0108", u"chrwres.exe" },
        ProductCase { "21;12;2024.1;CHRC;Consult;", u"Consult", u"CHRC", 21, 12, 2024, u"2112",
            u"chrwcons.exe" },
        ProductCase {
            "5;123;3.1;MAN;Manuel;", u"Manuel", u"MAN", 5, 123, 3, u"05123", u"ChrManuel.exe" },
        // A name without its ";" reads as empty.
        ProductCase { "2;9;7.2;DIV;Divisa", u"", u"DIV", 2, 9, 7, u"0209", u"divisa.exe" },
        // Not in the table: no executable, no start-in folder.
        ProductCase { "7;1;1.0;XX;Autre;", u"Autre", u"XX", 7, 1, 1, u"0701", u"" }),
    [](const auto& test) { return "Code" + std::to_string(test.param.code); });

TEST_F(Centre, TitlesNameTheProductAndTheMainProduct)
{
    DownloadCentre centre = centreFor("15;8;14.0;CHRR;Chronalis R\xC3\xA9seau;");
    ASSERT_EQ(centre.LireProduit(), std::nullopt);
    // Titles read "<name> - version <version>". The network edition's own name is used for the
    // software and complete-backup titles. The main product's name is used for the download and SV
    // titles.
    EXPECT_EQ(centre.titres.pnTitreLogiciel, u"Chronalis Réseau - version 14.0"_s);
    EXPECT_EQ(centre.titres.pnTitreDL_complete, u"Chronalis - version 14.0"_s);
    EXPECT_EQ(centre.titres.pnTitreSECOURS_complete, u"Chronalis Réseau - version 14.0"_s);
    EXPECT_EQ(centre.titres.pnTitreDL_SV, u"Chronalis - version 14.0"_s);
    EXPECT_EQ(centre.titres.pnTitreSECOURS_SV, u"Chronalis - version 14.0"_s);

    DownloadCentre nameless = centreFor("2;9;7.2;DIV;Divisa");
    ASSERT_EQ(nameless.LireProduit(), std::nullopt);
    // A name that reads as empty gives an empty title, not " - version 7.2".
    EXPECT_TRUE(nameless.titres.pnTitreLogiciel.isEmpty());
}

struct BadDescriptorCase {
    const char* name;
    QByteArray content; // null: no file
    // The values the centre had already read when the failure stopped it.
    int code, versionInterne;
};

void PrintTo(const BadDescriptorCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadDescriptors : public vex::test::VexinstallTest,
                       public ::testing::WithParamInterface<BadDescriptorCase> { };

TEST_P(BadDescriptors, GiveTheDescriptorMessageAndKeepWhatWasRead)
{
    const BadDescriptorCase& c = GetParam();
    DownloadCentre centre(productFolder(c.content), Settings(), vex::platform::current());
    std::optional<QString> failure = centre.LireProduit();
    ASSERT_TRUE(failure.has_value());
    // The fixed prefix is 68 characters up to its newline. So more than 70 means at least three
    // characters of the underlying error follow it.
    EXPECT_TRUE(failure->startsWith(
        u"Impossible de lire les informations dans le fichier \"_logver.lic\" :\n"_s))
        << failure->toStdString();
    EXPECT_GT(failure->size(), 70); // the error's own text follows
    EXPECT_EQ(centre._nCodeProduitInt, c.code);
    EXPECT_EQ(centre._nVersionInterne, c.versionInterne);
    EXPECT_TRUE(centre.strPageDLSV.isEmpty());
}

// The kept values show how far reading got. A bad code keeps nothing. "1;v8" keeps the code only.
// "1;8" with no more fields keeps the code but not the 8. A bad third field, or a short code that
// would leave the folder, keeps both.
INSTANTIATE_TEST_SUITE_P(Faults, BadDescriptors,
    ::testing::Values(BadDescriptorCase { "Missing", QByteArray(), 0, 0 },
        BadDescriptorCase { "Empty", QByteArray(""), 0, 0 },
        BadDescriptorCase { "VersionWithoutDot", "1;8;14;CHR;Chronalis;", 1, 8 },
        BadDescriptorCase { "CodeNotANumber", "x1;8;14.0;CHR;Chronalis;", 0, 0 },
        BadDescriptorCase { "InternalVersionNotANumber", "1;v8;14.0;CHR;Chronalis;", 1, 0 },
        BadDescriptorCase { "NoNumberBeforeDot", "1;8;.5;CHR;Chronalis;", 1, 8 },
        BadDescriptorCase { "TooFewFields", "1;8", 1, 0 },
        BadDescriptorCase { "ShortCodeThatLeavesTheFolder", "1;8;14.0;../x;Chronalis;", 1, 8 }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Centre, Code12StartsInProgramFilesFolder)
{
    // Code 12 starts in a "plfatm" folder under the program-files folder, here the "opt" folder of
    // the test root.
    DownloadCentre centre = centreFor("12;3;5.0;PLF;Planifia;");
    ASSERT_EQ(centre.LireProduit(), std::nullopt);
    centre.TrouverDossierProgramFiles();
    centre.AppliquerTableProduits();
    EXPECT_EQ(centre.strNomExeFinal, u"Planifia.exe"_s);
    EXPECT_EQ(centre.strDemarrerDans,
        QString::fromStdString((vex::test::root() / "opt").string()) + u"/plfatm"_s);
}

TEST_F(Centre, Code12TakesTheRegistryFolderWhenProgramFilesIsMissing)
{
    // With the "opt" folder gone, the ProgramFilesDir registry value supplies the folder.
    fs::remove_all(vex::test::root() / "opt");
    // "plfatm" is joined with the separator style of the value: a backslash after a drive path, a
    // slash otherwise. A trailing slash is not doubled.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        { u"D:\\Programmes", u"D:\\Programmes\\plfatm" },
        { u"/srv/programmes", u"/srv/programmes/plfatm" },
        { u"/srv/programmes/", u"/srv/programmes/plfatm" },
    };
    for (const auto& [value, expected] : cases) {
        {
            auto key = vex::platform::current().registry().openKey(
                u"\\Software\\Microsoft\\Windows\\Currentversion\\",
                vex::platform::KeyAccess::Create);
            ASSERT_TRUE(key);
            key->writeString(u"ProgramFilesDir", value);
        }
        DownloadCentre centre = centreFor("12;3;5.0;PLF;Planifia;");
        ASSERT_EQ(centre.LireProduit(), std::nullopt);
        centre.TrouverDossierProgramFiles();
        centre.AppliquerTableProduits();
        EXPECT_EQ(centre.strDemarrerDans, QString::fromUtf16(expected));
    }
}

TEST_F(Centre, ProgramFilesWithoutRegistryKeepsTheFolderReached)
{
    // With neither the folder nor a registry value, DossierProgramFiles keeps the platform's
    // program-files directory even though it no longer exists.
    fs::remove_all(vex::test::root() / "opt");
    DownloadCentre centre = centreFor("12;3;5.0;PLF;Planifia;");
    centre.TrouverDossierProgramFiles();
    EXPECT_EQ(centre.DossierProgramFiles,
        QString::fromStdString(vex::platform::current().programFilesDirectory().string()));
}

TEST_F(Centre, PackageNamesAreLowerCased)
{
    DownloadCentre centre = centreFor("1;8;14.0;CHR;Chronalis;");
    ASSERT_EQ(centre.LireProduit(), std::nullopt);
    // Lower-cased short code plus major version. CHR and 14 give "inst" + "chr14" + ".exe",
    // "silent" + "chr14sv.exe" and "chr14sv.exe".
    EXPECT_EQ(centre.NomPaquetComplet(), u"instchr14.exe"_s);
    EXPECT_EQ(centre.NomPaquetMiseAJour(), u"silentchr14sv.exe"_s);
    EXPECT_EQ(centre.NomPaquetInteractif(), u"chr14sv.exe"_s);

    centre.ChoisirPaquetMiseAJour();
    EXPECT_EQ(centre.FFichierDL, u"silentchr14sv.exe"_s);
    // The local copy goes straight into the program folder under the same name.
    EXPECT_EQ(centre.FFichierINSTALL_LOCAL, centre.programFolder() + u"silentchr14sv.exe"_s);
    // A package already chosen stays.
    centre.ChoisirPaquetComplet();
    EXPECT_EQ(centre.FFichierDL, u"silentchr14sv.exe"_s);
    // The address is the default package base address followed by the chosen name.
    EXPECT_EQ(centre.AdressePaquet(), u"http://www.vexcd.fr/sv/silentchr14sv.exe"_s);
}

TEST_F(Centre, TechnicalInformation)
{
    DownloadCentre centre = centreFor("15;8;14.0;CHRR;Chronalis R\xC3\xA9seau;");
    ASSERT_EQ(centre.LireProduit(), std::nullopt);
    // "Version" shows the major version only, 14, not the "14.0" of the descriptor.
    EXPECT_EQ(centre.InformationsTechniques(),
        u">>Informations techniques de version\n\nNom du logiciel : Chronalis Réseau\nProduit : "
        "CHRR\nProduit interne : 15\nVersion : 14\nVersion interne : 8"_s);
}

TEST_F(Centre, SettingsFileOverridesTheDefaults)
{
    QString folder = productFolder();
    QFile file(folder + u"vexinstall.ini"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sections exercise each rule. The FTP password is taken verbatim with its commas and
    // semicolons. A port of 99999 and a non-numeric timeout fall back to their defaults. The
    // <<<END form gives a multi-line value, without the closing newline.
    file.write("[web]\nhost = 127.0.0.1\nport = 8080\n[ftp]\npassword = p,w;d\nport = 99999\n"
               "[network]\nconnect_timeout = 7\nstall_timeout = abc\n"
               "[security]\nsigning_public_key = <<<END\n-----BEGIN PUBLIC KEY-----\nAAAA\n"
               "-----END PUBLIC KEY-----\nEND\n");
    file.close();
    Settings settings = loadSettings(folder);
    EXPECT_EQ(settings.packageBaseAddress(), u"http://127.0.0.1:8080/sv/"_s);
    EXPECT_EQ(settings.ftpPassword, u"p,w;d"_s);
    EXPECT_EQ(settings.ftpPort, 21); // out of range: the default
    EXPECT_EQ(settings.connectTimeoutSeconds, 7);
    EXPECT_EQ(settings.stallTimeoutSeconds, Settings().stallTimeoutSeconds);
    // No ftp user in the file, so the default stays.
    EXPECT_EQ(settings.ftpUser, u"vex-ftp"_s);
    EXPECT_EQ(settings.signingPublicKeyPem(folder),
        u"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----"_s);

    // A key named by its file, beside the program.
    QFile key(folder + u"vendor.pem"_s);
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("-----BEGIN PUBLIC KEY-----\nBBBB\n-----END PUBLIC KEY-----\n");
    key.close();
    // A value that is not PEM text is read as a file name relative to the given folder.
    settings.signingPublicKey = u"vendor.pem"_s;
    EXPECT_TRUE(settings.signingPublicKeyPem(folder).contains(u"BBBB"_s));
}

TEST_F(Centre, VersionServiceAddressKeepsOrdinaryLabelsAndEncodesOthers)
{
    Settings settings;
    // The service query joins key and label with "-". Letters, digits and dots stay as they are. A
    // space becomes %20, "&" %26, "=" %3D and "#" %23.
    EXPECT_EQ(settings.versionServiceAddress(u"0108"_s, u"14.0"_s),
        u"http://www.vexcd.fr/services/rq308_2009.asp?sousversion=0108-14.0"_s);
    EXPECT_EQ(settings.versionServiceAddress(u"0108"_s, u"14.0 b&x=1#"_s),
        u"http://www.vexcd.fr/services/rq308_2009.asp?sousversion=0108-14.0%20b%26x%3D1%23"_s);
}

} // namespace
