// `client`: prepares one workstation for the product installed in the shared folder it is
// started from.
#include "client/quiet_deployment.h"
#include "client/ui/enregistrement.h"
#include "common/program_folder.h"
#include "ui/program_start.h"

#include <QApplication>

namespace {

// Describes the unattended face for runProgram: its name, title and help text, the one option it
// declares, where its log goes by default, and what it runs.
vex::ui::UnattendedProgram sansFenetre()
{
    vex::ui::UnattendedProgram programme;
    programme.name = QStringLiteral("client");
    programme.title = QStringLiteral("Installation du poste client");
    programme.usage = QStringLiteral(
        "Utilisation : client [/quiet [/uninstall]] [/log=FICHIER]\n\n"
        "Sans option, l'assistant d'installation du poste s'ouvre.\n"
        "/quiet : installe le poste sans fenêtre (bibliothèques et raccourci sur le Bureau de "
        "tous les utilisateurs) depuis le dossier partagé où se trouve client.\n"
        "/uninstall : avec /quiet, retire du poste le raccourci et les bibliothèques qu'aucun "
        "autre programme n'utilise.\n"
        "/log=FICHIER : ajoute le journal de l'installation à FICHIER (sinon vexcd-client.log "
        "dans le dossier temporaire).\n"
        "/? : affiche cette aide.");
    programme.options = { { QStringLiteral("uninstall"), false } };
    programme.defaultLog = [] { return vex::client::journalParDefaut(); };
    // Both modes work on the folder the program itself lies in. /uninstall selects the removal,
    // and any other unattended run deploys.
    programme.run = [](const vex::common::ParsedCommandLine& ligne, vex::common::RunLog& journal) {
        if (ligne.has(QStringLiteral("uninstall")))
            return vex::client::desinstallationSilencieuse(
                vex::platform::current(), vex::common::programFolder(), journal);
        return vex::client::deploiementSilencieux(
            vex::platform::current(), vex::common::programFolder(), journal);
    };
    return programme;
}

} // namespace

int main(int argc, char** argv)
{
    // runProgram receives both faces. The window lambda builds the dialog, whose constructor
    // already reads the descriptor.
    return vex::ui::runProgram(argc, argv, sansFenetre(), [] {
        vex::client::TfmEnregistrement fenetre(vex::client::TfmEnregistrement::dossierProgramme());
        // An unreadable descriptor has already been warned about in the constructor. The window is
        // never shown, and the exit code comes from the untouched SourceAbsent status.
        if (!fenetre.identifie())
            return vex::exitCode(fenetre.statutSortie());
        fenetre.exec();
        // Whichever button closed the dialog, the code comes from statut_ as the run or Annuler
        // left it.
        return vex::exitCode(fenetre.statutSortie());
    });
}
