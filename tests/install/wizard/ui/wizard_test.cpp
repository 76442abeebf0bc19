/*
 * Drives the installation wizard window as a user would, through the fixture's helpers that type
 * into fields, click buttons and labels, queue answers for message boxes and read the current
 * sheet. Each test opens a fresh window with ouvrir, in installation or modify mode. It then
 * checks the sheet reached, the three navigation buttons, the product values stored and the
 * config's install folder and copy result. Message answers and folder-dialog choices are queued
 * before the click that raises them.
 */
#include "install/fenetres_support.h"
#include "install/wizard/Deploiement.h"
#include "install/wizard/ui/conditions_generales.h"
#include "install/wizard/ui/dlgLicence.h"
#include "install/wizard/ui/saisie_coordonnees.h"

#include <QProgressBar>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

using install::TfmEnregistrement;

// Adds two helpers to FenetresTest: opening the window in a chosen mode, and filling the four
// mandatory details with values the checks accept.
class WizardTest : public FenetresTest {
protected:
    std::unique_ptr<TfmEnregistrement> ouvrir(bool modification)
    {
        auto assistant = std::make_unique<TfmEnregistrement>();
        // The mode flag is assigned before show(), so the window is already in the chosen mode
        // when it is shown.
        assistant->blModifCoord = modification;
        assistant->show();
        // The caller owns the window, and it is destroyed when the unique_ptr is reset or goes out
        // of scope, so each test or loop pass starts from a new one.
        return assistant;
    }

    // Name, address, postal code and town of the same shapes that ValidatesTheMandatoryFields
    // accepts, so Next on the details sheet reaches the confirmation.
    void remplirValides(QWidget* assistant)
    {
        saisir(assistant, u"edNom"_s, u"Collège Jean Moulin"_s);
        saisir(assistant, u"edAdr"_s, u"3 rue des Écoles"_s);
        saisir(assistant, u"edCdPost"_s, u"69003"_s);
        saisir(assistant, u"edVille"_s, u"Lyon"_s);
    }
};

// Snapshot of the navigation buttons, in this order: Previous visible, Previous enabled, Next
// label, Next enabled, Cancel enabled. The defaulted operator== compares them field by field.
struct Boutons {
    bool precedentVisible;
    bool precedent;
    QString suivant;
    bool suivantActif;
    bool annuler;
    bool operator==(const Boutons&) const = default;
};

// Lets a failing EXPECT_EQ print both snapshots. The bools print as 0 or 1 with nothing between
// the two Previous flags, so "précédent 10" reads as visible but disabled.
std::ostream& operator<<(std::ostream& out, const Boutons& b)
{
    return out << "précédent " << b.precedentVisible << b.precedent << ", suivant \""
               << b.suivant.toStdString() << "\" " << b.suivantActif << ", annuler " << b.annuler;
}

// Previous is judged by isHidden(), not isVisible(), so the snapshot does not depend on whether
// the window itself is on screen.
Boutons boutons(QWidget* assistant)
{
    auto* precedent = find<QPushButton>(assistant, u"btPrecedent"_s);
    auto* suivant = find<QPushButton>(assistant, u"btSuivant"_s);
    return { !precedent->isHidden(), precedent->isEnabled(), suivant->text(), suivant->isEnabled(),
        find<QPushButton>(assistant, u"btAnnuler"_s)->isEnabled() };
}

