// The work of the wizard's installation page, without widgets: the registry step before the
// copy, the copy plan from the installation media and the decision after it. The window hands
// in its side of the contract: the texts it shows, and a tick that moves its marker.
#pragma once

#include "common/window_contract.h"
#include "platform/platform.h"

#include <QString>
#include <QStringList>

namespace vex::install {

class TConfig;

// What the deployment reads from the installation context; filled from TConfig by the window,
// by hand in tests.
struct ContexteDeploiement {
    QString RepertoireProgramme; // P, the media root, with its trailing separator
    QString DossierInstall; // D, without trailing separator
    QString RegistreLogiciel;
    QString ExeName;
    QString VersionLogiciel;
    QString CleRegistreProduit;
    int WindowsVersion = 4;
    QString NomLogiciel;
    // The file name of the running installer on the media, copied beside the product to
    // uninstall it; empty: none.
    QString Desinstalleur;

    static ContexteDeploiement DepuisConfig(const TConfig& config);
};

// The source masks of the product's program and client files on the media.
struct SourcesDeploiement {
    QString SourceProgramme;
    QString SourceClient;
};
SourcesDeploiement CalculerSources(const ContexteDeploiement& contexte);

// What one folder copy could not do, in the words shown to the user.
struct BilanCopie {
    bool SourceTrouvee = false;
    QStringList Echecs;
    bool Ok() const { return Echecs.isEmpty(); }
};

class TDeploiement {
public:
    // The plan ticks `fenetre` at every point of its work (per file operation, and between
    // chunks of a large file); the window's throttle decides how often that moves it. Texts
    // are shown as plain messages with an OK button.
    TDeploiement(
        platform::Platform& platform, ContexteDeploiement contexte, WindowContract& fenetre);

    // Records the installation folder as "Emplacement" under the product key and computes
    // the source masks. Runs before the copy, so the value exists even when the copy fails.
    // False when the value could not be written (no rights on the registry).
    bool PreparerInstallation();

    // The copy plan. Shows one message per step that failed, listing what failed, and goes
    // on; returns the outcome, which the caller stores as the context's CopieFichierOk.
    bool CopierFichiers();
    // As the installation page runs it: the context's CopieFichierOk is false during the plan
    // and holds its outcome after.
    bool CopierFichiers(TConfig& config);

    // Copies one folder tree (`source`: a folder, or a folder followed by "*.*") into
    // `destination`, replacing the files of the same name and leaving them archive-only.
    // With `excludeSsl` the two SSL libraries of the top folder are not copied (and copies
    // already at the destination are removed).
    BilanCopie CopierDossier(const QString& source, const QString& destination, bool excludeSsl);

    // Starts the firewall rule of the download centre when the Windows version asks for it.
    void AjouterRegleParefeu();

    const SourcesDeploiement& Sources() const { return sources_; }

private:
    bool plan(TConfig* config);
    void avancer();
    void signaler(const QString& texteEtape, const QStringList& echecs);

    void afficher(const QString& texte);

    platform::Platform& platform_;
    ContexteDeploiement contexte_;
    WindowContract& fenetre_;
    SourcesDeploiement sources_;
};

// The step texts, each followed by what failed and ")".
namespace textes {
inline const QString EtapeProgramme = QStringLiteral(
    "Une erreur est survenue pendant la copie des fichiers programme sur votre système (");
inline const QString EtapeDll = QStringLiteral(
    "Une erreur est survenue pendant la copie des fichiers dll sur votre système (");
inline const QString EtapeCommuns = QStringLiteral(
    "Une erreur est survenue pendant la copie des fichiers communs sur votre système (");
inline const QString EtapeFichiers
    = QStringLiteral("Une erreur est survenue pendant la copie des fichiers (");
inline const QString ErreurRegistre
    = QStringLiteral("Une erreur est survenue à la fin de l'installation ...");
inline const QString DossierOuvertAuxUtilisateurs = QStringLiteral(
    "Le dossier d'installation %1 existait déjà : ses droits sont conservés, et ils permettent "
    "aux utilisateurs ordinaires d'y ajouter ou d'y modifier des fichiers.");
inline const QString EmplacementNonEnregistre = QStringLiteral(
    "Le dossier d'installation n'a pas pu être enregistré dans la base de registre (droits "
    "insuffisants) : le Centre de Téléchargement et la désinstallation ne le retrouveront "
    "pas.\r\rRelancez l'installation avec les droits d'administrateur.");
} // namespace textes

// What the installation page does after the copy: true when it may go on to the finish page.
bool TerminerInstallation(const TConfig& config);

} // namespace vex::install
