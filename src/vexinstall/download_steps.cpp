// The download sequences of pages 1 and 2 and the installations that follow them.
#include "common/window_contract.h"
#include "platform/held_file.h"
#include "platform/platform.h"
#include "vexinstall/UConnexion.h"
#include "vexinstall/download_centre.h"
#include "vexinstall/installed_versions.h"
#include "vexinstall/package_file.h"
#include "vexinstall/package_run.h"
#include "vexinstall/package_signature.h"
#include "vexinstall/request_proxy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

// The end of a full package run from a file already on the workstation.
const QString kFelicitations = u"Félicitations ! L'installation est à présent terminée.\n\n"_s;

// Wraps a path in French quotation marks with the platform's separators: on Windows
// "C:/Prog/p.exe" shows as « C:\Prog\p.exe ».
QString nomAffiche(const QString& fichier)
{
    return u"« "_s + QDir::toNativeSeparators(fichier) + u" »"_s;
}

} // namespace

// Gathers this centre's state into a DemandeFtp for the free TelechargerFTP. echecFtp_ receives
// the failure kind for TelechargerPaquet to read, and the checks either put an accepted package
// into paquet_ or raise paquetRefuse_. Taille comes back in kilobytes.
int DownloadCentre::TelechargerFTP(const QString& fichier, bool avecDate, QString& message,
    WindowContract& window, PageProgress& page)
{
    DemandeFtp demande;
    demande.fichier = fichier;
    demande.fichierLocal = FFichierINSTALL_LOCAL;
    demande.avecDate = avecDate;
    demande.strDateVersion = strDateVersion;
    demande.echec = &echecFtp_;
    demande.controles = { PaquetAttendu(), &paquet_, &paquetRefuse_ };
    return vexinstall::TelechargerFTP(settings_, demande, message, Taille, window, page);
}

// Lists what a downloaded package must match: its file name, the announced version unless that is
// the no-information marker, and as floor the version recorded for the local install path, which
// is empty when none is recorded.
PackageExpectation DownloadCentre::PaquetAttendu() const
{
    PackageExpectation attendu;
    attendu.fileName = FFichierDL.toStdString();
    const QString annoncee = strVersionLogiciel.trimmed();
    if (annoncee != QString::fromUtf16(kAucuneInformation))
        attendu.announcedVersion = annoncee.toStdString();
    attendu.floorVersion = versionInstallee(platform_, FFichierINSTALL_LOCAL).toStdString();
    return attendu;
}

// Nothing starts unless paquet_.file holds a package, filled through the download checks or by
// PaquetFourniAccepte.
ResultatExecution DownloadCentre::executerPaquet(WindowContract& window)
{
    if (!paquet_.file)
        return { false,
            u"Le fichier "_s + nomAffiche(FFichierINSTALL_LOCAL)
                + u" n'a pas été vérifié : il n'est pas lancé."_s,
            std::nullopt };
    return ExecuterEtAttendre(
        platform_, FFichierINSTALL_LOCAL, {}, true, window, presence, paquet_.file.get());
}

// Tries HTTP, then FTP. On failure the result asks for a panel with the message, an invitation
// unless the package is not yet published, and a dénouement that is also kept in denouement. When
// complet is false, HTTP errors show at once and FFichierDL switches to the package a user
// installs by hand.
IssueTelechargement DownloadCentre::TelechargerPaquet(
    bool complet, WindowContract& window, PageProgress& page)
{
    IssueTelechargement issue;
    if (settings_.signingPublicKey.isEmpty()) {
        // Nothing may run unverified: no connection is even made.
        issue.panneau = true;
        issue.invitation = true;
        issue.message = QString::fromUtf16(kCleSignatureAbsente);
        // The chained assignment keeps the refusal both in the result and in the centre's own
        // denouement.
        issue.denouement = denouement = Denouement::SignatureRefusee;
        // The manual update procedure names the package a user installs by hand.
        if (!complet)
            FFichierDL = NomPaquetInteractif();
        return issue;
    }

    bool http = false;
    EchecTransfert echecHttp = EchecTransfert::Aucun;
    // Cleared so that an earlier attempt's verified file cannot run after this one, nor its
    // refusal be reported.
    paquet_ = {};
    paquetRefuse_ = false;
    try {
        TTelechargementHttp attempt(
            settings_, proxyForRequests(programFolder_, platform_, AdressePaquet()),
            [&page](int position) { page.position(position); }, &window);
        // Uses the same destination and the same checks as FTP, so paquet_ and paquetRefuse_ are
        // filled alike whichever transport delivers.
        attempt.FControles = { PaquetAttendu(), &paquet_, &paquetRefuse_ };
        http = attempt.Telechargement(FFichierDL, FFichierINSTALL_LOCAL);
        echecHttp = attempt.FEchec;
        issue.messageHttp = attempt.FError;
        if (!http && !complet && !attempt.FError.isEmpty())
            window.error(attempt.FError);
    } catch (const std::exception& error) {
        const QString text = QString::fromLocal8Bit(error.what());
        // An exception is shown in both modes but marked as one only in the interactive mode, and
        // FTP is still tried afterwards.
        window.error(complet ? text : u"[Exception] "_s + text);
    }
    if (http) {
        issue.reussi = true;
        return issue;
    }
    // A cancellation ends quietly: reussi stays false and no panel is asked for.
    if (window.cancelled())
        return issue;
    // The log takes a multi-line HTTP error on one line, e.g. "401\nAccès refusé" becomes "401 :
    // Accès refusé".
    if (journal && !issue.messageHttp.isEmpty())
        journal(u"Échec du téléchargement HTTP : "_s + issue.messageHttp.split(u'\n').join(u" : "_s)
            + u". Nouvel essai par FTP."_s);

    QString message;
    // complet goes in as avecDate, so only a full installation may name the announced release
    // date.
    const int code = TelechargerFTP(FFichierDL, complet, message, window, page);
    if (code == FtpTelecharge) {
        issue.reussi = true;
        return issue;
    }
    issue.panneau = true;
    issue.message = message;
    // A package that is not yet published gets no invitation, and therefore no FFichierDL switch
    // below.
    issue.invitation = code != FtpPasEncoreDisponible;
    // A package that arrived over either transport with a wrong signature is not a network
    // matter.
    issue.denouement = denouement = paquetRefuse_
        ? Denouement::SignatureRefusee
        : denouementDe(echecHttp == EchecTransfert::Signature ? echecHttp : echecFtp_);
    if (!complet && issue.invitation)
        FFichierDL = NomPaquetInteractif();
    return issue;
}

