/*
 * Runs the client's install and uninstall without a window: every text goes to the run log and the
 * outcome becomes an exit status. Both entry points read the folder's descriptor, then take the
 * workstation lock and check it with refusDuPoste before touching anything. Both end through
 * terminer, which maps an IssueClient to a status with statutClient and writes the closing line.
 * The install hands the copy to DeploiementClient behind a QuietWindow; the uninstall removes the
 * shortcuts named in InventairePoste's notes, then gives back the libraries.
 */
#include "client/quiet_deployment.h"

#include "client/bibliotheques_partagees.h"
#include "client/deploiement_client.h"
#include "client/statut_client.h"
#include "client/verrou_poste.h"
#include "common/exit_status.h"
#include "common/folder_walk.h"
#include "common/folder_write_test.h"
#include "common/quiet_window.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vex::client {

namespace {

// The end of a run: its last line and its status.
int terminer(common::RunLog& log, const IssueClient& issue, const QString& fin)
{
    // Only three statuses get a closing line here: AccessDenied and NothingToDeploy get their
    // fixed explanation, and Success gets `fin`. Every other status ends with whatever the caller
    // already logged. Callers that stop early pass an empty `fin`, which is never written, since
    // their issue cannot map to Success.
    const ExitStatus statut = statutClient(issue);
    if (statut == ExitStatus::AccessDenied)
        log.write(u"Le dossier système n'est pas accessible en écriture : droits "
                  "d'administrateur nécessaires."_s);
    else if (statut == ExitStatus::NothingToDeploy)
        log.write(QString::fromUtf16(kAucunProgrammePoste));
    else if (statut == ExitStatus::Success)
        log.write(fin);
    return exitCode(statut);
}

// nullopt when the workstation is ours; else the status the run ends with.
std::optional<int> refusDuPoste(common::RunLog& log, const VerrouPoste& verrou)
{
    // A held lock lets the run go on. Otherwise an empty error means another run kept the
    // workstation, which gives AnotherRunInProgress. A non-empty error is logged and counted as a
    // library failure; with droitsRefuses left false, statutClient turns that into Failed.
    if (verrou.verrou)
        return std::nullopt;
    IssueClient issue;
    if (verrou.erreur.isEmpty()) {
        log.write(QString::fromUtf16(kAutreExecution));
        issue.autreExecution = true;
    } else {
        log.write(verrou.erreur);
        issue.bibliothequesEchouees = true;
    }
    return terminer(log, issue, {});
}

QString raisonSuppression(const std::error_code& erreur)
{
    return QString::fromLocal8Bit(erreur.message());
}

} // namespace

QString journalParDefaut()
{
    return QDir(QDir::tempPath()).filePath(u"vexcd-client.log"_s);
}

bool dossierSystemeRefuse(platform::Platform& platform)
{
    // Gives false when the platform knows no system folder: only a folder that exists and refuses
    // a new file counts as refused.
    const std::optional<common::fs::path> systeme = platform.systemDirectory();
    return systeme && !common::folderAcceptsNewFile(common::fromPath(*systeme));
}

int deploiementSilencieux(
    platform::Platform& platform, const QString& dossierInstall, common::RunLog& log)
{
    log.write(u"Installation du poste depuis "_s + QDir::toNativeSeparators(dossierInstall));
    std::optional<EtatInstallation> etat = identifierProduit(dossierInstall);
    if (!etat) {
        log.write(
            u"Erreur : Fichier de configuration réseau non trouvé. Impossible de poursuivre..."_s);
        return terminer(log, IssueClient { .sourceAbsente = true }, {});
    }
    log.write(u"Installation de "_s + etat->nomAffiche + u'.');
    // A folder without a descriptor has already ended with SourceAbsent before the lock is tried,
    // even if another run holds the workstation.
    const VerrouPoste verrou = prendreVerrouPoste(platform);
    if (std::optional<int> refus = refusDuPoste(log, verrou))
        return *refus;

    log.write(u"Copie des fichiers, patience."_s);
    common::QuietWindow fenetre(log);
    RetoursFenetre retours;
    retours.afficherEtape = [&log](const QString& texte) { log.write(texte); };
    DeploiementClient deploiement(platform, fenetre, *etat, retours);
    // The usage text promises the shortcut on the desktop of all users for /quiet, so this choice
    // is made before copierDll runs.
    deploiement.placerSurBureauCommun(true);
    deploiement.copierDll();

    IssueClient issue;
    issue.bibliothequesEchouees = deploiement.copieEchouee();
    issue.raccourciEchoue = deploiement.raccourciEchoue();
    // The probe runs only after a library failed, so a clean run never tests the system folder. A
    // failure and a refusal together give AccessDenied rather than Failed.
    issue.droitsRefuses = issue.bibliothequesEchouees && dossierSystemeRefuse(platform);
    issue.produitConnu = etat->produitConnu;
    return terminer(log, issue, u"L'installation de "_s + etat->nomAffiche + u" est terminée."_s);
}