// One walk per mode: what the user does, then the sheet and the three buttons.
TEST_F(WizardTest, WalksThroughTheSheetsWithTheButtonStatesOfEachOne)
{
    // Gives the copy started after the details sheet a full media, so the walk ends on the finish
    // sheet with the copy reported as done.
    MediaBuilder::standard(media);
    // One step: the action to perform, the sheet expected afterwards and the button snapshot
    // expected afterwards.
    struct Pas {
        const char* action;
        int feuille;
        Boutons attendu;
    };
    // Next follows acceptance of the terms, and the two labels toggle it back and forth. Next
    // gains " >" once the first sheet has been left, and keeps it after coming back, where Next is
    // disabled again until the terms are accepted anew. The order is 1, then 3, then 2, then 5
    // after the confirmed details.
    const std::vector<Pas> installation {
        { "ouvrir", 1, { true, false, u"&Suivant"_s, false, true } },
        { "accepter", 1, { true, false, u"&Suivant"_s, true, true } },
        { "refuser", 1, { true, false, u"&Suivant"_s, false, true } },
        { "accepter", 1, { true, false, u"&Suivant"_s, true, true } },
        { "suivant", 3, { true, true, u"&Suivant >"_s, true, true } },
        { "precedent", 1, { true, false, u"&Suivant >"_s, false, true } },
        { "accepter", 1, { true, false, u"&Suivant >"_s, true, true } },
        { "suivant", 3, { true, true, u"&Suivant >"_s, true, true } },
        { "suivant", 2, { true, true, u"&Suivant >"_s, true, true } },
        { "precedent", 3, { true, true, u"&Suivant >"_s, true, true } },
        { "suivant", 2, { true, true, u"&Suivant >"_s, true, true } },
        { "details", 5, { true, false, u"&Télécharger"_s, true, true } },
    };
    // Modify mode opens straight on the details sheet, with Previous hidden and Next labelled
    // "&Modifier".
    const std::vector<Pas> modification {
        { "ouvrir", 2, { false, true, u"&Modifier"_s, true, true } },
    };
    // In modify mode the walk stops after opening, and the finish-page checks below are skipped.
    for (bool modifier : { false, true }) {
        SCOPED_TRACE(modifier ? "modify mode" : "installation mode");
        // Declared outside the step loop so the window opened by "ouvrir" lives through every
        // later step of the same mode.
        std::unique_ptr<TfmEnregistrement> assistant;
        for (const Pas& pas : modifier ? modification : installation) {
            SCOPED_TRACE(pas.action);
            const std::string action = pas.action;
            // Dispatch is by action name, and the sheet and button checks below run after every
            // step.
            if (action == "ouvrir") {
                assistant = ouvrir(modifier);
            } else if (action == "accepter") {
                // Label28 is clicked as the acceptance of the terms and Label29 as the refusal, as
                // the step names say.
                cliquerEtiquette(assistant.get(), u"Label28"_s);
            } else if (action == "refuser") {
                cliquerEtiquette(assistant.get(), u"Label29"_s);
            } else if (action == "suivant") {
                click(assistant.get(), u"btSuivant"_s);
            } else if (action == "precedent") {
                click(assistant.get(), u"btPrecedent"_s);
            } else if (action == "details") {
                remplirValides(assistant.get());
                // The question raised when Next leaves the details sheet is answered Yes, so the
                // wizard moves on to the copy.
                messages().expect(ui::MessageAnswer::Yes, u"Souhaitez-vous continuer ?"_s);
                click(assistant.get(), u"btSuivant"_s);
            }
            // The walk 1, 3, 2 is the CLUF, DossInstall, Coord order that NoKeyTurnsThePages steps
            // through.
            EXPECT_EQ(feuille(assistant.get()), pas.feuille);
            EXPECT_EQ(boutons(assistant.get()), pas.attendu);
        }
        if (!modifier) {
            // The finish page: the download-centre lines, neither "Terminer" nor consultation.
            EXPECT_TRUE(find<QLabel>(assistant.get(), u"Label25"_s)->isHidden());
            EXPECT_TRUE(find<QWidget>(assistant.get(), u"pnconsult"_s)->isHidden());
            for (const QString& nom : { u"Label26"_s, u"Label19"_s, u"Label27"_s })
                EXPECT_FALSE(find<QLabel>(assistant.get(), nom)->isHidden()) << nom.toStdString();
            EXPECT_EQ(find<QLabel>(assistant.get(), u"lbAvancInstall"_s)->text(),
                u"Finalisation de l'installation"_s);
            // The progress marker is still shown on the finish page, next to the download-centre
            // lines.
            EXPECT_FALSE(find<QWidget>(assistant.get(), u"pnDefil"_s)->isHidden());
            EXPECT_EQ(assistant->windowTitle(), u"Chronalis - Assistant installation"_s);
            // The last Next closes the dialog as Accepted, after the config has recorded a
            // successful copy.
            click(assistant.get(), u"btSuivant"_s);
            EXPECT_EQ(assistant->result(), QDialog::Accepted);
            EXPECT_TRUE(install::TConfig::Get().CopieFichierOk());
        }
    }
}

