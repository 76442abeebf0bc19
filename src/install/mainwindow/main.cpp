// `install`: installs the product from the installation media, or uninstalls it when started
// from an installed product's folder.
#include "common/exit_status.h"
#include "install/mainwindow/principale.h"
#include "ui/program_window.h"
#include "ui/translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vex::ui::endOnlyByDecision();
    vex::ui::loadFrenchTranslations(application);
    QApplication::setApplicationDisplayName(QStringLiteral("Installation Chronalis"));
    vex::install::TfmPrincipal fenetre;
    vex::ui::exitWhenClosed(fenetre, [&fenetre] { return vex::exitCode(fenetre.statutSortie()); });
    fenetre.show();
    return QApplication::exec();
}
