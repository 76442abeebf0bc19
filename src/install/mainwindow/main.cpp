// `install`: installs the product from the installation media, or uninstalls it when started
// from an installed product's folder.
#include "install/mainwindow/principale.h"
#include "ui/translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vex::ui::loadFrenchTranslations(application);
    QApplication::setApplicationDisplayName(QStringLiteral("Installation Chronalis"));
    vex::install::TfmPrincipal fenetre;
    fenetre.show();
    return QApplication::exec();
}