// Each case opens modify mode and types the four fields. Either the checks refuse them with a
// warning naming the problem, or they pass and the confirmation is answered No. In both outcomes
// nothing is stored and the details sheet stays.
TEST_F(WizardTest, ValidatesTheMandatoryFieldsAndWhatTheRegistryCanGiveBack)
{
    struct Cas {
        QString nom;
        QString adresse;
        QString codePostal;
        QString ville;
        QString refus; // empty: accepted, the confirmation comes
    };
    const QString incomplet = install::textes::SaisieIncomplete;
    // By these cases, "Collège A" is incomplete while "Collège A9" passes. A leading space or
    // dash, or an empty town, is also incomplete. A tilde, DEL or tab gets a message naming its
    // field, and a two-digit postal code is accepted.
    const std::vector<Cas> cas {
        { u"Collège A9"_s, u"rue"_s, u"69003"_s, u"Lyon"_s, {} },
        { u"Collège A"_s, u"rue"_s, u"69003"_s, u"Lyon"_s, incomplet },
        { u"Collège Pasteur"_s, u"rue"_s, u"69003"_s, u" Lyon"_s, incomplet },
        { u"Collège Pasteur"_s, u"-rue"_s, u"69003"_s, u"Lyon"_s, incomplet },
        { u"Collège Pasteur"_s, u"rue"_s, u"69003"_s, u""_s, incomplet },
        { u" Collège Pasteur"_s, u"rue"_s, u"69003"_s, u"Lyon"_s, incomplet },
        { u"Collège Pasteur"_s, u"rue"_s, u"69003"_s, u"3 Lyon"_s, {} },
        { u"Collège Pasteur"_s, u"rue"_s, u"69"_s, u"Lyon"_s, {} },
        { u"Collège~Pasteur"_s, u"rue"_s, u"69003"_s, u"Lyon"_s, u"« Nom de l'établissement »"_s },
        { u"Collège Pasteur"_s, u"rue\u007F"_s, u"69003"_s, u"Lyon"_s,
            u"« Adresse de l'établissement »"_s },
        { u"Collège Pasteur"_s, u"rue"_s, u"69003"_s, u"Lyon\t"_s, u"« Ville »"_s },
    };
    for (const Cas& c : cas) {
        // The four fields joined by '|' identify the failing case in the trace.
        SCOPED_TRACE(
            (c.nom + u'|' + c.adresse + u'|' + c.codePostal + u'|' + c.ville).toStdString());
        auto assistant = ouvrir(true);
        saisir(assistant.get(), u"edNom"_s, c.nom);
        saisir(assistant.get(), u"edAdr"_s, c.adresse);
        saisir(assistant.get(), u"edCdPost"_s, c.codePostal);
        saisir(assistant.get(), u"edVille"_s, c.ville);
        // No to the confirmation: nothing is stored and the page stays.
        messages().expect(c.refus.isEmpty() ? ui::MessageAnswer::No : ui::MessageAnswer::Ok,
            c.refus.isEmpty() ? install::textes::ConfirmationCoordonnees : c.refus);
        click(assistant.get(), u"btSuivant"_s);
        EXPECT_TRUE(assistant->isVisible());
        EXPECT_EQ(feuille(assistant.get()), TfmEnregistrement::Coord);
        EXPECT_EQ(find<QLineEdit>(assistant.get(), u"edNom"_s)->text(), c.nom);
        // No stored name shows that refused or declined details were not written.
        EXPECT_FALSE(valeurProduit(install::kValeurNom).has_value());
        // ASSERT guards back() below. The last box shown, whether the refusal or the declined
        // confirmation, carries the warning icon.
        ASSERT_FALSE(messages().shown().empty());
        EXPECT_EQ(messages().shown().back().icon, ui::MessageIcon::Warning);
    }
}

