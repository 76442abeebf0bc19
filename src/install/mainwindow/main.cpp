#include "ui/translations.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vex::ui::loadFrenchTranslations(application);
    QApplication::setApplicationDisplayName(QStringLiteral("Installation Chronalis"));
    QWidget window;
    window.setObjectName(QStringLiteral("fmPrincipal"));
    window.setWindowTitle(QStringLiteral("Installation Chronalis"));
    window.resize(731, 561);
    window.show();
    return QApplication::exec();
}
