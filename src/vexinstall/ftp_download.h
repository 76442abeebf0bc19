// The FTP attempt of a package download: the vendor FTP server with explicit TLS, which also
// tells whether a package that cannot be fetched is simply not published yet.
#pragma once

#include "vexinstall/package_file.h"
#include "vexinstall/settings.h"
#include "vexinstall/transfer_failure.h"

#include <QDate>
#include <QString>

#include <cstdint>

namespace vex {
class WindowContract;
}

namespace vex::vexinstall {

// What a download page shows while a package arrives: its bar (64-bit counts, the window
// scales them) and its progress label.
class PageProgress {
public:
    virtual ~PageProgress() = default;
    virtual void maximum(std::int64_t maximum) = 0;
    virtual void position(std::int64_t position) = 0;
    virtual void texte(const QString& text) = 0;
};

// Result codes of TelechargerFTP.
enum CodeFtp {
    FtpTelecharge = 1,
    FtpConnexionImpossible = 2,
    FtpPasEncoreDisponible = 3,
    FtpEchec = 4
};

struct DemandeFtp {
    QString fichier; // the package's file name on the server, in "vex/sv/"
    QString fichierLocal; // where it goes
    bool avecDate = false; // the release date may be named
    QString strDateVersion; // announced release date, the workstation's short date format
    QDate aujourdhui = QDate::currentDate();
    // When given, receives the kind of the failure (Aucun when the package arrived).
    EchecTransfert* echec = nullptr;
    // What the package must be to be kept, and where it goes once accepted.
    PackageChecks controles;
};

// Fetches the package. `message` receives the warning text of codes 2 to 4; `Taille` ends in
// kilobytes.
int TelechargerFTP(const Settings& settings, const DemandeFtp& demande, QString& message,
    std::int64_t& Taille, WindowContract& window, PageProgress& page);

// "Téléchargement en cours - 3417 ko / 9765 ko".
QString texteProgressionFtp(std::int64_t octets, std::int64_t tailleKo);

// A date in the workstation's short format; an invalid date when it does not read as one.
QDate lireDateCourte(const QString& text);

} // namespace vex::vexinstall
