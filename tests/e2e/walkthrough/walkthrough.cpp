// Walks the suite as a user would, one program per run, through its real windows: every page
// is photographed into the pictures folder (listed in order in pages.txt) and what each step
// left on the system is checked (summary.txt). Message boxes are answered as a user would:
// "Yes" to a question, "OK" to the rest; each one is photographed over its window.
//
//   walkthrough install   --shots DIR --media DIR [--start]
//   walkthrough download  --shots DIR --folder DIR --label TEXT [--manual]
//   walkthrough client    --shots DIR --folder DIR
//   walkthrough uninstall --shots DIR --folder DIR
//   walkthrough verify    --shots DIR --folder DIR --label TEXT   (what a full package leaves)
//
// VEXCD_RACINE names the machine the run acts on. Exit status: the number of failed checks.
#include "client/ui/enregistrement.h"
#include "install/core/UConfig.h"
#include "install/mainwindow/principale.h"
#include "install/wizard/ui/dlgLicence.h"
#include "platform/platform.h"
#include "ui/desktop.h"
#include "ui/messages.h"
#include "vexinstall/settings.h"
#include "vexinstall/ui/Principale.h"
#include "walkthrough_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <chrono>

using namespace Qt::StringLiterals;

namespace vex::walkthrough {
namespace {

namespace fs = std::filesystem;

QString installationFolder()
{
    // The folder the wizard is expected to propose and the centre to be installed in, taken from
    // the platform of the machine named by VEXCD_RACINE.
    return asText(platform::current().defaultInstallDirectory());
}

// The installation from the media: main window, the wizard's pages, the start of the download
// centre.
void installer(Run& run, const QString& media, bool demarrerCentre)
{
    // IsInstallation, checked below, is judged from this folder: the media gives the installation
    // page here, while the installed folder in desinstaller gives the uninstallation page.
    install::TConfig::Get().SetRepertoireProgramme(media + u'/');
    RecordingShell shell(demarrerCentre);
    // Installed globally so that install's launch of the download centre goes to the recording
    // shell; shell is a local, so it is removed again before the function returns.
    ui::Shell::install(&shell);

    install::TfmPrincipal fenetre;
    fenetre.show();
    run.check(install::TConfig::Get().IsInstallation(),
        u"install, lancé depuis le média, ouvre la page d'installation"_s);
    run.shots.take(&fenetre, u"install-accueil"_s,
        u"install : la fenêtre principale lancée depuis le média (zone d'installation à droite)"_s);

    // Set by the modal handler and checked after the click on the installation picture, proving
    // the click really opened the wizard.
    bool assistantVu = false;
    // Registered before the click that opens the wizard; the wizard is modal, so every page of it
    // is driven from inside this handler.
    whenModal([&](QWidget* assistant) {
        assistantVu = true;
        auto* pages = findNamed<QTabWidget>(run, assistant, u"pgInstall"_s);
        // findNamed is given run, so a missing widget is already reported there; the handler just
        // stops.
        if (pages == nullptr)
            return;
        // Reads the current tab at each call, so every check sees the page reached after the
        // preceding click.
        auto feuille = [&] { return pages->currentIndex(); };
        run.check(feuille() == install::TfmEnregistrement::CLUF,
            u"l'assistant s'ouvre sur les conditions générales"_s);
        // Clicking this label is expected to tick rbOK, which the next check confirms.
        clickLabel(run, assistant, u"Label28"_s);
        auto* accepte = findNamed<QRadioButton>(run, assistant, u"rbOK"_s);
        run.check(accepte != nullptr && accepte->isChecked(), u"les conditions sont acceptées"_s);
        run.shots.take(
            assistant, u"assistant-conditions"_s, u"Assistant : conditions générales acceptées"_s);

        clickButton(run, assistant, u"btSuivant"_s);
        run.check(feuille() == install::TfmEnregistrement::DossInstall,
            u"Suivant mène au choix du dossier"_s);
        auto* dossier = findNamed<QLineEdit>(run, assistant, u"edDossInstall"_s);
        // Both sides go through cleanPath so that a trailing slash or doubled separator does not
        // make equal folders compare different.
        run.check(dossier != nullptr
                && QDir::cleanPath(dossier->text()) == QDir::cleanPath(installationFolder()),
            u"le dossier proposé est le dossier par défaut "_s + installationFolder());
        run.shots.take(
            assistant, u"assistant-dossier"_s, u"Assistant : dossier d'installation proposé"_s);

        clickButton(run, assistant, u"btSuivant"_s);
        run.check(feuille() == install::TfmEnregistrement::Coord,
            u"sans coordonnées enregistrées, la page des coordonnées suit"_s);
        // The school's details; the end-to-end test later looks for "Moulin" in the registry store
        // and expects to find none.
        const std::pair<const char16_t*, QString> saisies[] = {
            { u"edNom", u"Collège Jean Moulin"_s },
            { u"edAdr", u"3 rue des Écoles"_s },
            { u"edCdPost", u"69003"_s },
            { u"edVille", u"Lyon"_s },
            { u"edNum", u"0690001A"_s },
            { u"edTel", u"04 72 00 00 00"_s },
            { u"edfax", u"04 72 00 00 01"_s },
            { u"edmail", u"secretariat@college-moulin.example"_s },
        };
        // A field that cannot be found is reported by findNamed and simply left out.
        for (const auto& [nom, valeur] : saisies)
            if (auto* edit = findNamed<QLineEdit>(run, assistant, QString::fromUtf16(nom)))
                edit->setText(valeur);
        run.shots.take(assistant, u"assistant-coordonnees"_s,
            u"Assistant : coordonnées de l'établissement saisies"_s);

        // The copy runs inside the click; the page is photographed while the marker moves.
        auto* barre = findNamed<QProgressBar>(run, assistant, u"pgbInstall"_s);
        // Looked up with findChild rather than findNamed, so a wizard without this timer is not
        // counted as a failure; the grab on progress still covers it.
        auto* minuterie = assistant->findChild<QTimer*>(u"tmProgress"_s);
        QPixmap pendant;
        int tops = 0;
        auto* etape = findNamed<QLabel>(run, assistant, u"lbAvancInstall"_s);
        // A short copy may end before the marker moves: then the page as the copy starts.
        if (barre != nullptr && etape != nullptr)
            QObject::connect(barre, &QProgressBar::valueChanged, assistant, [&] {
                // Grabs only once, on the installation page, after the step label has text, so the
                // picture shows the copy under way.
                if (feuille() == install::TfmEnregistrement::Install && pendant.isNull()
                    && !etape->text().isEmpty())
                    pendant = assistant->grab();
            });
        if (minuterie != nullptr)
            QObject::connect(minuterie, &QTimer::timeout, assistant, [&] {
                // The third tick of the timer grabs again, replacing any picture taken on a
                // progress change.
                if (++tops == 3)
                    pendant = assistant->grab();
            });
        // Announced before the click because the question box appears during it; it is answered
        // "Yes".
        run.messages.expect(u"Souhaitez-vous continuer"_s);
        clickButton(run, assistant, u"btSuivant"_s);
        run.shots.save(pendant, u"assistant-installation"_s,
            u"Assistant : installation en cours (registre, copie des fichiers)"_s);
        run.check(feuille() == install::TfmEnregistrement::Fin,
            u"la copie se termine sur la page de fin"_s);
        auto* suivant = findNamed<QPushButton>(run, assistant, u"btSuivant"_s);
        // The ampersand is the button's keyboard mnemonic, so the text compared includes it.
        run.check(suivant != nullptr && suivant->text() == u"&Télécharger"_s,
            u"la page de fin propose « Télécharger »"_s);
        run.shots.take(assistant, u"assistant-fin"_s,
            u"Assistant : installation terminée, « Télécharger » lance le centre de téléchargement"_s);
        // This click on « Télécharger » should open the centre through the recording shell and
        // close install.
        clickButton(run, assistant, u"btSuivant"_s);
    });
    // The wizard opens from a click on the installation picture, made at a fixed point inside it.
    if (auto* image = findNamed<QWidget>(run, &fenetre, u"ImgInstallation"_s))
        QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(550, 210));
    run.check(assistantVu, u"un clic dans la zone d'installation ouvre l'assistant"_s);
    run.check(!fenetre.isVisible(), u"install se ferme après avoir lancé le centre"_s);
    ui::Shell::install(nullptr);

