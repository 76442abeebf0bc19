// The installation context and the establishment details, on the real registry store of the
// test's VEXCD_RACINE.
#include "as_nobody.h"
#include "install/core/Erreurs.h"
#include "install/core/UConfig.h"
#include "platform/linux/linux_platform.h"
#include "test_environment.h"
#include "test_platform.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace Qt::StringLiterals;
using vex::install::TConfig;
using vex::install::TCoordEtablissement;
namespace platform = vex::platform;
namespace fs = std::filesystem;

namespace {

// This is the product key that these tests read and write directly, alongside what TConfig and
// TCoordEtablissement do with it.
constexpr char16_t kCle[] = u"SOFTWARE\\VEXCD\\CHR";

// Create access makes the key if it is absent, so a write through this handle needs no earlier
// setup.
std::unique_ptr<platform::RegistryKey> cleProduit()
{
    return platform::current().registry().openKey(kCle, platform::KeyAccess::Create);
}

// Reads one string while bypassing TCoordEtablissement. The markers "<no key>" and "<missing>" let
// a test tell an absent key from an absent value, and both from an empty string.
QString lireBrut(const char16_t* valeur)
{
    auto cle = platform::current().registry().openKey(kCle, platform::KeyAccess::ReadOnly);
    if (!cle)
        return u"<no key>"_s;
    auto texte = cle->readString(valeur);
    return texte ? QString::fromStdU16String(*texte) : u"<missing>"_s;
}

// A complete record with all eight details set, some of them non-ASCII, used as the known input
// for storing and comparing.
TCoordEtablissement exemple()
{
    TCoordEtablissement c;
    c.SetCoord(u"Lycée Jean-Moulin"_s, u"12, rue des Écoles"_s, u"69003"_s, u"Lyon"_s,
        u"0690026D"_s, u"04 78 00 00 00"_s, u"04 78 00 00 01"_s, u"ce.0690026d@ac-lyon.fr"_s);
    return c;
}

// All eight details are compared one by one, so a failure names the field that differs.
void expectSame(const TCoordEtablissement& a, const TCoordEtablissement& b)
{
    EXPECT_EQ(a.Nom, b.Nom);
    EXPECT_EQ(a.Adresse, b.Adresse);
    EXPECT_EQ(a.CodePostal, b.CodePostal);
    EXPECT_EQ(a.Ville, b.Ville);
    EXPECT_EQ(a.RNE, b.RNE);
    EXPECT_EQ(a.Telephone, b.Telephone);
    EXPECT_EQ(a.Fax, b.Fax);
    EXPECT_EQ(a.Mail, b.Mail);
}

} // namespace

// Get hands back one shared object, so a setter called through one reference is seen through the
// other. A direct construction must throw install::Exception with this exact message, so FAIL runs
// only if it does not.
TEST(TConfig, IsOneObjectReachedOnlyThroughGet)
{
    TConfig& a = TConfig::Get();
    TConfig& b = TConfig::Get();
    EXPECT_EQ(&a, &b);
    a.SetCopieFichierOk(true);
    EXPECT_TRUE(b.CopieFichierOk());
    a.SetCopieFichierOk(false);
    EXPECT_FALSE(b.CopieFichierOk());

    try {
        TConfig direct;
        FAIL() << "constructed directly";
    } catch (const vex::install::Exception& e) {
        EXPECT_EQ(e.Message(), u"Don't call me directly!"_s);
    }
}

// This test reads the shared object without reinitialising it, so these values must be the ones
// left after the other tests' setters.
TEST(TConfig, HoldsTheNetworkEditionAndItsKey)
{
    const TConfig& config = TConfig::Get();
    EXPECT_EQ(config.ExeName(), u"chrwres.exe"_s);
    EXPECT_EQ(config.GetCleRegistreProduit(), u"\\Software\\VEXCD\\CHR"_s);
    EXPECT_EQ(config.WindowsVersion(), 4); // Linux stands for a Windows outside the NT line
}

