#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("fmEnregistrement"));
    window.setWindowTitle(QStringLiteral("Assistant installation client réseau"));
    window.setFixedSize(504, 371);
    window.show();
    return QApplication::exec();
}
