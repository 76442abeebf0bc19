#include "as_nobody.h"
#include "install/core/UConfig.h"
#include "install/wizard/Deploiement.h"
#include "media_builder.h"
#include "recording_window.h"
#include "test_environment.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vex::install {
namespace {

namespace fs = std::filesystem;
using test::filesUnder;
using test::MediaBuilder;
using test::ownerWritable;
using test::readFile;

// Another Windows version, recording the hidden command lines.
class PlateformeEnregistree : public test::TestPlatform {
public:
    PlateformeEnregistree()
    {
        version = 4;
        recordHiddenLines = true;
    }
    std::vector<std::string>& lignes = hiddenLines;
};

QString texte(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

class DeploiementTest : public ::testing::Test {
protected:
    fs::path media = test::root() / "media";
    fs::path D = test::root() / "srv" / "Chronalis";
    fs::path S = test::root() / "usr" / "local" / "lib";
    PlateformeEnregistree plateforme;
    test::RecordingWindow fenetre;
    QStringList& messages = fenetre.texts;
    int& ticks = fenetre.steps;

    ContexteDeploiement contexte() const
    {
        ContexteDeploiement c;
        c.RepertoireProgramme = texte(media) + u'/';
        c.DossierInstall = texte(D);
        c.RegistreLogiciel = u"CHR"_s;
        c.ExeName = u"chrwres.exe"_s;
        c.VersionLogiciel = u"22"_s;
        c.CleRegistreProduit = u"\\Software\\VEXCD\\CHR"_s;
        c.WindowsVersion = plateforme.version.value_or(4);
        return c;
    }

    TDeploiement moteur() { return TDeploiement(plateforme, contexte(), fenetre); }

    // The installation page's sequence.
    bool installer()
    {
        TDeploiement deploiement = moteur();
        deploiement.PreparerInstallation();
        deploiement.CopierFichiers(TConfig::Get());
        return TerminerInstallation(TConfig::Get());
    }

    std::optional<std::u16string> emplacement()
    {
        auto cle = plateforme.registry().openKey(
            u"\\SOFTWARE\\VEXCD\\CHR", platform::KeyAccess::ReadOnly);
        return cle ? cle->readString(u"Emplacement") : std::nullopt;
    }

    // The one message that starts with `etape`, empty when there is none.
    QString messageEtape(const QString& etape) const
    {
        QStringList trouves;
        for (const QString& m : messages) {
            if (m.startsWith(etape))
                trouves << m;
        }
        EXPECT_LE(trouves.size(), 1) << trouves.join(u'\n').toStdString();
        return trouves.value(0);
    }
};

TEST_F(DeploiementTest, InstallsEveryPartOfTheMediaInItsPlace)
{
    MediaBuilder::standard(media);
    ASSERT_TRUE(installer()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_GT(ticks, 10);

    const std::map<std::string, std::string> attendus = {
        { "chrwres.exe", "programme 22" },
        { "_logver.lic", "CHR;22;2.4;CHR;Chronalis Réseau" },
        { "Modeles/Lettres/lettre.rtf", "lettre" },
        { "Protege/lecture.txt", "lecture seule" },
        { "chrclient.exe", "client du produit" },
        { "client.exe", "client réseau" },
        { "deploi.txt", "déploiement" },
        // The SSL libraries stay out of the top folder, not out of its sub-folders.
        { "midas.dll", "midas" },
        { "ancien/libeay32.dll", "ssl ancien" },
        { "dll/libeay32.dll", "ssl 1" },
        { "dll/SSLEAY32.DLL", "ssl 2" },
        { "dll/midas.dll", "midas" },
        { "dll/ancien/libeay32.dll", "ssl ancien" },
        { "commun.bpl", "commun" },
        { "vexinstall.exe", "centre de téléchargement" },
        { "wssntconfig.ini", "[Proxy]\r\n" },
    };
    EXPECT_EQ(filesUnder(D), attendus);
    EXPECT_EQ(readFile(S / "libeay32.dll"), "ssl 1");
    EXPECT_EQ(readFile(S / "SSLEAY32.DLL"), "ssl 2");
    EXPECT_EQ(readFile(S / "ancien" / "libeay32.dll"), "ssl ancien");

    // Read-only files and folders of the media arrive with only the archive attribute.
    for (const auto& [chemin, contenu] : attendus)
        EXPECT_TRUE(ownerWritable(D / chemin)) << chemin;
    EXPECT_TRUE(fs::is_directory(D / "Protege"));
    EXPECT_TRUE(ownerWritable(S / "midas.dll"));

    EXPECT_EQ(emplacement(), D.u16string());
    EXPECT_TRUE(TConfig::Get().CopieFichierOk());
}

TEST_F(DeploiementTest, TheContextHoldsFalseDuringThePlanAndTheOutcomeAtItsLastStep)
{
    for (const bool programme : { true, false }) {
        fs::remove_all(media);
        MediaBuilder::standard(media);
        if (!programme)
            fs::remove_all(media / "ishield/CHRr/22");
        TConfig::Get().SetCopieFichierOk(true);
        std::vector<bool> vus;
        test::RecordingWindow suivi([&vus] { vus.push_back(TConfig::Get().CopieFichierOk()); });
        TDeploiement deploiement(plateforme, contexte(), suivi);
        EXPECT_EQ(deploiement.CopierFichiers(TConfig::Get()), programme);
        ASSERT_GT(vus.size(), 2u);
        EXPECT_EQ(std::count(vus.begin(), vus.end() - 1, true), 0) << programme;
        EXPECT_EQ(vus.back(), programme);
    }
}

TEST_F(DeploiementTest, ReinstallReplacesMediaFilesAndKeepsTheOthers)
{
    MediaBuilder::standard(media, /*withSettings=*/false);
    MediaBuilder existant(D);
    existant.file("CHRWRES.EXE", "ancien programme", true);
    existant.file("libeay32.dll", "ancien ssl");
    existant.file("Ssleay32.Dll", "ancien ssl 2");
    existant.file("MONO.EXE", "ancien runtime");
    existant.file("base/donnees.chr", "données de l'établissement");
    existant.file("wssntconfig.ini", "[Proxy]\r\nServeur=mien\r\n");

    ASSERT_TRUE(installer()) << messages.join(u'\n').toStdString();

    const std::map<std::string, std::string> fichiers = filesUnder(D);
    EXPECT_EQ(fichiers.count("CHRWRES.EXE"), 0u);
    EXPECT_EQ(fichiers.at("chrwres.exe"), "programme 22");
    for (const char* parti : { "libeay32.dll", "Ssleay32.Dll", "SSLEAY32.DLL", "MONO.EXE" })
        EXPECT_EQ(fichiers.count(parti), 0u) << parti;
    EXPECT_EQ(fichiers.at("base/donnees.chr"), "données de l'établissement");
    EXPECT_EQ(fichiers.at("wssntconfig.ini"), "[Proxy]\r\nServeur=mien\r\n");
}

// The media's download settings name the vendor's servers and signing key: an installation
// that left them behind would start a download centre that refuses every package.
TEST_F(DeploiementTest, TheMediasDownloadSettingsGoBesideTheDownloadCentre)
{
    MediaBuilder::standard(media);
    MediaBuilder(media).file("commun/VexInstall.INI", "[web]\r\nhost = 127.0.0.1\r\n", true);
    MediaBuilder(D).file("vexinstall.ini", "[web]\r\nhost = ancien\r\n");
    ASSERT_TRUE(installer()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(readFile(D / "vexinstall.ini"), "[web]\r\nhost = 127.0.0.1\r\n");
    EXPECT_TRUE(ownerWritable(D / "vexinstall.ini"));
}

TEST_F(DeploiementTest, AFolderAndItsMaskCopyTheSameFiles)
{
    MediaBuilder::standard(media);
    const QString dossier = texte(media / "ishield" / "CHRr" / "22");
    const QString formes[] = { dossier, dossier + u"/*.*"_s, u"  "_s + dossier + u"/ \t"_s,
        u" "_s + dossier + u"/*.* "_s };
    std::optional<std::map<std::string, std::string>> reference;
    int n = 0;
    for (const QString& forme : formes) {
        const fs::path cible = test::root() / ("copie" + std::to_string(n++));
        const BilanCopie bilan = moteur().CopierDossier(forme, texte(cible), false);
        EXPECT_TRUE(bilan.Ok() && bilan.SourceTrouvee) << forme.toStdString();
        const auto fichiers = filesUnder(cible);
        EXPECT_EQ(fichiers.size(), 4u);
        if (reference)
            EXPECT_EQ(fichiers, *reference) << forme.toStdString();
        else
            reference = fichiers;
    }
}

TEST_F(DeploiementTest, FirewallRuleOnlyFromVersionFive)
{
    struct Cas {
        int version;
        bool regle;
    };
    for (const Cas cas : { Cas { 4, false }, Cas { 5, true }, Cas { 6, true } }) {
        plateforme.version = cas.version;
        plateforme.lignes.clear();
        moteur().AjouterRegleParefeu();
        if (!cas.regle) {
            EXPECT_TRUE(plateforme.lignes.empty()) << cas.version;
            continue;
        }
        ASSERT_EQ(plateforme.lignes.size(), 1u) << cas.version;
        EXPECT_EQ(plateforme.lignes.front(),
            "cmd /C netsh firewall set allowedprogram \"" + D.string()
                + "\\vexinstall.exe\" vexinstall");
    }
    EXPECT_EQ(LigneRegleParefeu(u"C:\\Chronalis"_s),
        u"cmd /C netsh firewall set allowedprogram \"C:\\Chronalis\\vexinstall.exe\" vexinstall"_s);
    // A quote would close the path and hand the rest to the command interpreter.
    EXPECT_TRUE(LigneRegleParefeu(u"C:\\a\" & del x & \""_s).isEmpty());
}

TEST_F(DeploiementTest, ThePlanAddsTheFirewallRuleOnVersionSix)
{
    MediaBuilder::standard(media);
    plateforme.version = 6;
    ASSERT_TRUE(installer());
    ASSERT_EQ(plateforme.lignes.size(), 1u);
    EXPECT_NE(plateforme.lignes.front().find(D.string() + "\\vexinstall.exe\""), std::string::npos);
}

TEST_F(DeploiementTest, LargeFilesKeepTheWindowAlive)
{
    MediaBuilder m(media);
    std::string gros(40 << 20, 'x');
    m.file("grand/gros.bin", gros);
    ticks = 0;
    const BilanCopie bilan
        = moteur().CopierDossier(texte(media / "grand"), texte(test::root() / "copie"), false);
    EXPECT_TRUE(bilan.Ok());
    EXPECT_EQ(fs::file_size(test::root() / "copie" / "gros.bin"), gros.size());
    // One step per 8 MB chunk beside those of the file operations.
    EXPECT_GE(ticks, 5 + 4);
}

TEST_F(DeploiementTest, EveryFileMovesTheMarkerAlikeWhateverItsFate)
{
    // Two steps per folder before its listing and one after it, three per file: empty files,
    // so that no chunk of data adds its own. Copied, left out or refused alike.
    struct Cas {
        const char* nom;
        bool excludeSsl;
        bool tube; // a pipe, which the copy refuses
    };
    const fs::path source = test::root() / "source";
    for (const Cas cas : { Cas { "midas.dll", true, false }, Cas { "libeay32.dll", false, false },
             Cas { "LIBEAY32.DLL", true, false }, Cas { "tube.dll", false, true } }) {
        fs::remove_all(source);
        MediaBuilder m(source);
        if (cas.tube)
            ASSERT_EQ(::mkfifo((source / cas.nom).c_str(), 0644), 0);
        else
            m.file(cas.nom, "");
        ticks = 0;
        moteur().CopierDossier(texte(source), texte(test::root() / "cible"), cas.excludeSsl);
        EXPECT_EQ(ticks, 2 + 3 + 1) << cas.nom;
    }
}

// Faults that stop even root: a destination taken by a folder, sources that are no files,
// folders that cannot be created, no system directory.
struct CasEchec {
    const char* nom;
    void (*preparer)(const fs::path& media, const fs::path& D, const fs::path& S);
    const QString* etape;
    const char* contient; // in the step's message, after the folder D is put for "%D"
};

class EchecTest : public DeploiementTest, public ::testing::WithParamInterface<CasEchec> { };

TEST_P(EchecTest, IsListedInItsStepAndThePlanGoesOn)
{
    const CasEchec& cas = GetParam();
    MediaBuilder::standard(media);
    fs::create_directories(D);
    cas.preparer(media, D, S);

    EXPECT_FALSE(installer());
    EXPECT_FALSE(TConfig::Get().CopieFichierOk());
    const QString message = messageEtape(*cas.etape);
    EXPECT_TRUE(message.endsWith(u')')) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(cas.contient).replace(u"%D"_s, texte(D))))
        << message.toStdString();
    // The later steps still ran, and the location was recorded first.
    EXPECT_TRUE(fs::exists(D / "vexinstall.exe")) << messages.join(u'\n').toStdString();
    EXPECT_EQ(emplacement(), D.u16string());
}

INSTANTIATE_TEST_SUITE_P(Deploiement, EchecTest,
    ::testing::Values(CasEchec { "destination_taken_by_a_folder",
                          [](const fs::path&, const fs::path& D, const fs::path&) {
                              MediaBuilder(D).file("chrwres.exe/garde.txt", "un dossier à ce nom");
                          },
                          &textes::EtapeProgramme, "fichier non copié : %D/chrwres.exe (" },
        CasEchec { "source_is_a_pipe",
            [](const fs::path& media, const fs::path&, const fs::path&) {
                ASSERT_EQ(::mkfifo((media / "commun/_dll/tube.bpl").c_str(), 0644), 0);
            },
            &textes::EtapeCommuns, "fichier non copié : %D/tube.bpl (" },
        CasEchec { "source_is_a_dangling_link",
            [](const fs::path& media, const fs::path&, const fs::path&) {
                fs::create_symlink(media / "nulle-part.dll", media / "ishield/client/lien.dll");
            },
            &textes::EtapeFichiers, "fichier non copié : %D/lien.dll (" },
        CasEchec { "folder_whose_place_is_a_file",
            [](const fs::path&, const fs::path& D, const fs::path&) {
                MediaBuilder(D).file("dll", "un fichier");
            },
            &textes::EtapeDll, "dossier non créé : %D/dll" },
        CasEchec { "missing_program_folder",
            [](const fs::path& media, const fs::path&, const fs::path&) {
                fs::remove_all(media / "ishield/CHRr/22");
            },
            &textes::EtapeProgramme, "dossier source introuvable : " },
        CasEchec { "no_system_directory",
            [](const fs::path&, const fs::path&, const fs::path& S) { fs::remove_all(S); },
            &textes::EtapeDll, "(répertoire système introuvable)" }),
    [](const ::testing::TestParamInfo<CasEchec>& cas) { return std::string(cas.param.nom); });

TEST_F(DeploiementTest, PermissionFailuresAreListedForAnOrdinaryUser)
{
    MediaBuilder m(media);
    m.file("lisible/a.txt", "a");
    m.file("lisible/b.txt", "b");
    fs::permissions(m.file("secret/cache.txt", "caché"), fs::perms::none);
    m.file("secret/visible.txt", "visible");
    // A folder of root's that nobody may not write, holding a read-only copy of a.txt.
    const fs::path verrouille = test::makeFolder("verrouille");
    MediaBuilder(verrouille).file("a.txt", "ancien a", true);
    const fs::path ouvert = test::makeFolder("ouvert");
    ASSERT_EQ(::chown(ouvert.c_str(), test::nobodyUid(), test::nobodyGid()), 0);

    const std::optional<std::string> sortie = test::runAsNobody([&] {
        QStringList echecs
            = moteur().CopierDossier(texte(media / "lisible"), texte(verrouille), false).Echecs;
        echecs << moteur().CopierDossier(texte(media / "secret"), texte(ouvert), false).Echecs;
        return echecs.join(u'\n').toStdString();
    });
    if (!sortie)
        GTEST_SKIP() << "cannot run a child process as nobody here";
    // The reasons are the system's own words, in the user's language.
    QStringList echecs;
    for (const QString& echec : QString::fromStdString(*sortie).split(u'\n'))
        echecs << echec.section(u" ("_s, 0, 0);
    EXPECT_EQ(echecs,
        QStringList({ u"fichier non copié : "_s + texte(verrouille / "a.txt"),
            u"fichier non copié : "_s + texte(verrouille / "b.txt"),
            u"fichier non copié : "_s + texte(ouvert / "cache.txt") }));
    EXPECT_EQ(readFile(verrouille / "a.txt"), "ancien a");
    EXPECT_EQ(readFile(ouvert / "visible.txt"), "visible");
    EXPECT_FALSE(fs::exists(ouvert / "cache.txt"));
}

TEST_F(DeploiementTest, NoSystemDirectoryIsToldAndNothingLandsElsewhere)
{
    MediaBuilder::standard(media);
    fs::remove_all(S);
    const fs::path ici = test::makeFolder("courant");
    const fs::path avant = fs::current_path();
    fs::current_path(ici);
    EXPECT_FALSE(installer());
    fs::current_path(avant);
    EXPECT_TRUE(fs::is_empty(ici));
    EXPECT_FALSE(fs::exists(S));
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.front(),
        u"Une erreur  est survenue à l'identification du répertoire système (code 2)"_s);
    // The installation folder still gets its libraries.
    EXPECT_EQ(readFile(D / "dll" / "libeay32.dll"), "ssl 1");
    EXPECT_TRUE(fs::exists(D / "midas.dll"));
}

TEST_F(DeploiementTest, AnInstallationFolderThatCannotBeMadeStopsWithOneMessage)
{
    MediaBuilder::standard(media);
    D = test::root() / "absent" / "Chronalis";
    EXPECT_FALSE(installer());
    EXPECT_FALSE(fs::exists(D.parent_path()));
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages[0], textes::EtapeProgramme + u"dossier non créé : "_s + texte(D) + u')');
    // Nothing went anywhere else, and the location was recorded first.
    EXPECT_TRUE(filesUnder(S).empty());
    EXPECT_EQ(emplacement(), D.u16string());
}

