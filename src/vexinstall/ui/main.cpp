// The download centre: identifies the installed product, asks which version is current and
// downloads it.
#include "common/program_folder.h"
#include "platform/platform.h"
#include "ui/program_window.h"
#include "ui/translations.h"
#include "vexinstall/settings.h"
#include "vexinstall/ui/Principale.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vex::ui::endOnlyByDecision();
    vex::ui::loadFrenchTranslations(application);
    QApplication::setApplicationDisplayName(QStringLiteral("Centre de téléchargement"));
    const QString programFolder = vex::common::programFolder();
    const QStringList arguments = QCoreApplication::arguments();
    const QString parameter = arguments.size() > 1 ? arguments.at(1) : QString();

    vex::vexinstall::TfmPrincipale window(parameter, programFolder,
        vex::vexinstall::loadSettings(programFolder), vex::platform::current());
    if (window.finDemandee())
        return 1;
    vex::ui::exitWhenClosed(window);
    window.show();
    return QApplication::exec();
}
