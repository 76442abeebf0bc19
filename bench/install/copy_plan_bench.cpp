// Runs the installer's copy plan from a media folder into an installation folder, with a window
// whose steps pump the event loop as the wizard's do, at the contract's interval. VEXCD_RACINE
// must hold usr/local/lib and var/lib/vexcd. Prints the number of window steps; the exit code is 0
// when the plan succeeded.
#include "install/wizard/Deploiement.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

class BenchWindow final : public vex::WindowContract {
public:
    long steps = 0;
    QStringList messages;

    vex::MessageAnswer show(const vex::Message& message) override
    {
        messages << message.text;
        return vex::MessageAnswer::Ok;
    }

protected:
    void step() override
    {
        ++steps;
        QCoreApplication::processEvents();
    }
};

} // namespace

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

    BenchWindow window;
    vex::install::TDeploiement deploiement(vex::platform::current(), contexte, window);
    deploiement.PreparerInstallation();
    const bool ok = deploiement.CopierFichiers();
    QTextStream out(stdout);
    out << u"steps "_s << window.steps << u'\n';
    for (const QString& m : window.messages)
        out << m << u'\n';
    return ok ? 0 : 1;
}
