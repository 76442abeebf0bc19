// One package download or check the way the download centre does it, for run_download_bench.py:
//   bench_download http HOST PORT PACKAGE LOCAL_FILE PUBLIC_KEY.pem
//   bench_download ftp HOST PORT PACKAGE LOCAL_FILE PUBLIC_KEY.pem CA.pem PASSWORD
//   bench_download verify PACKAGE PUBLIC_KEY.pem          (against PACKAGE.sig)
// Exit status 0 when the package arrived complete and verified (or verifies).
#include "common/window_contract.h"
#include "vexinstall/UConnexion.h"
#include "vexinstall/ftp_download.h"
#include "vexinstall/package_signature.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// An unreadable file gives an empty QString, which then reaches the signature check or settings as
// an empty key.
QString readKey(const QString& file)
{
    QFile key(file);
    return key.open(QIODevice::ReadOnly) ? QString::fromUtf8(key.readAll()) : QString();
}

// Answers Ok to every message, so a prompt never stops the run.
struct Quiet : vex::WindowContract {
    vex::MessageAnswer show(const vex::Message&) override { return vex::MessageAnswer::Ok; }
};

// Keeps the last maximum and position reported, so that main can check whether the transfer ended
// at its maximum.
struct Bar : vex::vexinstall::PageProgress {
    std::int64_t max = 0, pos = 0;
    void maximum(std::int64_t value) override { max = value; }
    void position(std::int64_t value) override { pos = value; }
    void texte(const QString&) override { }
};

int usage()
{
    std::fprintf(stderr,
        "usage: bench_download http HOST PORT PACKAGE LOCAL KEY\n"
        "       bench_download ftp HOST PORT PACKAGE LOCAL KEY CA PASSWORD\n"
        "       bench_download verify PACKAGE KEY\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    // verify needs exactly four arguments, the program name included; the signature is read from
    // PACKAGE.sig.
    if (a.size() == 4 && a.at(1) == u"verify") {
        std::string why;
        const QString package = a.at(2);
        if (!vex::vexinstall::verifyPackageSignature(package.toStdString(),
                (package + QStringLiteral(".sig")).toStdString(), readKey(a.at(3)).toStdString(),
                {}, &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        return 0;
    }
    // http needs exactly 7 arguments and ftp needs exactly 9; any other count reaches usage.
    if (a.size() < 7)
        return usage();
    vex::vexinstall::Settings settings;
    // Both hosts get the same HOST; only the port of the chosen protocol is set.
    settings.webHost = settings.ftpHost = a.at(2);
    settings.signingPublicKey = readKey(a.at(6));
    if (a.at(1) == u"http" && a.size() == 7) {
        settings.webPort = a.at(3).toInt();
        // Starting at -1 means a download that never reports progress ends with exit 3.
        int lastPosition = -1;
        vex::vexinstall::TTelechargementHttp http(
            settings, {}, [&](int position) { lastPosition = position; });
        if (!http.Telechargement(a.at(4), a.at(5))) {
            std::fprintf(stderr, "%s\n", http.FError.toUtf8().constData());
            return 1;
        }
        // Exit 3 means Telechargement reported success but the last position reported was not 100.
        return lastPosition == 100 ? 0 : 3;
    }
    if (a.at(1) == u"ftp" && a.size() == 9) {
        settings.ftpPort = a.at(3).toInt();
        settings.caFile = a.at(7);
        settings.ftpPassword = a.at(8);
        vex::vexinstall::DemandeFtp demande;
        demande.fichier = a.at(4);
        demande.fichierLocal = a.at(5);
        QString message;
        std::int64_t taille = 0;
        Quiet window;
        Bar bar;
        const int code
            = vex::vexinstall::TelechargerFTP(settings, demande, message, taille, window, bar);
        if (code != vex::vexinstall::FtpTelecharge) {
            std::fprintf(stderr, "code %d: %s\n", code, message.toUtf8().constData());
            return 1;
        }
        // Exit 3 means the FTP code reported a download but the bar's position stopped short of
        // its maximum.
        return bar.pos == bar.max ? 0 : 3;
    }
    return usage();
}
