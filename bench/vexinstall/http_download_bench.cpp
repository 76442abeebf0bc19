// Downloads one package the way the download centre does:
//   bench_http_download HOST PORT PACKAGE LOCAL_FILE
// Exit status 0 when the package arrived complete.
#include "vexinstall/UConnexion.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: bench_http_download HOST PORT PACKAGE LOCAL_FILE\n");
        return 2;
    }
    vex::vexinstall::Settings settings;
    settings.webHost = arguments.at(1);
    settings.webPort = arguments.at(2).toInt();
    int lastPosition = -1;
    vex::vexinstall::TTelechargementHttp http(
        settings, {}, [&](int position) { lastPosition = position; });
    if (!http.Telechargement(arguments.at(3), arguments.at(4))) {
        std::fprintf(stderr, "%s\n", http.FError.toUtf8().constData());
        return 1;
    }
    return lastPosition == 100 ? 0 : 3;
}
