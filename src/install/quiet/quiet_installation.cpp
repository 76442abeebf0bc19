#include "install/quiet/quiet_installation.h"

#include "common/exit_status.h"
#include "common/folder_walk.h"
#include "common/quiet_window.h"
#include "install/core/UConfig.h"
#include "install/mainwindow/desinstallation.h"
#include "install/mainwindow/principale.h"
#include "install/quiet/details_file.h"
#include "install/wizard/Deploiement.h"
#include "install/wizard/ui/saisie_coordonnees.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

bool estSupport(const QString& programme)
{
    const QDir dossier(programme);
    return QDir(dossier.filePath(u"ishield"_s)).exists()
        && QDir(dossier.filePath(u"commun"_s)).exists();
}

// The wizard's write test: a fresh name, so that no file of the user is touched.
bool dossierInscriptible(const QString& dossier)
{
    QTemporaryFile essai(QDir(dossier).filePath(u"exp2022-XXXXXX.txt"_s));
    if (!essai.open())
        return false;
    essai.close();
    return true;
}

int refus(common::RunLog& log, const QString& texte, ExitStatus statut)
{
    log.write(u"Erreur : "_s + texte);
    return exitCode(statut);
}

int desinstaller(TConfig& config, platform::Platform& platform, common::RunLog& log)
{
    config.SetDesinstallation(true);
    const QString nom = config.ExeName();
    log.write(u"Désinstallation de "_s + nom);
    // As the page: nothing is reported as done when the registration stays.
    const QString echec = SupprimerInscription(platform, config);
    if (!echec.isEmpty())
        return refus(log, echec, ExitStatus::AccessDenied);
    log.write(u"Mise à jour du système en cours ... "_s);
    const QStringList raccourcis = SupprimerRaccourcis(platform, config.GetRepertoireProgramme());
    for (const QString& raccourci : raccourcis)
        log.write(u"Raccourci supprimé : "_s + raccourci);
    log.write(textes::DesinstallationReussie);
    return exitCode(ExitStatus::Success);
}

int installer(const common::ParsedCommandLine& ligne, TConfig& config, platform::Platform& platform,
    common::RunLog& log)
{
    if (!ligne.has(u"accept"_s))
        return refus(log,
            u"Les conditions générales de vente n'ont pas été acceptées (option /accept) : "
            "rien n'a été installé."_s,
            ExitStatus::BadCommandLine);
    for (const char16_t* option : { u"dir", u"details" })
        if (!ligne.has(QString::fromUtf16(option)))
            return refus(log,
                u"L'option /"_s + QString::fromUtf16(option)
                    + u"=... manque : rien n'a été installé."_s,
                ExitStatus::BadCommandLine);
    log.write(u"Conditions générales de vente acceptées (option /accept)."_s);

    const LectureCoordonnees lecture = lireFichierCoordonnees(ligne.value(u"details"_s));
    if (!lecture.coordonnees)
        return refus(log, lecture.refus, ExitStatus::InputRefused);

    const QString dossier
        = QDir::cleanPath(QDir::current().absoluteFilePath(ligne.value(u"dir"_s)));
    const bool cree = !QFileInfo::exists(dossier) && QDir().mkpath(dossier);
    if (!dossierInscriptible(dossier)) {
        if (cree)
            QDir().rmdir(dossier);
        return refus(log, textes::DossierNonAccessible, ExitStatus::InputRefused);
    }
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
            return refus(log, textes::EnregistrementImpossible, ExitStatus::AccessDenied);
        log.write(u"Coordonnées de l'établissement enregistrées : "_s + lues.Nom);
    }

    config.SetDossierInstall(dossier);
    common::QuietWindow fenetre(log);
    TDeploiement deploiement(platform, ContexteDeploiement::DepuisConfig(config), fenetre);
    log.write(u"Mise à jour de la base de Registre."_s);
    deploiement.PreparerInstallation();
    log.write(u"Copie des fichiers, patience."_s);
    deploiement.CopierFichiers(config);
    if (!TerminerInstallation(config))
        return refus(
            log, textes::ProblemeCopie + QDir::toNativeSeparators(dossier), ExitStatus::Failed);
    log.write(u"Finalisation de l'installation"_s);
    log.write(
        u"La copie des fichiers d'installation de "_s + config.NomLogiciel() + u" est terminée."_s);

    if (ligne.has(u"nodownload"_s)) {
        log.write(u"Le centre de téléchargement n'est pas lancé (option /nodownload)."_s);
        return exitCode(ExitStatus::Success);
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
            ExitStatus::Failed);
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
    const bool support = estSupport(programme);
    if (ligne.has(u"uninstall"_s)) {
        if (support)
            return refus(log,
                u"/uninstall se lance depuis le dossier d'installation du logiciel, pas depuis "
                "le support d'installation."_s,
                ExitStatus::BadCommandLine);
        return desinstaller(config, platform, log);
    }
    if (!support)
        return refus(log,
            u"Ce dossier n'est pas un support d'installation : pour désinstaller, ajoutez "
            "/uninstall."_s,
            ExitStatus::BadCommandLine);
    config.SetDesinstallation(false);
    return installer(ligne, config, platform, log);
}

} // namespace vex::install
