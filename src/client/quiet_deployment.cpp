#include "client/quiet_deployment.h"

#include "client/deploiement_client.h"
#include "common/exit_status.h"
#include "common/folder_walk.h"
#include "common/folder_write_test.h"
#include "common/quiet_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace vex::client {

namespace {

constexpr int kAttenteVerrou = 5 * 60 * 1000;

// Two runs on one workstation (a start-up script and a user, or a script started twice) take
// turns: each library is then replaced by one run at a time.
QString verrouPoste(const QString& systeme)
{
    const QByteArray empreinte
        = QCryptographicHash::hash(systeme.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(QDir::tempPath())
        .filePath(u"vexcd-client-"_s + QString::fromLatin1(empreinte) + u".lock"_s);
}

} // namespace

QString journalParDefaut()
{
    return QDir(QDir::tempPath()).filePath(u"vexcd-client.log"_s);
}

int deploiementSilencieux(
    platform::Platform& platform, const QString& dossierInstall, common::RunLog& log)
{
    log.write(u"Installation du poste depuis "_s + QDir::toNativeSeparators(dossierInstall));
    std::optional<EtatInstallation> etat = identifierProduit(dossierInstall);
    if (!etat) {
        log.write(
            u"Erreur : Fichier de configuration réseau non trouvé. Impossible de poursuivre..."_s);
        return exitCode(ExitStatus::SourceAbsent);
    }
    log.write(u"Installation de "_s + etat->nomAffiche + u'.');

    const std::optional<common::fs::path> systeme = platform.systemDirectory();
    const QString dossierSysteme = systeme ? common::fromPath(*systeme) : QString();
    QLockFile verrou(verrouPoste(dossierSysteme));
    verrou.setStaleLockTime(0); // a run that died leaves a lock its pid no longer holds
    // A run that hangs does not hold the workstation for ever.
    if (!verrou.tryLock(kAttenteVerrou))
        log.write(u"Avertissement : une autre installation du poste est en cours depuis "
                  "longtemps ; la copie continue sans l'attendre."_s);

    log.write(u"Copie des fichiers, patience."_s);
    common::QuietWindow fenetre(log);
    RetoursFenetre retours;
    retours.afficherEtape = [&log](const QString& texte) { log.write(texte); };
    DeploiementClient deploiement(platform, fenetre, *etat, retours);
    deploiement.copierDll();

    if (deploiement.copieEchouee() || fenetre.failureSince(0)) {
        if (systeme && !common::folderAcceptsNewFile(dossierSysteme)) {
            log.write(u"Le dossier système n'est pas accessible en écriture : droits "
                      "d'administrateur nécessaires."_s);
            return exitCode(ExitStatus::AccessDenied);
        }
        return exitCode(ExitStatus::Failed);
    }
    if (!etat->produitConnu) {
        log.write(QString::fromUtf16(kAucunProgrammePoste));
        return exitCode(ExitStatus::NothingToDeploy);
    }
    log.write(u"L'installation de "_s + etat->nomAffiche + u" est terminée."_s);
    return exitCode(ExitStatus::Success);
}

} // namespace vex::client