// In modify mode, the eight typed fields are confirmed with Yes, and the window closes as Rejected
// even though the details are saved. A fresh TCoordEtablissement then reads back exactly what was
// typed, accents, punctuation and a postal code with a letter included.
TEST_F(WizardTest, ConfirmedDetailsAreStoredAndReadBackAsTyped)
{
    auto assistant = ouvrir(true);
    const QStringList saisies { u"Lycée Léonard-de-Vinci (site n°2)"_s, u"12, allée des Çèdres"_s,
        u"2A004"_s, u"Ajaccio"_s, u"0123456X"_s, u"04 95 00 00 00"_s, u"04 95 00 00 01"_s,
        u"ce.0123456x@ac-corse.fr"_s };
    const QStringList champs { u"edNom"_s, u"edAdr"_s, u"edCdPost"_s, u"edVille"_s, u"edNum"_s,
        u"edTel"_s, u"edfax"_s, u"edmail"_s };
    // champs and saisies are parallel lists, in the same order as the read-back list below.
    for (int i = 0; i < champs.size(); ++i)
        saisir(assistant.get(), champs[i], saisies[i]);
    messages().expect(ui::MessageAnswer::Yes, install::textes::ConfirmationCoordonnees);
    click(assistant.get(), u"btSuivant"_s);
    EXPECT_FALSE(assistant->isVisible());
    EXPECT_EQ(assistant->result(), QDialog::Rejected);

    install::TCoordEtablissement relues;
    relues.LireCoordonnees();
    EXPECT_EQ((QStringList { relues.Nom, relues.Adresse, relues.CodePostal, relues.Ville,
                  relues.RNE, relues.Telephone, relues.Fax, relues.Mail }),
        saisies);
    EXPECT_TRUE(install::TCoordEtablissement::CoordonneesCompletes());
}

// A stored name is shown in edNom and disabled in both modes. Installation mode reaches the
// details sheet by accepting the terms and pressing Next twice, through the folder sheet.
TEST_F(WizardTest, AStoredNameIsShownLockedInBothModes)
{
    for (bool modifier : { false, true }) {
        SCOPED_TRACE(modifier ? "modify mode" : "installation mode");
        // Stored before the window opens, so the window finds it when it opens.
        install::TConfig::Get().CoordonneesEtablissement().SetCoord(
            u"Collège Jean Moulin"_s, u"rue"_s, {}, {}, {}, {}, {}, {});
        auto assistant = ouvrir(modifier);
        if (!modifier) {
            cliquerEtiquette(assistant.get(), u"Label28"_s);
            click(assistant.get(), u"btSuivant"_s);
            click(assistant.get(), u"btSuivant"_s);
        }
        ASSERT_EQ(feuille(assistant.get()), TfmEnregistrement::Coord);
        auto* nom = find<QLineEdit>(assistant.get(), u"edNom"_s);
        EXPECT_EQ(nom->text(), u"Collège Jean Moulin"_s);
        EXPECT_FALSE(nom->isEnabled());
    }
}

// An older installation may have stored what the details page now refuses: the locked name
// is not the user's to mend, so only the fields the user can edit are checked.
TEST_F(WizardTest, ALockedStoredNameIsNotChecked)
{
    // Stored names the details check would refuse, with a tilde or a tab, pass because the field
    // is locked: the confirmation comes and Yes closes the window.
    for (const QString& stocke : { u"Collège ~ Jean Moulin"_s, u"Collège\tJean Moulin"_s }) {
        SCOPED_TRACE(stocke.toStdString());
        install::TConfig::Get().CoordonneesEtablissement().SetCoord(
            stocke, u"rue"_s, u"69003"_s, u"Lyon"_s, {}, {}, {}, {});
        auto assistant = ouvrir(true);
        ASSERT_FALSE(find<QLineEdit>(assistant.get(), u"edNom"_s)->isEnabled());
        messages().expect(ui::MessageAnswer::Yes, install::textes::ConfirmationCoordonnees);
        click(assistant.get(), u"btSuivant"_s);
        EXPECT_FALSE(assistant->isVisible());
    }
    // What the user types is still checked.
    install::TConfig::Get().CoordonneesEtablissement().SetCoord(
        {}, u"rue"_s, u"69003"_s, u"Lyon"_s, {}, {}, {}, {});
    // With no stored name, edNom is editable, and the same tilde name typed by hand is refused
    // with a box naming the field, so the window stays open.
    auto assistant = ouvrir(true);
    saisir(assistant.get(), u"edNom"_s, u"Collège ~ Jean Moulin"_s);
    messages().expect(ui::MessageAnswer::Ok, u"Nom de l'établissement"_s);
    click(assistant.get(), u"btSuivant"_s);
    EXPECT_TRUE(assistant->isVisible());
}