// The shortcut points at the installed executable and carries the strong version in its name; it
// goes on the common desktop when bureauCommun is set.
void DownloadCentre::CreerRaccourci()
{
    CreerRaccourciBureau(platform_, programFolder_ + strNomExeFinal,
        u"Chronalis "_s + _strVersionForte, strDemarrerDans, strArguments, bureauCommun);
}

// A failed run ends here with nothing placed. Only the shortcut decides whether message goes out
// as information or as an error; the network folder comes afterwards, and its failure changes
// nothing.
void DownloadCentre::terminerInstallationComplete(
    WindowContract& window, bool reussi, const QString& message)
{
    if (!reussi)
        return;
    const QString raccourci = u"Un raccourci nommé \"Chronalis "_s + _strVersionForte + u'"';
    // Unattended runs put it where every user finds it, not on the one who ran the program.
    const QString bureau = bureauCommun ? u" sur le Bureau de tous les utilisateurs."_s
                                        : u" sur votre Bureau Windows."_s;
    try {
        CreerRaccourci();
        window.inform(message + raccourci + u" a été placé"_s + bureau);
    } catch (const std::exception&) {
        // Installed, but without what the user starts it with.
        denouement = Denouement::EcritureImpossible;
        window.error(message + raccourci + u" n'a pas pu être placé"_s + bureau);
    }
    try {
        CreerDossierReseau(platform_, strNomExeFinal);
    } catch (const std::exception&) { }
}

// Call this after every run. The verified package's version becomes the floor only after a
// success, and noterVersionInstallee keeps the higher version, so the floor never falls. paquet_
// is read before it is cleared, and clearing it stops the same package from running again without
// a new check.
void DownloadCentre::noterExecution(const ResultatExecution& run)
{
    if (run.reussi && !paquet_.version.empty())
        noterVersionInstallee(
            platform_, FFichierINSTALL_LOCAL, QString::fromStdString(paquet_.version));
    paquet_ = {};
    blInstallationTerminee = run.reussi;
    denouement = denouementExecution(run.reussi, run.code);
}

// Removes the manuals, runs the package, records the run and, on success, places the shortcut; the
// five-second wait comes whatever the outcome.
void DownloadCentre::InstallerComplet(WindowContract& window)
{
    SupprimerManuels(platform_, programFolder_);
    ResultatExecution run = executerPaquet(window);
    noterExecution(run);
    if (!run.reussi)
        window.error(run.echec);
    terminerInstallationComplete(window, run.reussi, u"Installation terminée. "_s);
    Attendre(window, 5 * seconde);
}

