/*
 * Tests uninstallation through the main window and through the functions behind it, on the real
 * registry store, a real product folder and real desktop folders. DesinstallationTest::installer
 * lays out an installed product in the media folder, records that folder in the product key and
 * stores establishment details. Each test then removes shortcuts, clicks the uninstall button, or
 * calls SupprimerInscription directly, and checks what remains on disk and in the store. Message
 * boxes are scripted beforehand with messages().expect, in the order the window shows them.
 */
#include "as_nobody.h"
#include "install/fenetres_support.h"
#include "install/mainwindow/desinstallation.h"
#include "install/mainwindow/principale.h"
#include "platform/linux/linux_platform.h"

#include <QPlainTextEdit>

#include <set>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// An installed product's folder with its descriptor, its executable and a working file, the
// product key, and shortcuts on the desktop.
class DesinstallationTest : public FenetresTest {
protected:
    // Without a descriptor no _logver.lic is written, which shows how shortcuts are chosen when
    // the product is not identified.
    void installer(
        const std::optional<std::string>& descripteur, const std::vector<std::string>& raccourcis)
    {
        if (descripteur)
            MediaBuilder(media).file("_logver.lic", *descripteur + "\r\n");
        MediaBuilder(media).file("chrwres.exe", "programme");
        MediaBuilder(media).file("Donnees/emploi du temps.chr", "travail");
        // The location value names the media folder the tests run from, so the folder check lets
        // uninstallation proceed.
        ecrireValeurProduit(install::kValeurEmplacement, texte(media));
        stockerCoordonnees(u"Collège Jean Moulin"_s, u"rue"_s, u"69003"_s, u"Lyon"_s);
        for (const std::string& nom : raccourcis)
            std::ofstream(bureau() / nom) << "raccourci";
    }

    static fs::path bureau() { return platform::current().desktopDirectory(); }

    // Only file names are collected, in a set, so comparisons ignore directory order.
    static std::set<std::string> surLeBureau()
    {
        std::set<std::string> noms;
        for (const auto& entree : fs::directory_iterator(bureau()))
            noms.insert(entree.path().filename().string());
        return noms;
    }

    static bool cleProduit()
    {
        return platform::current().registry().keyExists(
            install::TConfig::Get().GetCleRegistreProduit().toStdU16String());
    }
};

TEST_F(DesinstallationTest, RemovesTheProductsShortcutsAndLeavesTheOthers)
{
    struct Cas {
        std::optional<std::string> descripteur;
        std::vector<std::string> bureau;
        std::set<std::string> restent;
    };
    // A shortcut goes when its name contains the product's name with that exact case, whatever the
    // case of .lnk. Other products, the lower-case name and non-.lnk files stay. For a code this
    // build does not name, or with no descriptor, only names built from an empty product name go,
    // such as " 1.0.lnk" or " .lnk".
    const std::vector<Cas> cas {
        { "15;8;14.0;CHRR;Chronalis Réseau;",
            { "Chronalis 14.0.lnk", "Chronalis Réseau 14.0.lnk", "Gradix 5.lnk",
                "Désinstaller Chronalis Réseau 14.0.lnk", "Mon Chronalis.LNK", "chronalis.lnk",
                "Chronalis notes.txt" },
            { "Gradix 5.lnk", "chronalis.lnk", "Chronalis notes.txt" } },
        { "03;5;5.0;GRA;Gradix;",
            { "Gradix 5.0.lnk", "Désinstaller Gradix 5.0.lnk", "Ancien Gradix.lnk", "gradix.lnk",
                "Chronalis 14.0.lnk" },
            { "gradix.lnk", "Chronalis 14.0.lnk" } },
        { "77;1;1.0;XXX;Inconnu;", { "Inconnu 1.0.lnk", " 1.0.lnk" }, { "Inconnu 1.0.lnk" } },
        { std::nullopt, { "Chronalis 14.0.lnk", " .lnk", "Désinstaller  .lnk" },
            { "Chronalis 14.0.lnk" } },
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.descripteur.value_or("no descriptor"));
        // The media folder and the desktop are emptied before each case, so only that case's files
        // are present.
        fs::remove_all(media);
        fs::remove_all(bureau());
        fs::create_directories(bureau());
        installer(c.descripteur, c.bureau);
        // The program folder is passed with a final separator, as the configuration holds it.
        install::SupprimerRaccourcis(platform::current(), texte(media) + u'/');
        EXPECT_EQ(surLeBureau(), c.restent);
    }
}