// The pages change only through the three buttons: no key of the page control turns them,
// wherever the focus is.
TEST_F(WizardTest, NoKeyTurnsThePages)
{
    // The standard media lets Next go from the folder sheet to the details sheet.
    MediaBuilder::standard(media);
    auto assistant = ouvrir(false);
    cliquerEtiquette(assistant.get(), u"Label28"_s);
    for (int sheet :
        { TfmEnregistrement::CLUF, TfmEnregistrement::DossInstall, TfmEnregistrement::Coord }) {
        SCOPED_TRACE(sheet);
        // The terms sheet is the one opened, and each later sheet is reached with one Next after
        // the terms were accepted.
        if (sheet != TfmEnregistrement::CLUF)
            click(assistant.get(), u"btSuivant"_s);
        ASSERT_EQ(feuille(assistant.get()), sheet);
        // On the details sheet the focus is put in a text field, so the keys are also tried while
        // an editor has the focus.
        if (sheet == TfmEnregistrement::Coord)
            find<QLineEdit>(assistant.get(), u"edAdr"_s)->setFocus();
        for (const auto& [touche, modificateurs] : touchesDePages()) {
            SCOPED_TRACE(testing::Message() << touche << ' ' << modificateurs);
            // Sent to the window handle, so each key goes to the focus widget as a real keypress
            // would.
            QTest::keyClick(assistant->windowHandle(), touche, modificateurs);
            EXPECT_EQ(feuille(assistant.get()), sheet);
        }
    }
}

// With complete stored details, Next on the folder sheet starts the copy directly, and the details
// sheet is never shown.
TEST_F(WizardTest, CompleteStoredDetailsGoStraightFromTheFolderToTheInstallation)
{
    MediaBuilder::standard(media);
    stockerCoordonnees(u"Collège Jean Moulin"_s, u"rue"_s, u"69003"_s, u"Lyon"_s);
    auto assistant = ouvrir(false);
    cliquerEtiquette(assistant.get(), u"Label28"_s);
    click(assistant.get(), u"btSuivant"_s);

    // The window stays alive during the copy: its events are handled, the marker runs and the
    // 17 ms timer goes until the finish page.
    auto* marqueur = find<QWidget>(assistant.get(), u"pnDefil"_s);
    auto* minuterie = assistant->findChild<QTimer*>(u"tmProgress"_s);
    ASSERT_NE(minuterie, nullptr);
    EXPECT_EQ(minuterie->interval(), 17);
    const int depart = marqueur->x();
    bool vuPendantLaCopie = false;
    // guet fires only when the event loop runs. So vuPendantLaCopie can turn true only if the copy
    // keeps handling events while the Install sheet is shown, the timer is active and the marker
    // is visible.
    QTimer guet;
    guet.setInterval(1);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (feuille(assistant.get()) == TfmEnregistrement::Install && minuterie->isActive()
            && marqueur->isVisible())
            vuPendantLaCopie = true;
    });
    guet.start();
    // This click runs the whole copy and returns once the finish sheet is reached.
    click(assistant.get(), u"btSuivant"_s);
    guet.stop();
    EXPECT_TRUE(vuPendantLaCopie);
    // The marker left its starting x, so the timer really ticked during the copy.
    EXPECT_NE(marqueur->x(), depart);
    EXPECT_FALSE(minuterie->isActive());
    EXPECT_FALSE(marqueur->isHidden());

    EXPECT_EQ(feuille(assistant.get()), TfmEnregistrement::Fin);
    // The program file was copied into the default folder.
    EXPECT_TRUE(fs::exists(chemin(dossierParDefaut()) / "chrwres.exe"));
}