    const QString dossier = installationFolder();
    const QString centre = dossier + u"/vexinstall.exe"_s;
    // Exactly one call is expected, to vexinstall.exe in the default folder and with no parameter;
    // the path is cleaned before comparing.
    run.check(shell.calls.size() == 1 && QDir::cleanPath(shell.calls.front()) == centre,
        u"install ouvre "_s + centre + u" sans paramètre"_s);
    run.check(QFileInfo(centre).isExecutable(), u"vexinstall.exe est installé et exécutable"_s);
    // Only with --start does the shell really start the centre, so only then must it report a
    // process id.
    if (demarrerCentre)
        run.check(shell.startedPid > 0,
            u"le centre de téléchargement est démarré (processus "_s
                + QString::number(shell.startedPid) + u')');
    checkInstallation(run, dossier);
}

// The download centre in the installation folder, without parameter as install starts it.
void telecharger(Run& run, const QString& dossier, const QString& libelle, bool procedure)
{
    PdfPrinter imprimante(run.shots.folder() + u"/procedure-manuelle.pdf"_s);
    // Sends printing to a PDF in the pictures folder, so the printed procedure can be checked by
    // its file size.
    ui::Printer::install(&imprimante);
    // The empty first argument stands for a run without parameter, as install starts it; the
    // settings are read from the installation folder, with a trailing slash as in every folder
    // passed in this file.
    vexinstall::TfmPrincipale fenetre(
        {}, dossier + u'/', vexinstall::loadSettings(dossier + u'/'), platform::current());
    // finDemandee already set just after construction means the centre did not identify the
    // installed product, and nothing further can be walked.
    if (!run.check(!fenetre.finDemandee(), u"le centre identifie le produit installé"_s))
        return;
    // Shortens the centre's seconde to 200 ms for this run.
    fenetre.centre().seconde = std::chrono::milliseconds(200);
    auto* pages = findNamed<QStackedWidget>(run, &fenetre, u"pgEtapes"_s);
    // Returns -1 when the stack is missing, so the page checks fail instead of dereferencing null.
    const auto page = [&] { return pages != nullptr ? pages->currentIndex() : -1; };
    run.check(page() == vexinstall::TfmPrincipale::PageComplete,
        u"sans paramètre, il ouvre la page du programme complet"_s);
    // 14.0.3 is the version the vendor server's scenario announces in the end-to-end test.
    run.check(fenetre.centre().strVersionLogiciel == u"14.0.3"_s,
        u"le service de version annonce la version "_s + fenetre.centre().strVersionLogiciel);
    run.shots.take(&fenetre, u"centre-"_s + libelle,
        u"Centre de téléchargement ("_s + libelle + u") : version annoncée, prêt à télécharger"_s);

    // The shortcut message comes only when the download and installation succeed, so it is not
    // expected on the manual run.
    if (!procedure)
        run.messages.expect(u"Un raccourci nommé"_s);
    clickButton(run, &fenetre, u"btInstallComplete"_s);
    run.shots.take(&fenetre, u"centre-"_s + libelle + u"-fin"_s,
        u"Centre de téléchargement ("_s + libelle + u") : après le téléchargement"_s);
    if (!procedure) {
        run.check(fenetre.finDemandee(), u"le programme se termine après l'installation"_s);
        checkPackage(run, dossier, libelle);
        return;
    }

    // The "Poursuivre" button only shows when both transports have failed; the check covers both
    // null and hidden.
    auto* suite = fenetre.findChild<QPushButton*>(u"btSuiteManuelle"_s);
    if (!run.check(suite != nullptr && suite->isVisible(),
            u"les deux transports en échec : l'avertissement propose la procédure manuelle"_s))
        return;
    QTest::mouseClick(suite, Qt::LeftButton);
    if (!run.check(page() == vexinstall::TfmPrincipale::PageSecoursComplete,
            u"« Poursuivre » mène à la procédure manuelle du programme complet"_s))
        return;
    run.shots.take(&fenetre, u"centre-procedure-manuelle"_s,
        u"Centre de téléchargement : procédure manuelle"_s);

    // The printable procedure is the update's: the same run with "sv", then its print link.
    vexinstall::TfmPrincipale miseAJour(
        u"sv"_s, dossier + u'/', vexinstall::loadSettings(dossier + u'/'), platform::current());
    auto* etapes = findNamed<QStackedWidget>(run, &miseAJour, u"pgEtapes"_s);
    if (etapes == nullptr)
        return;
    // The transports are still broken, so the download fails and raises this message before the
    // warning appears.
    run.messages.expect(u"Impossible de télécharger"_s);
    clickButton(run, &miseAJour, u"btInstallSV"_s);
    auto* suiteSV = miseAJour.findChild<QPushButton*>(u"btSuiteManuelleSV"_s);
    if (!run.check(suiteSV != nullptr && suiteSV->isVisible(),
            u"mise à jour, transports en échec : l'avertissement propose la procédure manuelle"_s))
        return;
    QTest::mouseClick(suiteSV, Qt::LeftButton);
    run.check(etapes->currentIndex() == vexinstall::TfmPrincipale::PageSecoursSV,
        u"« Poursuivre » mène à la procédure manuelle de la mise à jour"_s);
    run.shots.take(&miseAJour, u"centre-procedure-mise-a-jour"_s,
        u"Centre de téléchargement : procédure manuelle de la mise à jour (imprimable)"_s);
    auto* imprimer = findNamed<QLabel>(run, &miseAJour, u"lbImprimerProcedureSV"_s);
    if (imprimer == nullptr)
        return;
    run.messages.expect(u"envoyée à l'imprimante"_s);
    // The click lands near the label's top left corner, where the print link is expected; a
    // message then confirms the print.
    QTest::mouseClick(imprimer, Qt::LeftButton, {}, QPoint(4, 4));
    // A non-empty PDF shows that the procedure really went to the installed printer.
    run.check(QFileInfo(imprimante.file()).size() > 0,
        u"la procédure est imprimée en PDF : "_s + imprimante.file());
    ui::Printer::install(nullptr);
}

// The client installation on a workstation, from the shared installation folder.
void client(Run& run, const QString& dossier)
{
    client::TfmEnregistrement fenetre(dossier + u'/');
    // When client cannot identify the product in the shared folder, nothing else on the
    // workstation can be checked.
    if (!run.check(fenetre.identifie(), u"client identifie le produit du dossier partagé"_s))
        return;
    fenetre.show();
    run.check(fenetre.windowTitle() == u"Chronalis Réseau - Assistant installation client réseau"_s,
        u"client nomme le produit : "_s + fenetre.windowTitle());
    run.shots.take(&fenetre, u"client-accueil"_s, u"client : page d'accueil sur le poste"_s);
    // The first click installs the workstation and the second, « Terminer », closes the window.
    clickButton(run, &fenetre, u"btSuivant"_s);
    run.shots.take(&fenetre, u"client-fin"_s, u"client : installation du poste terminée"_s);
    clickButton(run, &fenetre, u"btSuivant"_s);
    // The window must be closed and report Success; either alone is not enough.
    run.check(!fenetre.isVisible() && fenetre.statutSortie() == ExitStatus::Success,
        u"« Terminer » ferme client, sans erreur"_s);
    checkWorkstation(run, dossier);
}

// The uninstallation, started from the installed product's folder.
void desinstaller(Run& run, const QString& dossier)
{
    // The same TConfig as for installation, but pointed at the installed folder, so install offers
    // the uninstallation instead.
    install::TConfig::Get().SetRepertoireProgramme(dossier + u'/');
    install::TfmPrincipal fenetre;
    fenetre.show();
    run.check(!install::TConfig::Get().IsInstallation(),
        u"install, lancé depuis le dossier installé, propose la désinstallation"_s);
    run.shots.take(&fenetre, u"desinstallation"_s, u"install : page de désinstallation"_s);
    // The confirmation, answered "Yes", comes before the success message, and both arise during
    // the click that follows.
    run.messages.expect(u"Etes-vous sûr de vouloir désinstaller"_s);
    run.messages.expect(u"La désinstallation de votre logiciel a réussi"_s);
    clickButton(run, &fenetre, u"btdesinstal"_s);
    checkUninstalled(run, dossier);
}

} // namespace
} // namespace vex::walkthrough

