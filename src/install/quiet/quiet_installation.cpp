#include "install/quiet/quiet_installation.h"

#include "common/exit_status.h"
#include "common/folder_walk.h"
#include "common/folder_write_test.h"
#include "common/quiet_window.h"
#include "install/core/UConfig.h"
#include "install/core/dossier_desinstallable.h"
#include "install/core/install_outcome.h"
#include "install/core/support_installation.h"
#include "install/mainwindow/desinstallation.h"
#include "install/mainwindow/principale.h"
#include "install/quiet/details_file.h"
#include "install/wizard/Deploiement.h"
#include "install/wizard/ui/saisie_coordonnees.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

// The folders this run creates for the installation folder: a run that stops before the copy
// takes them away again, so that a refusal leaves the disk as it found it.
class DossiersCrees {
public:
    explicit DossiersCrees(platform::Platform& platform)
        : platform_(platform)
    { }
    DossiersCrees(const DossiersCrees&) = delete;
    DossiersCrees& operator=(const DossiersCrees&) = delete;
    ~DossiersCrees()
    {
        // Deepest first; one that holds something now is not this run's to remove.
        for (auto it = crees_.rbegin(); it != crees_.rend(); ++it)
            QDir().rmdir(*it);
    }

    // Creates `dossier` and its missing parents with the rights of "Program Files".
    void creer(const QString& dossier)
    {
        QStringList manquants;
        for (QString courant = dossier; !QFileInfo::exists(courant);) {
            manquants.prepend(courant);
            const QString parent = QFileInfo(courant).path();
            if (parent == courant)
                break;
            courant = parent;
        }
        for (const QString& manquant : manquants) {
            if (!platform_.createProtectedFolder(common::toPath(manquant)))
                return;
            crees_ << manquant;
        }
    }

    // The installation goes on: what was created is the product's now.
    void garder() { crees_.clear(); }

private:
    platform::Platform& platform_;
    QStringList crees_;
};

int refus(common::RunLog& log, const QString& texte, Issue issue)
{
    log.write(u"Erreur : "_s + texte);
    return exitCode(statutDe(issue));
}

int desinstaller(TConfig& config, platform::Platform& platform, common::RunLog& log)
{
    config.SetDesinstallation(true);
    const QString nom = config.ExeName();
    log.write(u"Désinstallation de "_s + nom);
    // A copy of the product elsewhere must not take the installed one's key and details.
    if (const std::optional<RefusDesinstallation> refusDossier
        = DossierNonDesinstallable(platform, config))
        return refus(log, refusDossier->texte, refusDossier->issue);
    // As the page: nothing is reported as done when the registration stays.
    const QString echec = SupprimerInscription(platform, config, textes::RelanceCommande);
    if (!echec.isEmpty())
        return refus(log, echec, Issue::DroitsInsuffisants);
    log.write(u"Mise à jour du système en cours ... "_s);
    const QStringList raccourcis = SupprimerRaccourcis(platform, config.GetRepertoireProgramme());
    for (const QString& raccourci : raccourcis)
        log.write(u"Raccourci supprimé : "_s + raccourci);
    log.write(textes::DesinstallationReussie);
    return exitCode(statutDe(Issue::Termine));
}