// Unattended runs put their shortcut on the desktop every user sees.
TEST_F(DesinstallationTest, RemovesTheProductsShortcutsFromEveryUsersDesktopToo)
{
    const fs::path commun = platform::current().commonDesktopDirectory();
    installer("15;8;14.0;CHRR;Chronalis Réseau;", { "Chronalis Réseau 14.0.lnk" });
    // An upper-case extension on the common desktop still matches, while another product's
    // shortcut stays.
    for (const char* nom : { "Chronalis Réseau 14.0.LNK", "Gradix 5.lnk" })
        std::ofstream(commun / nom) << "raccourci";
    install::SupprimerRaccourcis(platform::current(), texte(media) + u'/');
    EXPECT_TRUE(surLeBureau().empty());
    std::set<std::string> restent;
    for (const auto& entree : fs::directory_iterator(commun))
        restent.insert(entree.path().filename().string());
    EXPECT_EQ(restent, std::set<std::string> { "Gradix 5.lnk" });
}

TEST_F(DesinstallationTest, ConfirmedUninstallationRemovesTheRegistrationAndEnds)
{
    installer("15;8;14.0;CHRR;Chronalis Réseau;", { "Chronalis Réseau 14.0.lnk", "Gradix 5.lnk" });
    install::TfmPrincipal fenetre;
    fenetre.show();
    // The question names the executable twice, once in each sentence.
    const QString question = install::textes::ConfirmationDesinstallation.arg(u"chrwres.exe"_s);
    EXPECT_EQ(question,
        u"Etes-vous sûr de vouloir désinstaller chrwres.exe de votre ordinateur ?\nSi vous "
        "confirmez, vous ne pourrez plus utiliser chrwres.exe...\n\nEtes-vous sûr de vouloir "
        "continuer ?"_s);

    // No leaves everything, as often as the user likes.
    for (int fois = 0; fois < 2; ++fois) {
        // Each click asks once, so each No needs its own expectation.
        messages().expect(ui::MessageAnswer::No, question);
        click(&fenetre, u"btdesinstal"_s);
    }
    EXPECT_TRUE(fenetre.isVisible());
    EXPECT_TRUE(cleProduit());
    EXPECT_TRUE(fs::exists(media / "chrwres.exe"));
    EXPECT_EQ(
        surLeBureau(), (std::set<std::string> { "Chronalis Réseau 14.0.lnk", "Gradix 5.lnk" }));
    // The analysis panel stays hidden throughout uninstallation.
    EXPECT_TRUE(find<QWidget>(&fenetre, u"PnAnalysePP"_s)->isHidden());

    // Yes leads to the success message, after which the window closes.
    messages().expect(ui::MessageAnswer::Yes, question);
    messages().expect(ui::MessageAnswer::Ok, install::textes::DesinstallationReussie);
    click(&fenetre, u"btdesinstal"_s);
    EXPECT_FALSE(fenetre.isVisible());
    EXPECT_EQ(messages().shown().back().icon, ui::MessageIcon::Information);
    EXPECT_FALSE(cleProduit());
    EXPECT_FALSE(fs::exists(media / "chrwres.exe"));
    // The program goes, but a file made in the data folder stays with its content.
    EXPECT_EQ(readFile(media / "Donnees/emploi du temps.chr"), "travail");
    EXPECT_EQ(surLeBureau(), std::set<std::string> { "Gradix 5.lnk" });
    // Once uninstalled, the uninstall button is disabled and the details button hidden, so neither
    // can be used again.
    EXPECT_FALSE(find<QPushButton>(&fenetre, u"btdesinstal"_s)->isEnabled());
    EXPECT_TRUE(find<QPushButton>(&fenetre, u"btSupprCoord"_s)->isHidden());
}

