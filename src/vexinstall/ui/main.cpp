// The download centre: identifies the installed product, asks which version is current and
// downloads it.
#include "common/program_folder.h"
#include "platform/platform.h"
#include "ui/program_start.h"
#include "ui/program_window.h"
#include "vexinstall/openssl_start.h"
#include "vexinstall/quiet_download.h"
#include "vexinstall/settings.h"
#include "vexinstall/ui/Principale.h"

#include <QApplication>

namespace {

// Describes how the program runs without its window: its name, its help text, the accepted words,
// the default log and the function that does the quiet download.
vex::ui::UnattendedProgram sansFenetre()
{
    vex::ui::UnattendedProgram programme;
    programme.name = QStringLiteral("vexinstall");
    programme.title = QStringLiteral("Centre de téléchargement");
    // These are the words the usage text names: "sv" for the update and "cd" for the package
    // already copied into the program folder.
    programme.words = { QStringLiteral("sv"), QStringLiteral("cd") };
    programme.wordsOpenWindow = true;
    programme.usage = QStringLiteral(
        "Utilisation : vexinstall [/quiet] [sv|cd] [/log=FICHIER]\n\n"
        "Sans option, le centre de téléchargement s'ouvre.\n"
        "/quiet : télécharge et installe sans fenêtre le logiciel complet, ou avec « sv » la "
        "mise à jour, ou avec « cd » le paquet déjà copié dans le dossier du programme.\n"
        "/log=FICHIER : ajoute le journal à FICHIER (sinon vexinstall.log dans le dossier du "
        "programme).\n"
        "/? : affiche cette aide.");
    // A lambda, so the default log path is worked out only when it is needed, from the program
    // folder.
    programme.defaultLog
        = [] { return vex::vexinstall::journalParDefaut(vex::common::programFolder()); };
    programme.run = [](const vex::common::ParsedCommandLine& ligne, vex::common::RunLog& journal) {
        vex::vexinstall::DemandeSilencieuse demande;
        // The first word picks the mode. value(0) gives an empty string when there is no word,
        // which the usage text ties to the full package.
        demande.mode = ligne.words.value(0);
        demande.programFolder = vex::common::programFolder();
        demande.settings = vex::vexinstall::loadSettings(demande.programFolder);
        return vex::vexinstall::telechargementSilencieux(
            demande, vex::platform::current(), journal);
    };
    return programme;
}

} // namespace

int main(int argc, char** argv)
{
    // This runs before runProgram, so it is in place both for the window and for the quiet
    // download.
    vex::vexinstall::startOpenSslWithoutConfiguration();
    return vex::ui::runProgram(argc, argv, sansFenetre(), [] {
        QApplication::setApplicationDisplayName(QStringLiteral("Centre de téléchargement"));
        const QString programFolder = vex::common::programFolder();
        const QStringList arguments = QCoreApplication::arguments();
        // Only the first argument after the program path reaches the window, and any further ones
        // are ignored.
        const QString parameter = arguments.size() > 1 ? arguments.at(1) : QString();

        vex::vexinstall::TfmPrincipale window(parameter, programFolder,
            vex::vexinstall::loadSettings(programFolder), vex::platform::current());
        // The window can ask to finish while it is being built. It then exits with its status and
        // is never shown.
        if (window.finDemandee())
            return vex::exitCode(window.statutSortie());
        vex::ui::exitWhenClosed(window);
        window.show();
        QApplication::exec();
        return vex::exitCode(window.statutSortie());
    });
}