TEST_F(DeploiementTest, TheVendorsSettingsOfTheMediaGoBesideTheDownloadCentre)
{
    for (bool surLeMedia : { true, false }) {
        SCOPED_TRACE(surLeMedia);
        fs::remove_all(media);
        MediaBuilder m = MediaBuilder::standard(media);
        if (surLeMedia)
            m.file("commun/vexinstall.ini", "[web]\nhost = 127.0.0.1\n", true);
        else
            MediaBuilder(D).file("vexinstall.ini", "réglages du poste");
        EXPECT_TRUE(installer()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(readFile(D / "vexinstall.ini"),
            surLeMedia ? "[web]\nhost = 127.0.0.1\n" : "réglages du poste");
        EXPECT_TRUE(ownerWritable(D / "vexinstall.ini"));
    }
}

// The Linux platform raising an error while it copies one file name.
class CopieRefusee : public PlateformeEnregistree {
public:
    std::error_code copyFile(
        const fs::path& de, const fs::path& vers, const std::function<void()>& entre) override
    {
        if (vers.filename() == "midas.dll")
            throw platform::PlatformError("copie refusée : " + vers.string());
        return PlateformeEnregistree::copyFile(de, vers, entre);
    }
};

TEST_F(DeploiementTest, AnErrorRaisedForOneFileIsToldOnceInItsStep)
{
    MediaBuilder::standard(media);
    CopieRefusee refus;
    TDeploiement deploiement(refus, contexte(), fenetre);
    deploiement.PreparerInstallation();
    EXPECT_FALSE(deploiement.CopierFichiers(TConfig::Get()));
    // "midas.dll" goes to S and D (one step), then to D/dll (the next): each refusal is
    // listed once, in its step's message, and never in a box of its own.
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    for (const QString& message : messages)
        EXPECT_TRUE(message.startsWith(textes::EtapeDll)) << message.toStdString();
    EXPECT_EQ(messages.join(u'\n').count(u"copie refusée : "_s), 3);
    EXPECT_TRUE(fs::exists(D / "vexinstall.exe"));
}

TEST_F(DeploiementTest, ABlankInstallationFolderCopiesNothingAnywhere)
{
    MediaBuilder::standard(media);
    const fs::path ici = test::makeFolder("courant");
    const fs::path avant = fs::current_path();
    for (const char* blanc : { "", " \t" }) {
        D = blanc;
        messages.clear();
        fs::current_path(ici);
        const bool ok = installer();
        fs::current_path(avant);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(fs::is_empty(ici));
        EXPECT_FALSE(fs::exists(S / "midas.dll"));
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_EQ(
            messages.front(), textes::EtapeProgramme + u"dossier d'installation non défini)"_s);
    }
}

TEST_F(DeploiementTest, ARegistryErrorIsToldAndTheCopyStillRuns)
{
    MediaBuilder::standard(media);
    std::ofstream(test::root() / "var/lib/vexcd/HKLM.reg") << "pas un registre\n[\n";
    TDeploiement deploiement = moteur();
    deploiement.PreparerInstallation();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(textes::ErreurRegistre))
        << messages.front().toStdString();
    EXPECT_GT(messages.front().size(), textes::ErreurRegistre.size());
    EXPECT_TRUE(deploiement.CopierFichiers());
}