TEST(TConfig, StartsWithTheValuesOfItsFields)
{
    // Each pass installs a test platform reporting the given version. Reinitialiser is called
    // before Get, so the object is rebuilt and reads that platform's version.
    for (const int windows : { 4, 6 }) {
        SCOPED_TRACE(windows);
        vex::test::TestPlatform plateforme;
        plateforme.version = windows;
        platform::setCurrent(&plateforme);
        TConfig::Reinitialiser();
        TConfig& config = TConfig::Get();
        const TCoordEtablissement& coordonnees = config.CoordonneesEtablissement();
        // Each row holds a field name, its value as text and the expected value, so the single
        // EXPECT below reports which field is wrong.
        const struct {
            const char* champ;
            QString valeur;
            QString initiale;
        } champs[] = {
            { "WindowsVersion", QString::number(config.WindowsVersion()),
                QString::number(windows) },
            { "IsInstallation", config.IsInstallation() ? u"true"_s : u"false"_s, u"true"_s },
            { "RegistreLogiciel", config.RegistreLogiciel(), u"CHR"_s },
            { "NomLogiciel", config.NomLogiciel(), u"Chronalis"_s },
            { "ExeName", config.ExeName(), u"chrwres.exe"_s },
            { "DossierInstall", config.DossierInstall(), QString() },
            { "CopieFichierOk", config.CopieFichierOk() ? u"true"_s : u"false"_s, u"false"_s },
            { "VersionLogiciel", config.VersionLogiciel(), u"22"_s },
            // A new empty record: the eight details.
            { "CoordonneesEtablissement",
                QStringList { coordonnees.Nom, coordonnees.Adresse, coordonnees.CodePostal,
                    coordonnees.Ville, coordonnees.RNE, coordonnees.Telephone, coordonnees.Fax,
                    coordonnees.Mail }
                    .join(u'|'),
                u"|||||||"_s },
        };
        // The expected record text is seven bars, because eight empty details joined with '|' give
        // seven separators.
        for (const auto& c : champs)
            EXPECT_EQ(c.valeur, c.initiale) << c.champ;
        // The current platform is cleared before plateforme, a loop local, is destroyed at the end
        // of the pass.
        platform::setCurrent(nullptr);
    }
}

// Only one trailing delimiter is removed, backslash or slash: a doubled slash keeps one. A path
// without a delimiter is left alone, and an empty path stays empty.
TEST(TConfig, SetDossierInstallDropsOneTrailingDelimiter)
{
    const struct {
        QString given;
        QString stored;
    } cases[] = {
        { u"C:\\Programmes\\chronalis\\"_s, u"C:\\Programmes\\chronalis"_s },
        { u"C:\\Programmes\\chronalis"_s, u"C:\\Programmes\\chronalis"_s },
        { u"/srv/Chronalis/"_s, u"/srv/Chronalis"_s },
        { u"/srv/Chronalis//"_s, u"/srv/Chronalis/"_s },
        { QString(), QString() },
    };
    TConfig& config = TConfig::Get();
    for (const auto& c : cases) {
        config.SetDossierInstall(c.given);
        EXPECT_EQ(config.DossierInstall(), c.stored) << c.given.toStdString();
    }
    // IsInstallation always reads the opposite of the last value given to SetDesinstallation.
    config.SetDesinstallation(true);
    EXPECT_FALSE(config.IsInstallation());
    config.SetDesinstallation(false);
    EXPECT_TRUE(config.IsInstallation());
}

// An empty setting falls back to the executable's folder, and one '/' is appended either way. The
// empty call at the end puts the shared object back for later tests.
TEST(TConfig, ProgramFolderIsTheExecutablesWithItsDelimiter)
{
    TConfig& config = TConfig::Get();
    config.SetRepertoireProgramme({});
    EXPECT_EQ(config.GetRepertoireProgramme(), QCoreApplication::applicationDirPath() + u'/');
    config.SetRepertoireProgramme(u"/media/setup"_s);
    EXPECT_EQ(config.GetRepertoireProgramme(), u"/media/setup/"_s);
    config.SetRepertoireProgramme({});
}