int desinstallationSilencieuse(
    platform::Platform& platform, const QString& dossierInstall, common::RunLog& log)
{
    log.write(u"Désinstallation du poste depuis "_s + QDir::toNativeSeparators(dossierInstall));
    std::optional<EtatInstallation> etat = identifierProduit(dossierInstall);
    if (!etat) {
        log.write(
            u"Erreur : Fichier de configuration réseau non trouvé. Impossible de poursuivre..."_s);
        return terminer(log, IssueClient { .sourceAbsente = true }, {});
    }
    log.write(u"Désinstallation de "_s + etat->nomAffiche + u'.');
    const VerrouPoste verrou = prendreVerrouPoste(platform);
    if (std::optional<int> refus = refusDuPoste(log, verrou))
        return *refus;

    IssueClient issue;
    InventairePoste inventaire(platform, etat->code);
    // The shortcuts the workstation wrote, and the product's present one on both desktops
    // (earlier unattended runs put it on the computer account's own desktop).
    QStringList raccourcis;
    // Each noted shortcut is tried even when the product is now unknown. The desktop paths are
    // added only when the client table gives the product a shortcut name, and a desktop the
    // platform returns as an empty path is skipped. A path named twice is handled twice; once
    // removed, the second pass finds nothing to delete.
    for (const QString& note : inventaire.raccourcisNotes())
        raccourcis << note;
    if (etat->produitConnu) {
        for (const common::fs::path& bureau :
            { platform.desktopDirectory(), platform.commonDesktopDirectory() }) {
            if (!bureau.empty())
                raccourcis << common::fromPath(
                    bureau / common::toPath(etat->nomRaccourci + u".LNK"_s));
        }
    }
    for (const QString& raccourci : raccourcis) {
        if (const std::optional<common::fs::path> existant
            = platform.resolveNoCase(common::toPath(raccourci))) {
            std::error_code erreur;
            // A failed removal keeps its note, because continue skips oublierRaccourci, so the
            // next uninstallation tries this shortcut again. A shortcut that is already absent
            // still has its note forgotten.
            if (!common::fs::remove(*existant, erreur)) {
                log.write(u"Impossible de supprimer le raccourci "_s
                    + QDir::toNativeSeparators(common::fromPath(*existant)) + u" ("_s
                    + raisonSuppression(erreur) + u")."_s);
                issue.raccourciEchoue = true;
                continue;
            }
            log.write(
                u"Raccourci supprimé : "_s + QDir::toNativeSeparators(common::fromPath(*existant)));
        }
        try {
            inventaire.oublierRaccourci(raccourci);
        } catch (const platform::PlatformError&) {
            // A note left behind names a shortcut already gone: the next run skips it.
        }
    }

    const InventairePoste::Liberation liberation = inventaire.libererBibliotheques();
    for (const QString& nom : liberation.supprimees)
        log.write(u"Bibliothèque supprimée : "_s + QDir::toNativeSeparators(nom));
    for (const QString& nom : liberation.conservees)
        log.write(u"Bibliothèque conservée (utilisée par d'autres programmes) : "_s
            + QDir::toNativeSeparators(nom));
    for (const QString& nom : liberation.echecs)
        log.write(
            u"Impossible de supprimer la bibliothèque "_s + QDir::toNativeSeparators(nom) + u'.');
    // Rights count as refused either when libererBibliotheques reports it or, when some removal
    // failed, when the system-folder probe says so.
    issue.bibliothequesEchouees = !liberation.echecs.isEmpty();
    issue.droitsRefuses = liberation.droitsRefuses
        || (issue.bibliothequesEchouees && dossierSystemeRefuse(platform));
    // The record is dropped only after a run where nothing failed. A failed shortcut or library
    // keeps the record, so a later run can retry it.
    if (!issue.bibliothequesEchouees && !issue.raccourciEchoue) {
        try {
            inventaire.oublierSiVide();
        } catch (const platform::PlatformError&) {
            // An empty record is harmless: the next uninstallation finds nothing to do.
        }
    }
    return terminer(
        log, issue, u"La désinstallation de "_s + etat->nomAffiche + u" est terminée."_s);
}

} // namespace vex::client
