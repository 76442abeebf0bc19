#include "as_nobody.h"
#include "full_disk.h"
#include "install/core/UConfig.h"
#include "install/wizard/Deploiement.h"
#include "media_builder.h"
#include "platform/linux/file_copy.h"
#include "recording_window.h"
#include "test_environment.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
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

    // Everything under the test's root but the installation folder, the system folder and the
    // registry store (which holds "Emplacement"): folders, and files with their content.
    std::map<std::string, std::string> ailleurs() const
    {
        const fs::path registre = test::root() / "var/lib/vexcd";
        std::map<std::string, std::string> vus;
        for (auto it = fs::recursive_directory_iterator(test::root());
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& chemin = it->path();
            if (chemin == D || chemin == S || chemin == registre) {
                it.disable_recursion_pending();
                continue;
            }
            // A pipe of the media is never opened.
            vus[chemin.string()] = it->is_regular_file() ? readFile(chemin)
                : it->is_directory()                     ? "<dossier>"
                                                         : "<autre>";
        }
        return vus;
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

    EXPECT_EQ(filesUnder(D), MediaBuilder::standardInstallation());
    EXPECT_EQ(readFile(S / "libeay32.dll"), "ssl 1");
    EXPECT_EQ(readFile(S / "SSLEAY32.DLL"), "ssl 2");
    EXPECT_EQ(readFile(S / "ancien" / "libeay32.dll"), "ssl ancien");

    // Read-only files and folders of the media arrive with only the archive attribute.
    for (const auto& [chemin, contenu] : MediaBuilder::standardInstallation())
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
        std::size_t commandes;
    };
    // The program's path as the system writes it, whatever separators the folder was given with.
    const std::string programme = "\"" + (D / "vexinstall.exe").string() + "\"";
    for (const Cas cas : { Cas { 4, 0 }, Cas { 5, 1 }, Cas { 6, 2 }, Cas { 10, 2 } }) {
        plateforme.version = cas.version;
        plateforme.lignes.clear();
        moteur().AjouterRegleParefeu();
        ASSERT_EQ(plateforme.lignes.size(), cas.commandes) << cas.version;
        if (cas.version == 5) {
            EXPECT_EQ(plateforme.lignes.front(),
                "netsh.exe firewall set allowedprogram " + programme + " vexinstall");
        }
        if (cas.version >= 6) {
            EXPECT_EQ(plateforme.lignes.back(),
                "netsh.exe advfirewall firewall add rule name=\"vexinstall\" dir=in action=allow "
                "program="
                    + programme + " enable=yes");
        }
    }
    // A folder given with its closing separator names the same program.
    ContexteDeploiement separateur = contexte();
    separateur.DossierInstall += u'/';
    plateforme.lignes.clear();
    TDeploiement(plateforme, separateur, fenetre).AjouterRegleParefeu();
    ASSERT_FALSE(plateforme.lignes.empty());
    EXPECT_NE(plateforme.lignes.back().find("program=" + programme), std::string::npos);
    // A quote would close the path and change the command: no rule rather than another command.
    ContexteDeploiement guillemet = contexte();
    guillemet.DossierInstall = u"C:\\a\" & del x & \""_s;
    plateforme.lignes.clear();
    TDeploiement(plateforme, guillemet, fenetre).AjouterRegleParefeu();
    EXPECT_TRUE(plateforme.lignes.empty());
}

TEST_F(DeploiementTest, ThePlanAddsTheFirewallRuleOnVersionSix)
{
    MediaBuilder::standard(media);
    plateforme.version = 6;
    ASSERT_TRUE(installer());
    // The rule is replaced rather than added once more at each start.
    ASSERT_EQ(plateforme.lignes.size(), 2u);
    EXPECT_NE(
        plateforme.lignes.back().find((D / "vexinstall.exe").string() + "\""), std::string::npos);
}

// The Linux copy with small chunks, so that a small file stands for a large one.
class PetitsMorceaux : public PlateformeEnregistree {
public:
    static constexpr std::size_t kMorceau = 64 << 10;
    std::error_code copyFile(
        const fs::path& de, const fs::path& vers, const std::function<void()>& entre) override
    {
        return platform::copyFileChunked(de, vers, entre, kMorceau);
    }
};