// While the test root's usr/local/lib exists, its path is returned and show is never called. After
// the folder is removed, the result is empty and show receives exactly one message ending in code
// 2.
TEST(TConfig, SystemFolderOrItsFailureMessage)
{
    const TConfig& config = TConfig::Get();
    QStringList shown;
    const auto show = [&](const QString& text) { shown << text; };
    EXPECT_EQ(config.GetRepertoireSysteme(show),
        QString::fromStdString((vex::test::root() / "usr/local/lib").string()));
    EXPECT_TRUE(shown.isEmpty());

    fs::remove_all(vex::test::root() / "usr/local/lib");
    EXPECT_EQ(config.GetRepertoireSysteme(show), QString());
    EXPECT_EQ(shown,
        QStringList { u"Une erreur  est survenue à l'identification du répertoire système "
                      u"(code 2)"_s });
}

// With no value stored the result is empty, and a key holding only another value still gives
// empty. Only a stored Emplacement value is returned.
TEST(TConfig, LireEmplacementGivesEmptyWhenKeyOrValueIsMissing)
{
    const TConfig& config = TConfig::Get();
    EXPECT_EQ(config.LireEmplacement(), QString());
    cleProduit()->writeString(u"Name", u"x");
    EXPECT_EQ(config.LireEmplacement(), QString());
    cleProduit()->writeString(u"Emplacement", u"/srv/Chronalis");
    EXPECT_EQ(config.LireEmplacement(), u"/srv/Chronalis"_s);
}

TEST(TConfig, LireEmplacementOnACorruptStoreGivesEmpty)
{
    // The store file is overwritten with text that is not an export. Reading the location and
    // checking completeness then fail quietly, and storing returns -1 instead of throwing.
    std::ofstream(platform::LinuxPlatform::registryStoreFile()) << "not a registry export\n";
    EXPECT_EQ(TConfig::Get().LireEmplacement(), QString());
    EXPECT_FALSE(TCoordEtablissement::CoordonneesCompletes());
    EXPECT_EQ(exemple().EnregistrerCoordonnees(), -1);
}

// This pins the exact output for the stored seed, so any change to the generator shows up here.
TEST(CoderCoordonnee, KeepsTheGeneratorOfStoredValues)
{
    // Values stored by earlier installations must still read back.
    EXPECT_EQ(TCoordEtablissement::CoderCoordonnee(
                  TCoordEtablissement::GraineCoordonnees, u"Chronalis"_s),
        u"\"nEovPSuo"_s);
    EXPECT_EQ(TCoordEtablissement::CoderCoordonnee(
                  TCoordEtablissement::GraineCoordonnees, u"Lycée Jean-Moulin"_s),
        u"-yTé} uy}nCMoulon"_s);
}

// Applying CoderCoordonnee twice with one seed gives the text back and keeps its length. Units at
// 128 or above pass through unchanged, and the last check shows that plain ASCII does change.
TEST(CoderCoordonnee, TwoPassesGiveTheTextBack)
{
    const QString texts[] = {
        QString(), u"Lycée Jean-Moulin"_s, u"12, rue de l'Église (bât. C) ; n°3 & 4 - ç è é à ù"_s,
        u"0690026D"_s, u"ce.0690026d@ac-lyon.fr!\"#$%*+/<=>?[]^_`{|}"_s,
        u"Ωμέγα 東京"_s, // beyond U+007F: never changed
    };
    const quint32 seed = TCoordEtablissement::GraineCoordonnees;
    for (const QString& text : texts) {
        const QString scrambled = TCoordEtablissement::CoderCoordonnee(seed, text);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(TCoordEtablissement::CoderCoordonnee(seed, scrambled), text)
            << text.toStdString();
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i).unicode() >= 128) {
                EXPECT_EQ(scrambled.at(i), text.at(i));
            }
    }
    EXPECT_NE(TCoordEtablissement::CoderCoordonnee(seed, u"Lyon"_s), u"Lyon"_s);
}

