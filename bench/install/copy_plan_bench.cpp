// Runs the installer's copy plan from a media folder into an installation folder, with a tick
// that pumps the event loop as the wizard's does. VEXCD_RACINE must hold usr/local/lib and
// var/lib/vexcd. Prints the number of ticks; the exit code is 0 when the plan succeeded.
#include "install/wizard/Deploiement.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << u"usage: bench_copy_plan MEDIA INSTALL_FOLDER\n"_s;
        return 2;
    }
    vex::install::ContexteDeploiement contexte;
    contexte.RepertoireProgramme = arguments.at(1) + u'/';
    contexte.DossierInstall = arguments.at(2);
    contexte.RegistreLogiciel = u"CHR"_s;
    contexte.ExeName = u"chrwres.exe"_s;
    contexte.VersionLogiciel = u"22"_s;
    contexte.CleRegistreProduit = u"\\Software\\VEXCD\\CHR"_s;

    long ticks = 0;
    QStringList messages;
    vex::install::TDeploiement deploiement(
        vex::platform::current(), contexte, [&](const QString& m) { messages << m; },
        [&] {
            ++ticks;
            QCoreApplication::processEvents();
        });
    deploiement.PreparerInstallation();
    const bool ok = deploiement.CopierFichiers();
    QTextStream out(stdout);
    out << u"ticks "_s << ticks << u'\n';
    for (const QString& m : messages)
        out << m << u'\n';
    return ok ? 0 : 1;
}
