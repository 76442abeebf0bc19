// `install`: installs the product from the installation media, or uninstalls it when started
// from an installed product's folder.
#include "common/exit_status.h"
#include "install/mainwindow/principale.h"
#include "install/quiet/quiet_installation.h"
#include "ui/program_start.h"
#include "ui/program_window.h"

#include <QApplication>

namespace {

// Describes the unattended program for runProgram: its name, title, options, usage text, default
// log and the function that runs it. As the usage text says, the wizard opens when no option is
// given.
vex::ui::UnattendedProgram sansFenetre()
{
    vex::ui::UnattendedProgram programme;
    programme.name = QStringLiteral("install");
    programme.title = QStringLiteral("Installation Chronalis");
    programme.options = vex::install::optionsSansFenetre();
    programme.usage = QStringLiteral(
        "Utilisation :\n"
        "  install /quiet /accept /dir=DOSSIER /details=FICHIER [/log=FICHIER] [/nodownload]\n"
        "  install /quiet /uninstall [/log=FICHIER]\n\n"
        "Sans option, l'assistant d'installation s'ouvre.\n"
        "/quiet : installe depuis le support sans fenêtre.\n"
        "/accept : vaut acceptation des conditions générales de vente (obligatoire).\n"
        "/dir=DOSSIER : le dossier d'installation.\n"
        "/details=FICHIER : les coordonnées de l'établissement, fichier INI (UTF-8, ou UTF-16 "
        "avec marque d'ordre des octets), section [Etablissement], libellés de l'assistant.\n"
        "/nodownload : ne lance pas le centre de téléchargement après la copie.\n"
        "/uninstall : désinstalle, lancé depuis le dossier d'installation.\n"
        "/log=FICHIER : ajoute le journal à FICHIER (sinon log.conf à côté du programme).\n"
        "/? : affiche cette aide.");
    // Deferred in a lambda, so the default log path is worked out only when it is asked for.
    programme.defaultLog = [] { return vex::install::journalParDefaut(); };
    // Runs the unattended installation or uninstallation with the parsed command line, the current
    // platform and the log; what it returns is passed straight back.
    programme.run = [](const vex::common::ParsedCommandLine& ligne, vex::common::RunLog& journal) {
        return vex::install::installationSilencieuse(ligne, vex::platform::current(), journal);
    };
    return programme;
}

} // namespace

int main(int argc, char** argv)
{
    // The lambda is the windowed path: it builds the main window, ties the exit code to it and
    // runs the event loop.
    return vex::ui::runProgram(argc, argv, sansFenetre(), [] {
        QApplication::setApplicationDisplayName(QStringLiteral("Installation Chronalis"));
        vex::install::TfmPrincipal fenetre;
        // When the window closes, the exit code comes from the outcome the window kept, mapped
        // through exitCode.
        vex::ui::exitWhenClosed(
            fenetre, [&fenetre] { return vex::exitCode(fenetre.statutSortie()); });
        fenetre.show();
        return QApplication::exec();
    });
}