TEST(CoordEtablissement, StoresScrambledAndReadsBack)
{
    const TCoordEtablissement saisies = exemple();
    ASSERT_EQ(saisies.EnregistrerCoordonnees(), 1);

    // After storing, the raw Name value must differ from the plain name and equal its scrambled
    // form.
    EXPECT_NE(lireBrut(u"Name"), saisies.Nom);
    EXPECT_EQ(lireBrut(u"Name"),
        TCoordEtablissement::CoderCoordonnee(TCoordEtablissement::GraineCoordonnees, saisies.Nom));
    // These are the names the eight details are stored under. Every one must exist after a
    // successful store, empty details included.
    const char16_t* noms[] = { u"Name", u"Adr", u"CdP", u"Town", u"ENum", u"Let", u"Xaf", u"@" };
    for (const char16_t* nom : noms)
        EXPECT_NE(lireBrut(nom), u"<missing>"_s) << QString::fromUtf16(nom).toStdString();

    // Reading back into a fresh record must give the stored record, and it must count as complete.
    TCoordEtablissement lues;
    lues.LireCoordonnees();
    expectSame(lues, saisies);
    EXPECT_TRUE(TCoordEtablissement::CoordonneesCompletes());
}

// Equal plain texts give equal stored texts whatever the field, and an empty detail is stored as
// an empty string rather than left out.
TEST(CoordEtablissement, SameTextsAreStoredAlike)
{
    TCoordEtablissement c;
    c.SetCoord(u"Paris"_s, u"Paris"_s, {}, u"Paris"_s, {}, {}, {}, {});
    ASSERT_EQ(c.EnregistrerCoordonnees(), 1);
    EXPECT_EQ(lireBrut(u"Name"), lireBrut(u"Town"));
    EXPECT_EQ(lireBrut(u"Name"), lireBrut(u"Adr"));
    EXPECT_EQ(lireBrut(u"CdP"), QString());
}