// A registry the user may not write: every key refuses to open.
class RegistreFerme : public platform::Registry {
public:
    std::unique_ptr<platform::RegistryKey> openKey(
        std::u16string_view, platform::KeyAccess) override
    {
        return nullptr;
    }
    bool keyExists(std::u16string_view) override { return false; }
    bool deleteKey(std::u16string_view) override { return false; }
};

class PlateformeSansDroits : public PlateformeEnregistree {
public:
    PlateformeSansDroits() { registryOverride = &registre; }
    RegistreFerme registre;
};

TEST_F(DeploiementTest, AKeyThatCannotBeOpenedIsLeftAloneSilently)
{
    MediaBuilder::standard(media);
    PlateformeSansDroits sansDroits;
    TDeploiement deploiement(sansDroits, contexte(), fenetre);
    deploiement.PreparerInstallation();
    EXPECT_TRUE(deploiement.CopierFichiers());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(DeploiementTest, SourceMasksOfTheNetworkEditionAndOfTheOthers)
{
    ContexteDeploiement c = contexte();
    c.RepertoireProgramme = u"/media/cd/"_s;
    SourcesDeploiement sources = CalculerSources(c);
    EXPECT_EQ(sources.SourceProgramme, u"/media/cd/ishield/CHRr/22/*.*"_s);
    EXPECT_EQ(sources.SourceClient, u"/media/cd/ishield/CHRr/client/*.*"_s);
    c.ExeName = u"CHRWRES.EXE"_s;
    sources = CalculerSources(c);
    EXPECT_EQ(sources.SourceProgramme, u"/media/cd/ishield/CHR/22/*.*"_s);
    EXPECT_EQ(sources.SourceClient, u"/media/cd/ishield/CHR/client/*.*"_s);
}

} // namespace
} // namespace vex::install