TEST_F(WizardTest, ACopyFailureKeepsTheWizardOnTheInstallationSheet)
{
    // Named media_ because media is the fixture's path. This media holds only the download centre
    // under "commun".
    MediaBuilder media_(media);
    media_.file("commun/vexinstall.exe", "centre");
    stockerCoordonnees(u"Collège Jean Moulin"_s, u"rue"_s, u"69003"_s, u"Lyon"_s);
    auto assistant = ouvrir(false);
    cliquerEtiquette(assistant.get(), u"Label28"_s);
    click(assistant.get(), u"btSuivant"_s);
    // A media that holds only the download centre: every other step lists its missing folder.
    for (const QString& etape : { install::textes::EtapeProgramme, install::textes::EtapeDll,
             install::textes::EtapeFichiers, install::textes::EtapeFichiers,
             install::textes::EtapeCommuns })
        messages().expect(ui::MessageAnswer::Ok, etape);
    // Each of the five copy steps reports its missing folder, the files step twice, and each box
    // is acknowledged.
    click(assistant.get(), u"btSuivant"_s);

    EXPECT_EQ(feuille(assistant.get()), TfmEnregistrement::Install);
    // After the failure the wizard stays on Install with Next disabled and Previous enabled.
    EXPECT_EQ(boutons(assistant.get()), (Boutons { true, true, u"&Suivant >"_s, false, true }));
    EXPECT_FALSE(install::TConfig::Get().CopieFichierOk());
    EXPECT_TRUE(assistant->CopieEchouee());
    // The location is recorded before the copy.
    EXPECT_EQ(valeurProduit(install::kValeurEmplacement), dossierParDefaut());
    // Back on the folder page Next stays disabled until the conditions are accepted anew.
    click(assistant.get(), u"btPrecedent"_s);
    EXPECT_EQ(boutons(assistant.get()), (Boutons { true, true, u"&Suivant >"_s, false, true }));
}

// Installation mode asks before cancelling: No keeps the terms sheet, and Yes closes the window as
// Rejected after a warning-icon box. Modify mode closes at once without a box and stores nothing.
TEST_F(WizardTest, CancelAsksInInstallationModeOnlyAndNoKeepsThePage)
{
    auto assistant = ouvrir(false);
    messages().expect(
        ui::MessageAnswer::No, u"Souhaitez-vous vraiment annuler l'installation de Chronalis ?"_s);
    click(assistant.get(), u"btAnnuler"_s);
    EXPECT_TRUE(assistant->isVisible());
    EXPECT_EQ(feuille(assistant.get()), TfmEnregistrement::CLUF);
    messages().expect(ui::MessageAnswer::Yes, u"Souhaitez-vous vraiment annuler"_s);
    click(assistant.get(), u"btAnnuler"_s);
    EXPECT_FALSE(assistant->isVisible());
    EXPECT_EQ(assistant->result(), QDialog::Rejected);
    EXPECT_EQ(messages().shown().front().icon, ui::MessageIcon::Warning);

    auto modification = ouvrir(true);
    // No answer is queued, because modify mode closes without asking.
    click(modification.get(), u"btAnnuler"_s);
    EXPECT_FALSE(modification->isVisible());
    EXPECT_FALSE(valeurProduit(install::kValeurNom).has_value());
}

// A stored location is proposed unless it names the folder under the program files directory,
// compared without regard to case or separators. A trailing separator is dropped from the proposed
// folder.
TEST_F(WizardTest, ProposesTheStoredLocationUnlessItIsTheOldDefault)
{
    const QString ancien = texte(platform::current().programFilesDirectory() / "Chronalis Reseau");
    struct Cas {
        QString stocke;
        QString propose;
    };
    const std::vector<Cas> cas {
        { {}, dossierParDefaut() },
        { ancien, dossierParDefaut() },
        { ancien.toUpper(), dossierParDefaut() },
        { u"c:\\PROGRAM FILES\\Chronalis Reseau"_s, dossierParDefaut() },
        { texte(root() / "data" / "Chronalis") + u'/', texte(root() / "data" / "Chronalis") },
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.stocke.toStdString());
        // The empty case comes first, before any location has been written, so the default is
        // proposed when nothing is stored.
        if (!c.stocke.isEmpty())
            ecrireValeurProduit(install::kValeurEmplacement, c.stocke);
        auto assistant = ouvrir(false);
        EXPECT_EQ(install::TConfig::Get().DossierInstall(), c.propose);
        EXPECT_EQ(find<QLineEdit>(assistant.get(), u"edDossInstall"_s)->text(), c.propose);
        EXPECT_EQ(find<QLabel>(assistant.get(), u"lbDossInstall"_s)->text(),
            u"Installer Chronalis vers :"_s);
    }
}