// Completeness needs the name, address, postal code and town. The second case fills all four other
// details, and it still fails without a town.
TEST(CoordEtablissement, CompleteNeedsNameAddressPostalCodeAndTown)
{
    const struct {
        QStringList values; // Nom, Adresse, CodePostal, Ville, RNE, Telephone, Fax, Mail
        bool complete;
    } cases[] = {
        { { u"L"_s, u"A"_s, u"69003"_s, u"Lyon"_s, {}, {}, {}, {} }, true },
        { { u"L"_s, u"A"_s, u"69003"_s, {}, u"R"_s, u"T"_s, u"F"_s, u"M"_s }, false },
        { { u"L"_s, {}, u"69003"_s, u"Lyon"_s, {}, {}, {}, {} }, false },
        { { {}, u"A"_s, u"69003"_s, u"Lyon"_s, {}, {}, {}, {} }, false },
        { { u"L"_s, u"A"_s, {}, u"Lyon"_s, {}, {}, {}, {} }, false },
    };
    // Checked before any write, while the store holds no product key.
    EXPECT_FALSE(TCoordEtablissement::CoordonneesCompletes()); // no key at all
    for (const auto& c : cases) {
        TCoordEtablissement coord;
        const QStringList& v = c.values;
        coord.SetCoord(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        ASSERT_EQ(coord.EnregistrerCoordonnees(), 1);
        EXPECT_EQ(TCoordEtablissement::CoordonneesCompletes(), c.complete)
            << v.join(u'|').toStdString();
    }
}

// With no product key, LireCoordonnees leaves the record untouched. Once the key exists without
// the detail values, every field reads back empty.
TEST(CoordEtablissement, MissingKeyKeepsTheRecordAndEmptyKeyEmptiesIt)
{
    TCoordEtablissement coord = exemple();
    coord.LireCoordonnees();
    expectSame(coord, exemple());

    cleProduit()->writeString(u"Emplacement", u"/srv/Chronalis");
    coord.LireCoordonnees();
    expectSame(coord, TCoordEtablissement());
}

namespace {

// A store that refuses one value, as a full disk would: what cannot be made to happen on
// purpose with the real store.
class CleDefaillante final : public platform::RegistryKey {
public:
    // Wraps a real key and passes every call through to it, except a string write to the one
    // refused name.
    CleDefaillante(std::unique_ptr<platform::RegistryKey> real, std::u16string refused)
        : real_(std::move(real))
        , refused_(std::move(refused))
    { }
    std::optional<std::u16string> readString(std::u16string_view name) const override
    {
        return real_->readString(name);
    }
    void writeString(std::u16string_view name, std::u16string_view value) override
    {
        // Only string writes are refused; writeDword below forwards every name.
        if (name == refused_)
            throw platform::PlatformError("disk full", 28);
        real_->writeString(name, value);
    }
    std::optional<std::uint32_t> readDword(std::u16string_view name) const override
    {
        return real_->readDword(name);
    }
    void writeDword(std::u16string_view name, std::uint32_t value) override
    {
        real_->writeDword(name, value);
    }
    bool deleteValue(std::u16string_view name) override { return real_->deleteValue(name); }
    std::vector<std::u16string> valueNames() const override { return real_->valueNames(); }
    std::vector<std::u16string> subKeyNames() const override { return real_->subKeyNames(); }

private:
    std::unique_ptr<platform::RegistryKey> real_;
    std::u16string refused_;
};

// Every key this registry opens is wrapped to refuse the Town value, and a null key from the real
// registry stays null.
class RegistreDefaillant final : public platform::Registry {
public:
    explicit RegistreDefaillant(platform::Registry& real)
        : real_(real)
    { }
    std::unique_ptr<platform::RegistryKey> openKey(
        std::u16string_view path, platform::KeyAccess access) override
    {
        auto key = real_.openKey(path, access);
        return key ? std::make_unique<CleDefaillante>(std::move(key), u"Town") : nullptr;
    }
    bool keyExists(std::u16string_view path) override { return real_.keyExists(path); }
    bool deleteKey(std::u16string_view path) override { return real_.deleteKey(path); }

private:
    platform::Registry& real_;
};

class PlateformeDefaillante final : public vex::test::TestPlatform {
public:
    // The test platform's registry is replaced by the failing one. That registry wraps the
    // built-in registry, so accepted values still reach the real store that lireBrut reads.
    PlateformeDefaillante() { registryOverride = &defaillant_; }

private:
    RegistreDefaillant defaillant_ { platform::builtIn().registry() };
};

} // namespace

// The store stops at the refused Town value and returns -1. CdP, written before Town, stays
// stored, while Town and the later @ are absent.
TEST(CoordEtablissement, AFailedWriteGivesMinusOneAndKeepsEarlierValues)
{
    PlateformeDefaillante plateforme;
    EXPECT_EQ(exemple().EnregistrerCoordonnees(plateforme), -1);
    EXPECT_EQ(lireBrut(u"CdP"),
        TCoordEtablissement::CoderCoordonnee(TCoordEtablissement::GraineCoordonnees, u"69003"_s));
    EXPECT_EQ(lireBrut(u"Town"), u"<missing>"_s);
    EXPECT_EQ(lireBrut(u"@"), u"<missing>"_s);
}

// --- a user without write rights on the store ---

TEST(LectureSansDroits, ReadsWithoutWriteRights)
{
    // A location and a full record are stored first, then the store file is made read-only for
    // everyone.
    cleProduit()->writeString(u"Emplacement", u"/srv/Chronalis");
    ASSERT_EQ(exemple().EnregistrerCoordonnees(), 1);
    fs::permissions(platform::LinuxPlatform::registryStoreFile(),
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // The lambda's report comes back as one text, and an empty result means no child could be run,
    // so the test is skipped.
    const std::optional<std::string> sortie = vex::test::runAsNobody([] {
        TCoordEtablissement coord;
        coord.LireCoordonnees();
        return u"EMPLACEMENT=%1\nNOM=%2\nVILLE=%3\nCOMPLETES=%4\nENREGISTRER=%5\n"_s
            .arg(TConfig::Get().LireEmplacement(), coord.Nom, coord.Ville)
            .arg(TCoordEtablissement::CoordonneesCompletes() ? 1 : 0)
            .arg(coord.EnregistrerCoordonnees())
            .toStdString();
    });
    if (!sortie)
        GTEST_SKIP() << "cannot run a child process as nobody here";
    const QString out = QString::fromStdString(*sortie);
    // Each line is checked on its own, so the report may hold the lines in any order. As that
    // user, reading gives the stored location and details, while storing returns -1.
    EXPECT_TRUE(out.contains(u"EMPLACEMENT=/srv/Chronalis\n"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"NOM=Lycée Jean-Moulin\n"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"VILLE=Lyon\n"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"COMPLETES=1\n"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"ENREGISTRER=-1\n"_s)) << out.toStdString();
}