TEST_F(DeploiementTest, LargeFilesKeepTheWindowAlive)
{
    MediaBuilder m(media);
    std::string gros(16 * PetitsMorceaux::kMorceau, 'x');
    gros[gros.size() / 2] = 'y';
    m.file("grand/gros.bin", gros);
    PetitsMorceaux petits;
    ticks = 0;
    const BilanCopie bilan
        = TDeploiement(petits, contexte(), fenetre)
              .CopierDossier(texte(media / "grand"), texte(test::root() / "copie"), false);
    EXPECT_TRUE(bilan.Ok());
    EXPECT_EQ(readFile(test::root() / "copie" / "gros.bin"), gros);
    // Five steps for the folder and the file, and one between each two of the 16 chunks.
    EXPECT_GE(ticks, 5 + 15);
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
// folders that cannot be created, media folders that are missing, no system directory.
struct CasEchec {
    const char* nom;
    void (*preparer)(const fs::path& media, const fs::path& D, const fs::path& S);
    const QString* etape;
    const char* contient; // in the step's message, with D for "%D" and the media for "%M"
};

class EchecTest : public DeploiementTest, public ::testing::WithParamInterface<CasEchec> { };

TEST_P(EchecTest, IsListedInItsStepAndThePlanGoesOn)
{
    const CasEchec& cas = GetParam();
    MediaBuilder::standard(media);
    fs::create_directories(D);
    cas.preparer(media, D, S);
    const std::map<std::string, std::string> avant = ailleurs();

    EXPECT_FALSE(installer());
    EXPECT_FALSE(TConfig::Get().CopieFichierOk());
    const QString message = messageEtape(*cas.etape);
    EXPECT_TRUE(message.endsWith(u')')) << message.toStdString();
    EXPECT_TRUE(message.contains(
        QString::fromUtf8(cas.contient).replace(u"%D"_s, texte(D)).replace(u"%M"_s, texte(media))))
        << message.toStdString();
    EXPECT_EQ(ailleurs(), avant);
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
            &textes::EtapeProgramme, "(dossier source introuvable : %M/ishield/CHRr/22)" },
        CasEchec { "missing_library_folder",
            [](const fs::path& media, const fs::path&, const fs::path&) {
                fs::remove_all(media / "commun/DX");
            },
            &textes::EtapeDll, "(dossier source introuvable : %M/Commun/DX)" },
        CasEchec { "missing_client_folder_of_the_product",
            [](const fs::path& media, const fs::path&, const fs::path&) {
                fs::remove_all(media / "ishield/CHRr/client");
            },
            &textes::EtapeFichiers, "(dossier source introuvable : %M/ishield/CHRr/client)" },
        CasEchec { "missing_network_client_folder",
            [](const fs::path& media, const fs::path&, const fs::path&) {
                fs::remove_all(media / "ishield/client");
            },
            &textes::EtapeFichiers, "(dossier source introuvable : %M/ishield/client)" },
        CasEchec { "missing_common_folder",
            [](const fs::path& media, const fs::path&, const fs::path&) {
                fs::remove_all(media / "commun/_dll");
            },
            &textes::EtapeCommuns, "(dossier source introuvable : %M/commun/_dll)" },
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

// Faults met by an ordinary user or on a full disk: the plan runs in a child process, as
// nobody (root ignores permission bits) or with a limit on what it may write.
enum class Execution { Root, Nobody, PetitDisque, TailleLimitee };

struct CasPanne {
    const char* nom;
    Execution execution;
    void (*preparer)(const fs::path& media, const fs::path& D, const fs::path& S);
    const QString* etape;
    // In the step's message, with D for "%D", the system folder for "%S", the media for "%M"
    // and the system's words for the error for "%E".
    const char* contient;
    std::errc erreur;
    const char* absent; // a file of D that must not be there after the plan, or nullptr
    const char* present; // one that shows the plan went on, or nullptr
};

constexpr std::size_t kLimiteDisque = 256 << 10;

void donnerANobody(const fs::path& dossier)
{
    ASSERT_EQ(::chown(dossier.c_str(), test::nobodyUid(), test::nobodyGid()), 0) << dossier;
}

class PanneTest : public DeploiementTest, public ::testing::WithParamInterface<CasPanne> {
protected:
    // The plan's outcome, its messages and the files it left in D, as the child saw them.
    struct Bilan {
        bool ok = true;
        QStringList messages;
        std::set<std::string> fichiers;
    };

    std::optional<Bilan> executer(Execution execution)
    {
        auto travail = [this] {
            test::RecordingWindow vue;
            const bool ok = TDeploiement(plateforme, contexte(), vue).CopierFichiers();
            QStringList lignes { ok ? u"1"_s : u"0"_s };
            lignes << vue.texts << u"--"_s;
            for (const auto& [chemin, contenu] : filesUnder(D))
                lignes << QString::fromStdString(chemin);
            return lignes.join(u'\n').toStdString();
        };
        std::optional<std::string> sortie;
        switch (execution) {
        case Execution::Root: sortie = travail(); break;
        case Execution::Nobody: sortie = test::runAsNobody(travail); break;
        case Execution::PetitDisque:
            sortie = test::runWithDiskLimit(
                test::DiskLimit::SmallFileSystem, D, kLimiteDisque, travail);
            break;
        case Execution::TailleLimitee:
            sortie
                = test::runWithDiskLimit(test::DiskLimit::FileSizeLimit, D, kLimiteDisque, travail);
            break;
        }
        if (!sortie)
            return std::nullopt;
        QStringList lignes = QString::fromStdString(*sortie).split(u'\n');
        Bilan bilan;
        bilan.ok = lignes.takeFirst() == u"1"_s;
        const qsizetype fin = lignes.indexOf(u"--"_s);
        bilan.messages = lignes.mid(0, fin);
        for (const QString& fichier : lignes.mid(fin + 1))
            bilan.fichiers.insert(fichier.toStdString());
        return bilan;
    }
};

TEST_P(PanneTest, FailsTheOutcomeListsWhatFailedAndWritesNowhereElse)
{
    const CasPanne& cas = GetParam();
    MediaBuilder::standard(media);
    fs::create_directories(D);
    cas.preparer(media, D, S);
    const std::map<std::string, std::string> avant = ailleurs();

    const std::optional<Bilan> bilan = executer(cas.execution);
    if (!bilan)
        GTEST_SKIP() << "this machine cannot run the plan " << cas.nom;
    EXPECT_FALSE(bilan->ok);
    QStringList trouves;
    for (const QString& m : bilan->messages) {
        if (m.startsWith(*cas.etape))
            trouves << m;
    }
    ASSERT_EQ(trouves.size(), 1) << bilan->messages.join(u'\n').toStdString();
    const QString attendu
        = QString::fromUtf8(cas.contient)
              .replace(u"%D"_s, texte(D))
              .replace(u"%S"_s, texte(S))
              .replace(u"%M"_s, texte(media))
              .replace(u"%E"_s, QString::fromLocal8Bit(std::make_error_code(cas.erreur).message()));
    EXPECT_TRUE(trouves[0].contains(attendu))
        << trouves[0].toStdString() << "\nwanted: " << attendu.toStdString();
    EXPECT_TRUE(trouves[0].endsWith(u')'));
    if (cas.absent) {
        EXPECT_EQ(bilan->fichiers.count(cas.absent), 0u) << cas.absent;
    }
    if (cas.present) {
        EXPECT_EQ(bilan->fichiers.count(cas.present), 1u) << cas.present;
    }
    EXPECT_EQ(ailleurs(), avant);
}

INSTANTIATE_TEST_SUITE_P(Deploiement, PanneTest,
    ::testing::Values(
        CasPanne { "read_only_installation_folder", Execution::Nobody,
            [](const fs::path&, const fs::path&, const fs::path& S) { donnerANobody(S); },
            &textes::EtapeProgramme, "fichier non copié : %D/chrwres.exe (%E)",
            std::errc::permission_denied, "chrwres.exe", nullptr },
        CasPanne { "read_only_system_folder", Execution::Nobody,
            [](const fs::path&, const fs::path& D, const fs::path&) { donnerANobody(D); },
            &textes::EtapeDll, "fichier non copié : %S/midas.dll (%E)",
            std::errc::permission_denied, nullptr, "dll/midas.dll" },
        CasPanne { "unreadable_source_file", Execution::Nobody,
            [](const fs::path& media, const fs::path& D, const fs::path& S) {
                donnerANobody(D);
                donnerANobody(S);
                fs::permissions(media / "commun/_dll/commun.bpl", fs::perms::none);
            },
            &textes::EtapeCommuns, "(fichier non copié : %D/commun.bpl (%E))",
            std::errc::permission_denied, "commun.bpl", "vexinstall.exe" },
        CasPanne { "unreadable_media_folder", Execution::Nobody,
            [](const fs::path& media, const fs::path& D, const fs::path& S) {
                donnerANobody(D);
                donnerANobody(S);
                fs::permissions(media / "ishield/CHRr/22/Modeles", fs::perms::none);
            },
            &textes::EtapeProgramme, "(dossier non lu : %M/ishield/CHRr/22/Modeles)",
            std::errc::permission_denied, "Modeles/Lettres/lettre.rtf", "Protege/lecture.txt" },
        CasPanne { "full_disk", Execution::PetitDisque,
            [](const fs::path& media, const fs::path&, const fs::path&) {
                MediaBuilder(media).file(
                    "ishield/CHRr/22/gros.bin", std::string(4 * kLimiteDisque, 'g'));
            },
            &textes::EtapeProgramme, "(fichier non copié : %D/gros.bin (%E))",
            std::errc::no_space_on_device, "gros.bin", "Protege/lecture.txt" },
        CasPanne { "file_size_limit", Execution::TailleLimitee,
            [](const fs::path& media, const fs::path&, const fs::path&) {
                MediaBuilder(media).file(
                    "ishield/CHRr/22/gros.bin", std::string(4 * kLimiteDisque, 'g'));
            },
            &textes::EtapeProgramme, "(fichier non copié : %D/gros.bin (%E))",
            std::errc::file_too_large, "gros.bin", "Protege/lecture.txt" },
        CasPanne { "missing_download_centre", Execution::Root,
            [](const fs::path& media, const fs::path&, const fs::path&) {
                fs::remove(media / "commun/vexinstall.exe");
            },
            &textes::EtapeFichiers, "(fichier non copié : %D/vexinstall.exe (%E))",
            std::errc::no_such_file_or_directory, "vexinstall.exe", "commun.bpl" }),
    [](const ::testing::TestParamInfo<CasPanne>& cas) { return std::string(cas.param.nom); });

// Step 9 brings the common files, step 10 removes the old runtime: one that came with them goes.
TEST_F(DeploiementTest, TheRuntimeDeliveredWithTheCommonFilesIsStillRemoved)
{
    MediaBuilder::standard(media).file("commun/_dll/Mono.exe", "runtime");
    ASSERT_TRUE(installer()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(readFile(D / "commun.bpl"), "commun");
    EXPECT_FALSE(platform::current().resolveNoCase(D / "mono.exe")) << "mono.exe left in D";
}

TEST_F(DeploiementTest, TheDeploymentToolsAndTheSettingsFileAreOptional)
{
    MediaBuilder::standard(media, /*withSettings=*/false);
    fs::remove_all(media / "ishield/deploi");
    EXPECT_TRUE(installer()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(fs::exists(D / "vexinstall.exe"));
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

// The copy goes on; only the installed-programs entry that could not be written is told.
TEST_F(DeploiementTest, AKeyThatCannotBeOpenedLeavesTheCopyAndTellsTheMissingEntry)
{
    MediaBuilder::standard(media);
    PlateformeSansDroits sansDroits;
    TDeploiement deploiement(sansDroits, contexte(), fenetre);
    deploiement.PreparerInstallation();
    EXPECT_TRUE(deploiement.CopierFichiers());
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.front().contains(u"liste des programmes installés"_s));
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
