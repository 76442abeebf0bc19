// What the download centre knows and decides, without its window: the product identity, the
// version service's answer, the product table, the package names. The window shows these
// fields and calls these operations; tests drive them directly.
#pragma once

#include "common/exit_status.h"
#include "platform/platform.h"
#include "vexinstall/ftp_download.h"
#include "vexinstall/outcome.h"
#include "vexinstall/package_file.h"
#include "vexinstall/settings.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace vex {
class WindowContract;
}
namespace vex::platform {
class Platform;
}

namespace vex::vexinstall {

struct ResultatExecution;

inline constexpr char16_t kAucuneInformation[] = u"XXX aucune information trouvée XXX";

// What a download attempt left to show on its page's warning panel.
struct IssueTelechargement {
    bool reussi = false;
    bool panneau = false; // the warning panel opens
    QString message;
    bool invitation = false; // with the way to the manual procedure
    Denouement denouement = Denouement::PaquetInstalle; // how the program ends if it ends here
    QString messageHttp; // why the HTTP attempt failed, before the FTP one
};

// The page titles; an empty one keeps the caption the window was designed with.
struct PageTitles {
    QString pnTitreLogiciel;
    QString pnTitreDL_complete;
    QString pnTitreSECOURS_complete;
    QString pnTitreDL_SV;
    QString pnTitreSECOURS_SV;
};

class DownloadCentre {
public:
    // `programFolder` ends with its separator.
    DownloadCentre(QString programFolder, Settings settings, platform::Platform& platform);

    const QString& programFolder() const { return programFolder_; }
    const Settings& settings() const { return settings_; }
    platform::Platform& platform() const { return platform_; }

    // "c:\\program files\\" when it exists, else the registry's "ProgramFilesDir".
    void TrouverDossierProgramFiles();

    // Reads "_logver.lic". On failure returns the message to show (the program then ends);
    // the fields keep what was read before the fault.
    std::optional<QString> LireProduit();

    // Product code and internal version in two digits each; the network edition asks as "01".
    QString CleRequete() const;

    // Asks the version service. 1: answer read; 2: the answer holds no node; 3: failure.
    int LireInfosVersion(const QString& cle, const QString& version, WindowContract& window);
    int LireInfosVersion(const QString& cle, const QString& version);
    // Reads the service's answer into the fields, with the same results as LireInfosVersion.
    int LireReponseVersion(const QString& cle, const QByteArray& reponse);

    // Clears the end-of-installation state and fills the shortcut's target from the product table.
    void AppliquerTableProduits();

    // The package file names, lower-cased.
    QString NomPaquetComplet() const;
    QString NomPaquetMiseAJour() const;
    QString NomPaquetInteractif() const;

    // The package of page 1 / page 2, unless one is already chosen.
    void ChoisirPaquetComplet();
    void ChoisirPaquetMiseAJour();

    // The package's HTTP address.
    QString AdressePaquet() const { return settings_.packageBaseAddress() + FFichierDL; }
    // The address the user types in a browser: host, "/sv/" and the package, no scheme.
    QString AdresseNavigateur() const
    {
        return settings_.webAuthority() + QStringLiteral("/sv/") + FFichierDL;
    }

    // The technical information box (F10).
    QString InformationsTechniques() const;

    // --- downloads ---
    // Fetches the chosen package (HTTP, then FTP) into FFichierINSTALL_LOCAL. `complet`: the
    // full package page (else the update page). After a failed update transfer (codes 2 and 4)
    // FFichierDL names the interactive update package.
    IssueTelechargement TelechargerPaquet(bool complet, WindowContract& window, PageProgress& page);
    int TelechargerFTP(const QString& fichier, bool avecDate, QString& message,
        WindowContract& window, PageProgress& page);