// Leaves an accepted package in paquet_, or a reason in refus_ and denouement. An unsigned package
// needs the user's confirmation; a signed one needs the public key and must verify with the
// recorded version as floor.
bool DownloadCentre::PaquetFourniAccepte(const QString& fichier, WindowContract& window)
{
    const QString signature = fichier + u".sig"_s;
    const QString nonInstalle
        = u"Le fichier "_s + QFileInfo(fichier).fileName() + u" n'a pas été installé"_s;
    // Cleared first, so every refusal below leaves nothing for executerPaquet to start.
    paquet_ = {};
    if (!QFileInfo::exists(signature)) {
        if (window.confirm(u"Le fichier "_s + nomAffiche(fichier)
                + u" n'est pas accompagné de sa signature ("_s + QFileInfo(signature).fileName()
                + u") : son origine ne peut pas être vérifiée.\n\nVoulez-vous l'installer "
                  "quand même ?"_s)) {
            // What runs is the file the user accepted.
            std::error_code error;
            paquet_.file = platform::HeldFile::hold(fichier.toStdU16String(), false, error);
            if (paquet_.file)
                return true;
            window.error(u"Impossible de lire le fichier "_s + nomAffiche(fichier) + u" : "_s
                + QString::fromLocal8Bit(error.message()) + u'.');
            refus_ = nonInstalle + u'.';
            denouement = Denouement::EcritureImpossible;
            return false;
        }
        refus_ = nonInstalle + u'.';
        // Without a person, no one could have accepted it.
        denouement = presence == platform::Attendance::Attended ? Denouement::PaquetNonConfirme
                                                                : Denouement::SignatureRefusee;
        return false;
    }
    if (settings_.signingPublicKey.isEmpty()) {
        window.error(QString::fromUtf16(kCleSignatureAbsente));
        refus_ = nonInstalle + u" : sa signature ne peut pas être vérifiée."_s;
        denouement = Denouement::SignatureRefusee;
        return false;
    }
    QString why;
    QFile signatureFile(signature);
    // Reading one byte past kSignatureFileLimit lets an oversized signature file reach the check
    // longer than the limit instead of cut to it; a file that cannot be opened gives an empty
    // signature.
    const QByteArray signed_ = signatureFile.open(QIODevice::ReadOnly)
        ? signatureFile.read(static_cast<qint64>(kSignatureFileLimit) + 1)
        : QByteArray();
    // A package from a media or the customer space may be older than the announced version,
    // never older than the one installed.
    PackageExpectation attendu;
    // Only the floor is set: a supplied package is checked for neither its file name nor an
    // announced version.
    attendu.floorVersion = versionInstallee(platform_, fichier).toStdString();
    std::optional<VerifiedPackage> verifie
        = verifyHeldPackage(fichier, signed_, settings_.signingPublicKey, attendu, why);
    if (!verifie) {
        window.error(u"Le fichier "_s + nomAffiche(fichier)
            + u" n'est pas installé : sa signature n'est pas celle de l'éditeur.\n"_s + why);
        refus_ = nonInstalle + u" : sa signature n'est pas celle de l'éditeur."_s;
        denouement = Denouement::SignatureRefusee;
        return false;
    }
    paquet_ = std::move(*verifie);
    return true;
}

// Repaints before the long run. False means the package was refused, with refus_ shown on the
// page; a run that failed after acceptance still returns true, with its error already shown.
bool DownloadCentre::InstallerPaquetPresent(WindowContract& window, PageProgress& page)
{
    page.texte(u"Le fichier "_s + FFichierDL
        + u" est bien présent dans le répertoire. Installation en cours..."_s);
    window.tickNow();
    if (installerPaquetFourni(window, &page))
        return true;
    page.texte(refus_);
    return false;
}

bool DownloadCentre::InstallerSecours(WindowContract& window)
{
    return installerPaquetFourni(window, nullptr);
}

// Returns false only when the package is refused. Unlike InstallerComplet, a failed run stops
// before the shortcut and the wait, after clearing the page's text.
bool DownloadCentre::installerPaquetFourni(WindowContract& window, PageProgress* page)
{
    if (!PaquetFourniAccepte(FFichierINSTALL_LOCAL, window))
        return false;
    SupprimerManuels(platform_, programFolder_);
    ResultatExecution run = executerPaquet(window);
    noterExecution(run);
    if (!run.reussi) {
        if (page)
            page->texte({});
        window.error(run.echec);
        return true;
    }
    if (page)
        page->texte(u"Installation réussie ! Vous pouvez fermer cette fenêtre."_s);
    terminerInstallationComplete(window, true, kFelicitations);
    Attendre(window, 5 * seconde);
    return true;
}

// Unlike installerPaquetFourni, it removes no manuals, places no shortcut and does not wait. It
// returns true once the package is accepted, whatever the run gave.
bool DownloadCentre::InstallerMiseAJourManuelle(WindowContract& window)
{
    if (!PaquetFourniAccepte(FFichierINSTALL_LOCAL, window))
        return false;
    ResultatExecution run = executerPaquet(window);
    noterExecution(run);
    if (!run.reussi)
        window.error(run.echec);
    return true;
}

// Runs what a download verified into paquet_. The five-second wait comes before the result is
// shown, and a success asks for a restart.
void DownloadCentre::InstallerMiseAJour(WindowContract& window)
{
    ResultatExecution run = executerPaquet(window);
    noterExecution(run);
    Attendre(window, 5 * seconde);
    if (!run.reussi) {
        window.error(run.echec);
        return;
    }
    window.inform(u"Félicitations ! L'installation de la mise à jour est à présent terminée.\n"
                  "Merci de relancer Chronalis."_s);
    Attendre(window, 2 * seconde);
}

} // namespace vex::vexinstall