// Nothing is reported as done when the product stays registered: the page stays, and a
// second try once the store is mended finishes the uninstallation.
TEST_F(DesinstallationTest, AStoreThatCannotBeChangedIsToldAndThePageStays)
{
    installer("15;8;14.0;CHRR;Chronalis Réseau;", { "Chronalis Réseau 14.0.lnk" });
    // The store file as laid out under the test root.
    const fs::path store = root() / "var/lib/vexcd/HKLM.reg";
    // The valid content is kept so the store can be mended later in the test.
    const std::string valide = readFile(store);
    std::ofstream(store, std::ios::trunc) << "ceci n'est pas un registre\n[HKEY\n";
    install::TfmPrincipal fenetre;
    fenetre.show();
    messages().expect(ui::MessageAnswer::Yes, u"Etes-vous sûr de vouloir désinstaller"_s);
    messages().expect(ui::MessageAnswer::Ok, install::textes::RegistreInaccessible);
    click(&fenetre, u"btdesinstal"_s);
    // An error icon, an AccessDenied status and an enabled button: nothing is reported as done,
    // and the user can try again.
    EXPECT_EQ(messages().shown().back().icon, ui::MessageIcon::Error);
    EXPECT_TRUE(fenetre.isVisible());
    EXPECT_EQ(fenetre.statutSortie(), ExitStatus::AccessDenied);
    EXPECT_TRUE(fs::exists(media / "chrwres.exe"));
    EXPECT_EQ(surLeBureau(), std::set<std::string> { "Chronalis Réseau 14.0.lnk" });
    EXPECT_TRUE(find<QPushButton>(&fenetre, u"btdesinstal"_s)->isEnabled());
    EXPECT_TRUE(find<QPushButton>(&fenetre, u"btSupprCoord"_s)->isVisible());
    EXPECT_TRUE(find<QWidget>(&fenetre, u"PnAnalysePP"_s)->isHidden());

    // Restoring the store lets the same window finish on a second click, without reopening.
    std::ofstream(store, std::ios::trunc) << valide;
    messages().expect(ui::MessageAnswer::Yes, u"Etes-vous sûr de vouloir désinstaller"_s);
    messages().expect(ui::MessageAnswer::Ok, install::textes::DesinstallationReussie);
    click(&fenetre, u"btdesinstal"_s);
    EXPECT_FALSE(fenetre.isVisible());
    EXPECT_EQ(fenetre.statutSortie(), ExitStatus::Success);
    EXPECT_FALSE(cleProduit());
    EXPECT_TRUE(surLeBureau().empty());
}

// A copy of the product elsewhere, or a key that names no folder: the installed product's key
// and establishment details stay, and the page says why.
TEST_F(DesinstallationTest, OnlyTheInstalledFolderUninstalls)
{
    installer("15;8;14.0;CHRR;Chronalis Réseau;", { "Chronalis Réseau 14.0.lnk" });
    const QString installe = texte(root() / "Programmes" / "Chronalis");
    // Two refusals: a location naming another folder, and a key with no location value.
    for (const QString& emplacement : { installe, QString() }) {
        SCOPED_TRACE(emplacement.toStdString());
        // FullAccess is needed because one case deletes a value.
        auto cle = platform::current().registry().openKey(
            install::TConfig::Get().GetCleRegistreProduit().toStdU16String(),
            platform::KeyAccess::FullAccess);
        ASSERT_NE(cle, nullptr);
        if (emplacement.isEmpty())
            cle->deleteValue(install::kValeurEmplacement);
        else
            cle->writeString(install::kValeurEmplacement, emplacement.toStdU16String());
        install::TfmPrincipal fenetre;
        fenetre.show();
        messages().expect(ui::MessageAnswer::Yes, u"Etes-vous sûr de vouloir désinstaller"_s);
        // The refusal names the media folder, the product's name, and either the recorded folder
        // or the no-folder text.
        messages().expect(ui::MessageAnswer::Ok,
            install::textes::AutreDossierInstalle.arg(texte(media), u"Chronalis"_s,
                emplacement.isEmpty() ? install::textes::AucunDossierEnregistre : emplacement));
        click(&fenetre, u"btdesinstal"_s);
        EXPECT_EQ(messages().shown().back().icon, ui::MessageIcon::Error);
        EXPECT_TRUE(fenetre.isVisible());
        // A refused folder gives BadCommandLine, which differs from the rights failure's
        // AccessDenied.
        EXPECT_EQ(fenetre.statutSortie(), ExitStatus::BadCommandLine);
        EXPECT_TRUE(cleProduit());
        install::TCoordEtablissement stockees;
        // The stored establishment details stay as installer wrote them.
        stockees.LireCoordonnees();
        EXPECT_EQ(stockees.Nom.toStdString(), "Collège Jean Moulin");
        EXPECT_TRUE(fs::exists(media / "chrwres.exe"));
        EXPECT_EQ(surLeBureau(), std::set<std::string> { "Chronalis Réseau 14.0.lnk" });
        EXPECT_TRUE(find<QPushButton>(&fenetre, u"btdesinstal"_s)->isEnabled());
        EXPECT_TRUE(find<QWidget>(&fenetre, u"PnAnalysePP"_s)->isHidden());
        // Closing ends this window before the next case builds another.
        fenetre.close();
    }
}