// The folder button (Button2) takes queued dialog answers. A path inside a plain file, where
// nothing can be made, is refused with DossierNonAccessible, and then an existing folder that
// already holds a file is chosen.
TEST_F(WizardTest, TheFolderDialogStaysOpenOnAFolderWhereNoFileCanBeMade)
{
    // The default install folder lies under srv, so the dialog can create it there.
    fs::create_directories(root() / "srv");
    const fs::path fichier = root() / "un-fichier";
    {
        std::ofstream(fichier) << "x";
    }
    const fs::path autre = makeFolder("data/Chronalis");
    {
        std::ofstream(autre / "exp2022.txt") << "à garder";
    }
    auto assistant = ouvrir(false);
    cliquerEtiquette(assistant.get(), u"Label28"_s);
    click(assistant.get(), u"btSuivant"_s);

    // The proposed folder is created for the dialog and removed once another is chosen.
    choix.expect({ texte(fichier / "dossier"), texte(autre) });
    messages().expect(ui::MessageAnswer::Ok, install::textes::DossierNonAccessible);
    click(assistant.get(), u"Button2"_s);
    ASSERT_EQ(choix.departs.size(), 1);
    // The dialog starts at the default folder, which was created for the dialog and is gone once
    // another folder is chosen.
    EXPECT_EQ(choix.departs[0], dossierParDefaut());
    EXPECT_FALSE(fs::exists(chemin(dossierParDefaut())));
    EXPECT_EQ(install::TConfig::Get().DossierInstall(), texte(autre));
    EXPECT_EQ(find<QLineEdit>(assistant.get(), u"edDossInstall"_s)->text(), texte(autre));
    EXPECT_EQ(readFile(autre / "exp2022.txt"), "à garder");
    // The chosen folder still holds only its own file: nothing written to test access is left
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(autre), fs::directory_iterator()), 1);

    // Cancelling keeps the folder and a folder created for the dialog.
    install::TConfig::Get().SetDossierInstall(texte(root() / "nouveau"));
    // An empty answer is a cancel, which keeps the current folder and the folder created for the
    // dialog.
    choix.expect({ QString() });
    click(assistant.get(), u"Button2"_s);
    EXPECT_EQ(install::TConfig::Get().DossierInstall(), texte(root() / "nouveau"));
    EXPECT_TRUE(fs::is_directory(root() / "nouveau"));
}

TEST_F(WizardTest, TheTermsLinkOpensTheDocumentOrSaysItCannot)
{
    for (bool ouvert : { true, false }) {
        SCOPED_TRACE(ouvert);
        auto assistant = ouvrir(false);
        // The shell is told to succeed or fail. On failure a box names the address it could not
        // open.
        shell().expect(ouvert);
        if (!ouvert)
            messages().expect(ui::MessageAnswer::Ok,
                u"Impossible d'ouvrir http://www.vexcd.fr/CGS-NORVANE-SOFTWARE-2021-03.pdf"_s);
        cliquerEtiquette(assistant.get(), u"lblLinkCGV"_s);
        EXPECT_EQ(shell().calls().back().fileOrUrl,
            u"http://www.vexcd.fr/CGS-NORVANE-SOFTWARE-2021-03.pdf"_s);
    }
    // The settings file of the media names another address.
    MediaBuilder(media).file(
        "commun/vexinstall.ini", "[pages]\nterms_document=http://127.0.0.1:8080/cgs.pdf\n");
    EXPECT_EQ(install::AdresseConditionsGenerales(texte(media) + u'/'),
        u"http://127.0.0.1:8080/cgs.pdf"_s);
}

} // namespace
} // namespace vex::test