int installer(const common::ParsedCommandLine& ligne, TConfig& config, platform::Platform& platform,
    common::RunLog& log)
{
    if (!ligne.has(u"accept"_s))
        return refus(log,
            u"Les conditions générales de vente n'ont pas été acceptées (option /accept) : "
            "rien n'a été installé."_s,
            Issue::LigneRefusee);
    for (const char16_t* option : { u"dir", u"details" })
        if (!ligne.has(QString::fromUtf16(option)))
            return refus(log,
                u"L'option /"_s + QString::fromUtf16(option)
                    + u"=... manque : rien n'a été installé."_s,
                Issue::LigneRefusee);
    log.write(u"Conditions générales de vente acceptées (option /accept)."_s);

    const LectureCoordonnees lecture = lireFichierCoordonnees(ligne.value(u"details"_s));
    if (!lecture.coordonnees)
        return refus(log, lecture.refus, Issue::SaisieRefusee);

    const QString dossier
        = QDir::cleanPath(QDir::current().absoluteFilePath(ligne.value(u"dir"_s)));
    const bool existait = QFileInfo(dossier).isDir();
    DossiersCrees crees(platform);
    crees.creer(dossier);
    if (!common::folderAcceptsNewFile(dossier))
        return refus(log, textes::DossierNonAccessible, Issue::SaisieRefusee);
    // A folder of the user's keeps its rights; the log says when they are too wide.
    if (existait && platform.usersMayWrite(common::toPath(dossier)))
        log.write(u"Attention : "_s
            + textes::DossierOuvertAuxUtilisateurs.arg(QDir::toNativeSeparators(dossier)));
    log.write(
        u"Installer "_s + config.NomLogiciel() + u" vers : "_s + QDir::toNativeSeparators(dossier));

    // As the wizard does: details already stored are kept (their page is not shown then).
    if (TCoordEtablissement::CoordonneesCompletes(platform)) {
        log.write(u"Les coordonnées de l'établissement déjà enregistrées sont conservées."_s);
    } else {
        TCoordEtablissement& coord = config.CoordonneesEtablissement();
        const TCoordEtablissement& lues = *lecture.coordonnees;
        coord.SetCoord(lues.Nom, lues.Adresse, lues.CodePostal, lues.Ville, lues.RNE,
            lues.Telephone, lues.Fax, lues.Mail);
        if (coord.EnregistrerCoordonnees(platform) != 1)
            return refus(log, textes::EnregistrementImpossible, Issue::DroitsInsuffisants);
        log.write(u"Coordonnées de l'établissement enregistrées : "_s + lues.Nom);
    }

    config.SetDossierInstall(dossier);
    common::QuietWindow fenetre(log);
    TDeploiement deploiement(platform, ContexteDeploiement::DepuisConfig(config), fenetre);
    log.write(u"Mise à jour de la base de Registre."_s);
    // Without its place in the registry neither the download centre nor the uninstallation
    // would find the product: nothing is copied.
    if (!deploiement.PreparerInstallation())
        return refus(log, textes::EmplacementNonEnregistre, Issue::DroitsInsuffisants);
    crees.garder();
    log.write(u"Copie des fichiers, patience."_s);
    deploiement.CopierFichiers(config);
    if (!TerminerInstallation(config))
        return refus(
            log, textes::ProblemeCopie + QDir::toNativeSeparators(dossier), Issue::CopieEchouee);
    log.write(u"Finalisation de l'installation"_s);
    log.write(
        u"La copie des fichiers d'installation de "_s + config.NomLogiciel() + u" est terminée."_s);

    if (ligne.has(u"nodownload"_s)) {
        log.write(u"Le centre de téléchargement n'est pas lancé (option /nodownload)."_s);
        return exitCode(statutDe(Issue::Termine));
    }
    // Waited for, so that the deployment tool reads the whole installation's outcome; it
    // writes to the same log.
    const QString centre = QDir(dossier).filePath(u"vexinstall.exe"_s);
    log.write(u"Démarrage du centre de téléchargement : "_s + QDir::toNativeSeparators(centre)
        + u" /quiet"_s);
    const std::optional<int> statut = platform.runAndWait(common::toPath(centre),
        { "/quiet", (u"/log="_s + log.path()).toStdString() }, common::toPath(dossier));
    if (!statut)
        return refus(log, textes::CentreNonDemarre.arg(QDir::toNativeSeparators(centre)),
            Issue::CopieEchouee);
    return *statut;
}

} // namespace

QList<common::Option> optionsSansFenetre()
{
    return { { u"accept"_s, false }, { u"dir"_s, true }, { u"details"_s, true },
        { u"nodownload"_s, false }, { u"uninstall"_s, false } };
}

QString journalParDefaut()
{
    return TConfig::Get().GetRepertoireProgramme() + u"log.conf"_s;
}

int installationSilencieuse(
    const common::ParsedCommandLine& ligne, platform::Platform& platform, common::RunLog& log)
{
    TConfig& config = TConfig::Get();
    const QString programme = config.GetRepertoireProgramme();
    const bool support = EstSupportInstallation(platform, programme);
    if (ligne.has(u"uninstall"_s)) {
        if (support)
            return refus(log,
                u"/uninstall se lance depuis le dossier d'installation du logiciel, pas depuis "
                "le support d'installation."_s,
                Issue::LigneRefusee);
        return desinstaller(config, platform, log);
    }
    if (!support)
        return refus(log,
            u"Ce dossier n'est pas un support d'installation (il n'a pas les dossiers "
            "« ishield » et « commun ») : rien n'a été installé."_s,
            Issue::LigneRefusee);
    config.SetDesinstallation(false);
    return installer(ligne, config, platform, log);
}

} // namespace vex::install