// A user without the rights: the store or the product's folder cannot be changed. Run as
// nobody, since root ignores permission bits.
TEST_F(DesinstallationTest, AUserWithoutRightsIsToldWhatCouldNotBeDeleted)
{
    installer("15;8;14.0;CHRR;Chronalis Réseau;", {});
    const fs::path store = platform::LinuxPlatform::registryStoreFile();
    struct Cas {
        const char* nom;
        bool storeAuxUtilisateurs;
        QString attendu;
        bool cleRestee;
    };
    // In the first case root owns the store, so nobody cannot change it: the key stays, and the
    // text joins the access failure to the key that remained. In the second, nobody owns the
    // store, so the key goes, but the program in media cannot be deleted, and the text gives the
    // reason and asks for another click.
    const Cas cas[] = {
        { "store en lecture seule", false,
            install::textes::RegistreInaccessible
                + install::textes::CleNonSupprimee.arg(
                    install::TConfig::Get().GetCleRegistreProduit()),
            true },
        { "programme dans un dossier protégé", true,
            install::textes::ProgrammeNonSupprime.arg(texte(media / "chrwres.exe"),
                u"accès refusé."_s, u"cliquez à nouveau sur \"Désinstaller\""_s),
            false },
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The location is written again before each case, since a case may delete the key.
        ecrireValeurProduit(install::kValeurEmplacement, texte(media));
        // Owning both the file and its folder decides whether the child process can change the
        // store.
        const unsigned proprietaire = c.storeAuxUtilisateurs ? nobodyUid() : 0;
        ASSERT_EQ(::chown(store.c_str(), proprietaire, 0), 0);
        ASSERT_EQ(::chown(store.parent_path().c_str(), proprietaire, 0), 0);
        // Mode 0644, so only the owner can write.
        fs::permissions(store,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                | fs::perms::others_read);
        // The lambda runs in a child process as nobody; nullopt means no such child could run,
        // which skips the test.
        const std::optional<std::string> sortie = runAsNobody([] {
            return install::SupprimerInscription(platform::current(), install::TConfig::Get())
                .toStdString();
        });
        // Ownership goes back to root before any check or skip, so later cases and tests find the
        // store as root left it.
        ASSERT_EQ(::chown(store.c_str(), 0, 0), 0);
        ASSERT_EQ(::chown(store.parent_path().c_str(), 0, 0), 0);
        if (!sortie)
            GTEST_SKIP() << "cannot run a child process as nobody here";
        EXPECT_EQ(QString::fromStdString(*sortie), c.attendu);
        EXPECT_EQ(cleProduit(), c.cleRestee);
        // In both cases the program file stays.
        EXPECT_TRUE(fs::exists(media / "chrwres.exe"));
    }
}

} // namespace
} // namespace vex::test
