#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("fmPrincipale"));
    window.setWindowTitle(QStringLiteral("Centre de téléchargement"));
    window.resize(629, 384);
    window.show();
    return QApplication::exec();
}
