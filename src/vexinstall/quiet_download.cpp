/*
 * Runs the download centre without its window: it sets up a DownloadCentre for an unattended run,
 * reads the product, asks the version service and picks the full or update package. It then either
 * installs a package already in the folder or downloads one and installs it. Each step writes to
 * the RunLog, a QuietWindow takes the window's questions, and every return gives exitCode of the
 * centre's status.
 */
#include "vexinstall/quiet_download.h"

#include "common/exit_status.h"
#include "common/quiet_window.h"
#include "platform/platform.h"
#include "vexinstall/download_centre.h"
#include "vexinstall/package_installation.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

// The page's texts, without the running counts that would fill the log.
class PageJournal : public PageProgress {
public:
    explicit PageJournal(common::RunLog& log)
        : log_(log)
    { }
    void maximum(std::int64_t) override { }
    void position(std::int64_t) override { }
    // Empty texts and running "Téléchargement en cours" texts are skipped, and a text equal to the
    // one before is not logged again. dernier_ follows every text, skipped or not, so a text
    // repeated after a different one is logged once more.
    void texte(const QString& text) override
    {
        if (!text.isEmpty() && !text.startsWith(u"Téléchargement en cours"_s) && text != dernier_)
            log_.write(text);
        dernier_ = text;
    }

private:
    common::RunLog& log_;
    QString dernier_;
};

} // namespace

QString journalParDefaut(const QString& programFolder)
{
    return QDir(programFolder).filePath(u"vexinstall.log"_s);
}

int telechargementSilencieux(
    const DemandeSilencieuse& demande, platform::Platform& platform, common::RunLog& log)
{
    DownloadCentre centre(demande.programFolder, demande.settings, platform);
    centre.seconde = demande.seconde;
    centre.presence = platform::Attendance::Unattended;
    centre.bureauCommun = true;
    // The centre's own texts go straight to the log.
    centre.journal = [&log](const QString& text) { log.write(text); };
    AutoriserPareFeu(platform, centre.programFolder());
    // Set before the following steps, so relative paths used later resolve in the program folder.
    QDir::setCurrent(centre.programFolder());
    centre.TrouverDossierProgramFiles();
    const StartMode mode = startModeFor(demande.mode);
    const bool miseAJour = mode.miseAJourChecked;
    centre.blInstallationDepuisCD = mode.depuisCD;

    // A reason comes back only on failure; the run then ends with ProduitIllisible as its outcome.
    if (std::optional<QString> echec = centre.LireProduit()) {
        log.write(u"Erreur : "_s + *echec);
        centre.denouement = Denouement::ProduitIllisible;
        return exitCode(centre.statut());
    }
    log.write(centre.titres.pnTitreLogiciel);

    // Questions keep their safe answer: a package whose origin cannot be checked is refused.
    common::QuietWindow fenetre(log);
    const int requete
        = centre.LireInfosVersion(centre.CleRequete(), centre._strVersionForte, fenetre);
    // Only 1 counts as an answer; anything else is logged as a warning and the run goes on.
    if (requete == 1)
        log.write(u"Version disponible : "_s + centre.strVersionLogiciel + u" du "_s
            + centre.strDateLogiciel);
    else
        log.write(u"Avertissement : le service de version n'a pas donné de version ("_s
            + QString::fromUtf16(kAucuneInformation) + u')');
    centre.AppliquerTableProduits();
    if (miseAJour)
        centre.ChoisirPaquetMiseAJour();
    else
        centre.ChoisirPaquetComplet();

    PageJournal page(log);
    // A full package in cd mode must already be at FFichierINSTALL_LOCAL; when it is absent the
    // run ends with PaquetAbsent and no download is made.
    if (!miseAJour && centre.blInstallationDepuisCD) {
        // The package was to be copied beside the program: nothing is fetched in its place.
        if (!QFileInfo::exists(centre.FFichierINSTALL_LOCAL)) {
            log.write(u"Erreur : le paquet "_s
                + QDir::toNativeSeparators(centre.FFichierINSTALL_LOCAL)
                + u" est absent. Rien n'a été téléchargé : copiez-le dans ce dossier puis "
                  "relancez « vexinstall /quiet cd »."_s);
            centre.denouement = Denouement::PaquetAbsent;
            return exitCode(centre.statut());
        }
        // A false return is explained in the log, yet the exit status still comes from the
        // centre's outcome.
        if (!centre.InstallerPaquetPresent(fenetre, page))
            log.write(u"Le paquet n'est pas installé : sans fenêtre, seul un paquet dont la "
                      "signature de l'éditeur est vérifiée s'installe."_s);
        return exitCode(centre.statut());
    }

    log.write(u"Téléchargement de "_s + centre.FFichierDL + u" depuis "_s + centre.AdressePaquet());
    // Built before the download so the manual-procedure text below can quote it.
    const QString adresseManuelle = u"http://"_s + centre.AdresseNavigateur();
    // The first argument is true for the full package and false for the update.
    const IssueTelechargement issue = centre.TelechargerPaquet(!miseAJour, fenetre, page);
    if (!issue.reussi) {
        if (!issue.message.isEmpty())
            log.write(u"Erreur : "_s + issue.message);
        // The outcome set by the centre picks the advice: a retry for network or not-yet-available
        // failures, the steps a person would be asked for in the manual case, and only the error
        // otherwise.
        switch (centre.denouement) {
        case Denouement::ReseauIndisponible:
        case Denouement::PasEncoreDisponible:
            log.write(u"Le téléchargement sera à reprendre plus tard."_s);
            break;
        case Denouement::ProcedureManuelle:
            // What the window's manual procedure would ask of a person.
            if (miseAJour)
                log.write(u"Procédure manuelle nécessaire : téléchargez la mise à jour "_s
                    + centre.FFichierDL + u" depuis votre espace client ("_s + centre.strPageDLSV
                    + u") ou depuis "_s + u"http://"_s + centre.AdresseNavigateur()
                    + u", puis lancez-la sur le serveur."_s);
            else
                log.write(u"Procédure manuelle nécessaire : téléchargez "_s + adresseManuelle
                    + u" avec un navigateur, copiez le fichier dans "_s
                    + QDir::toNativeSeparators(centre.programFolder())
                    + u" puis lancez « vexinstall /quiet cd »."_s);
            break;
        default: break;
        }
        return exitCode(centre.statut());
    }

    log.write(u"Téléchargement terminé : "_s + centre.FFichierDL);
    if (miseAJour)
        centre.InstallerMiseAJour(fenetre);
    else
        centre.InstallerComplet(fenetre);
    // The installation's result reaches the caller only through the centre's status.
    return exitCode(centre.statut());
}

} // namespace vex::vexinstall