    // --- installations: each ends with the program ---
    // After a full package download.
    void InstallerComplet(WindowContract& window);
    // A full package already in the program folder ("cd", F5); false when it is refused, the
    // page then saying so.
    bool InstallerPaquetPresent(WindowContract& window, PageProgress& page);
    // The manual procedure's "Terminer"; false when the package is refused.
    bool InstallerSecours(WindowContract& window);
    // After an update download.
    void InstallerMiseAJour(WindowContract& window);
    // The manual update's "Installer": the chosen file runs in place, no message follows;
    // false when the package is refused.
    bool InstallerMiseAJourManuelle(WindowContract& window);
    // A package the user supplies may run: verified against the signature beside it (for its
    // own name, and not older than the version installed from that path), refused when that is
    // wrong, confirmed by the user when there is none. Accepted, it stays held until its run.
    bool PaquetFourniAccepte(const QString& fichier, WindowContract& window);
    // What a downloaded package must be: the name asked for, the announced version, not older
    // than the version installed from the same path.
    PackageExpectation PaquetAttendu() const;
    // The desktop shortcut of the product (F4, and after a full package); raises on failure.
    void CreerRaccourci();
    // How the program ends as things stand: the last outcome (a refusal, a failed download,
    // the manual procedure, a package's run), or nothing done; statut() is its exit status.
    Denouement denouement = Denouement::RienFait;
    ExitStatus statut() const { return statutDe(denouement); }
    // Unattended: no one can answer a question or a prompt of the system.
    platform::Attendance presence = platform::Attendance::Attended;
    // The length of one second of the installation's pauses (tests shorten it).
    std::chrono::milliseconds seconde { 1000 };

    // --- the fields of the download centre ---
    std::int64_t Taille = 0;
    bool blInstallationTerminee = false;
    bool blInstallationDepuisCD = false;
    QString strNomExeFinal;
    QString strDemarrerDans;
    QString strArguments;
    QString FFichierDL;
    QString FFichierINSTALL_LOCAL;
    QString strDateLogiciel;
    QString strVersionLogiciel;
    QString strDateVersion;
    QString strPageDLSV;
    QString _strNomLogiciel;
    QString _strCodeProduitTexte;
    int _nCodeProduitInt = 0;
    int _nVersionInterne = 0;
    QString _strVersionForte;
    int _nVersionForte = 0;
    QString DossierProgramFiles;
    PageTitles titres;
    bool bureauCommun = false; // the shortcut goes on every user's desktop (unattended runs)
    // The log of an unattended run, for what no window would show (none with a window).
    std::function<void(const QString&)> journal;

private:
    // A full package the user supplied, checked and run; `page`, when given, tells the outcome.
    bool installerPaquetFourni(WindowContract& window, PageProgress* page);
    void terminerInstallationComplete(WindowContract& window, bool reussi, const QString& message);
    // The status after a package's run; a successful one records its version.
    void noterExecution(const ResultatExecution& run);
    // Runs the package that was accepted, through the file held since its check.
    ResultatExecution executerPaquet(WindowContract& window);
    // The package accepted last, held until its run is over.
    VerifiedPackage paquet_;
    // The last download's package was refused for what it is (not a network fault).
    bool paquetRefuse_ = false;
    // Why the last supplied package was refused, for its page.
    QString refus_;
    // Why the last FTP transfer failed.
    EchecTransfert echecFtp_ = EchecTransfert::Aucun;

    // The version service moved the product to its next edition (a later query keeps it so).
    bool editionSuivante_ = false;
    QString programFolder_;
    Settings settings_;
    platform::Platform& platform_;
};

// What the one command-line parameter asks for.
struct StartMode {
    // nullopt: the choice keeps its state.
    std::optional<bool> completEnabled;
    std::optional<bool> miseAJourEnabled;
    bool miseAJourChecked = false; // else the full package is checked
    bool ouvrirPage = false; // open the task's page at once
    bool depuisCD = false; // install a full package already lying in the program folder
};

// "cd", "sv" and "choix" are compared exactly, case included; none counts as empty.
StartMode startModeFor(const QString& parameter);

// `folder` and `name` joined by exactly one separator (a backslash when the folder is written
// with backslashes, as a registry value from Windows is).
QString joinOneSeparator(const QString& folder, const QString& name);

} // namespace vex::vexinstall