int main(int argc, char** argv)
{
    // Built before the parser, which takes the application so that it can read its arguments and
    // show help.
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(u"phase"_s, u"install, download, client, uninstall or verify"_s);
    parser.addOptions({
        { u"shots"_s, u"pictures folder"_s, u"dir"_s },
        { u"media"_s, u"installation media"_s, u"dir"_s },
        { u"folder"_s, u"installation folder"_s, u"dir"_s },
        { u"label"_s, u"name of the download run"_s, u"text"_s },
        { u"manual"_s, u"both transports are broken: go on to the manual procedure"_s },
        { u"start"_s, u"really start the download centre that install opens"_s },
    });
    parser.process(application);
    const QStringList phase = parser.positionalArguments();
    // Exactly one phase and a pictures folder are required; otherwise help is shown and the
    // program exits with status 2.
    if (phase.size() != 1 || !parser.isSet(u"shots"_s))
        parser.showHelp(2);

    vex::walkthrough::Run run(parser.value(u"shots"_s));
    // Made absolute and cleaned once here, so every phase receives the same form of folder; an
    // empty --folder resolves to the current directory.
    const QString folder = QDir::cleanPath(QDir(parser.value(u"folder"_s)).absolutePath());
    if (phase[0] == u"install"_s)
        vex::walkthrough::installer(run,
            QDir::cleanPath(QDir(parser.value(u"media"_s)).absolutePath()),
            parser.isSet(u"start"_s));
    else if (phase[0] == u"download"_s)
        vex::walkthrough::telecharger(
            run, folder, parser.value(u"label"_s), parser.isSet(u"manual"_s));
    else if (phase[0] == u"client"_s)
        vex::walkthrough::client(run, folder);
    else if (phase[0] == u"uninstall"_s)
        vex::walkthrough::desinstaller(run, folder);
    else if (phase[0] == u"verify"_s)
        vex::walkthrough::checkPackage(run, folder, parser.value(u"label"_s));
    else
        parser.showHelp(2);
    // The end-to-end test requires status 0 from every run, so any single failed check fails that
    // step.
    return run.finish();
}
