#include "install/wizard/Deploiement.h"

#include "common/folder_walk.h"
#include "install/core/UConfig.h"
#include "install/core/ULogger.h"
#include "install/core/programmes_installes.h"
#include "platform/windows_command_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <system_error>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace fs = std::filesystem;
using common::fromPath;
using common::toPath;

namespace {

// A message box cannot show thousands of lines: the first ones tell what went wrong.
constexpr qsizetype kEchecsMontres = 10;

QString raison(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

QString fichierNonCopie(const fs::path& destination, const std::error_code& error)
{
    return u"fichier non copié : "_s + fromPath(destination) + u" ("_s + raison(error) + u')';
}

QString dossierNonCree(const fs::path& dossier)
{
    return u"dossier non créé : "_s + fromPath(dossier);
}

QString dossierIllisible(const fs::path& dossier)
{
    return u"dossier non lu : "_s + fromPath(dossier);
}

QString sourceIntrouvable(QString source)
{
    if (source.endsWith(u"*.*"_s))
        source.chop(4);
    return u"dossier source introuvable : "_s + source;
}

QString joindre(const QString& dossier, const QString& nom)
{
    if (dossier.endsWith(u'/') || dossier.endsWith(u'\\'))
        return dossier + nom;
    return dossier + u'/' + nom;
}

bool egalAsciiSansCasse(const std::string& nom, std::string_view attendu)
{
    if (nom.size() != attendu.size())
        return false;
    for (size_t i = 0; i < nom.size(); ++i) {
        char c = nom[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != attendu[i])
            return false;
    }
    return true;
}

bool bibliothequeSsl(const fs::path& fichier)
{
    const std::string nom = fichier.filename().string();
    return egalAsciiSansCasse(nom, "libeay32.dll") || egalAsciiSansCasse(nom, "ssleay32.dll");
}

// Deletes `chemin`, or the entry of its folder named alike in any case; failure is ignored.
void supprimerSansCasse(platform::Platform& platform, const fs::path& chemin)
{
    if (std::optional<fs::path> existant = platform.resolveNoCase(chemin)) {
        std::error_code ignore;
        fs::remove(*existant, ignore);
    }
}

} // namespace

ContexteDeploiement ContexteDeploiement::DepuisConfig(const TConfig& config)
{
    ContexteDeploiement contexte;
    contexte.RepertoireProgramme = config.GetRepertoireProgramme();
    contexte.DossierInstall = config.DossierInstall();
    contexte.RegistreLogiciel = config.RegistreLogiciel();
    contexte.ExeName = config.ExeName();
    contexte.VersionLogiciel = config.VersionLogiciel();
    contexte.CleRegistreProduit = config.GetCleRegistreProduit();
    contexte.WindowsVersion = config.WindowsVersion();
    contexte.NomLogiciel = config.NomLogiciel();
    if (QCoreApplication::instance())
        contexte.Desinstalleur = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return contexte;
}

SourcesDeploiement CalculerSources(const ContexteDeploiement& contexte)
{
    // The network edition has its own folder on the media.
    const QString produit = contexte.ExeName == u"chrwres.exe"_s ? contexte.RegistreLogiciel + u'r'
                                                                 : contexte.RegistreLogiciel;
    const QString ishield = joindre(contexte.RepertoireProgramme, u"ishield/"_s + produit);
    return { ishield + u'/' + contexte.VersionLogiciel + u"/*.*"_s, ishield + u"/client/*.*"_s };
}

namespace {

std::string programmeParefeu(const QString& dossierInstall)
{
    // The firewall compares the rule's path with the program's as Windows writes it.
    return QDir::toNativeSeparators(QDir::cleanPath(dossierInstall + u"/vexinstall.exe"_s))
        .toStdString();
}

} // namespace

bool TerminerInstallation(const TConfig& config)
{
    return config.CopieFichierOk();
}

TDeploiement::TDeploiement(
    platform::Platform& platform, ContexteDeploiement contexte, WindowContract& fenetre)
    : platform_(platform)
    , contexte_(std::move(contexte))
    , fenetre_(fenetre)
    , sources_(CalculerSources(contexte_))
{ }

void TDeploiement::avancer()
{
    fenetre_.tick();
}

void TDeploiement::afficher(const QString& texte)
{
    fenetre_.show({ MessageIcon::None, texte, MessageButtons::Ok, {} });
}

void TDeploiement::signaler(const QString& texteEtape, const QStringList& echecs)
{
    if (echecs.isEmpty())
        return;
    QStringList montres = echecs.mid(0, kEchecsMontres);
    if (echecs.size() > kEchecsMontres)
        montres << u"et %1 autres"_s.arg(echecs.size() - kEchecsMontres);
    afficher(texteEtape + montres.join(u" ; "_s) + u')');
}

bool TDeploiement::PreparerInstallation()
{
    sources_ = CalculerSources(contexte_);
    try {
        std::unique_ptr<platform::RegistryKey> cle = platform_.registry().openKey(
            contexte_.CleRegistreProduit.toStdU16String(), platform::KeyAccess::Create);
        // A key that cannot be opened (no rights) is told by the outcome, not by a box.
        if (!cle)
            return false;
        cle->writeString(u"Emplacement", contexte_.DossierInstall.toStdU16String());
        return true;
    } catch (const std::exception& erreur) {
        afficher(textes::ErreurRegistre + QString::fromUtf8(erreur.what()));
        return false;
    }
}

BilanCopie TDeploiement::CopierDossier(
    const QString& source, const QString& destination, bool excludeSsl)
{
    BilanCopie bilan;
    common::FolderWalkOptions options;
    options.missingFolder = common::MissingFolder::Create;
    options.tick = [this] { avancer(); };
    options.tickAfterListing = true;
    options.handleFile = [&](const common::WalkedFile& fichier) {
        if (fichier.existing) {
            std::error_code ignore;
            fs::remove(*fichier.existing, ignore);
        }
        avancer();
        // Every file moves the marker alike, whether it was left out, copied or refused. A copy
        // is archive-only as it comes.
        if (!(excludeSsl && fichier.depth == 0 && bibliothequeSsl(fichier.source))) {
            if (std::error_code erreur
                = platform_.copyFile(fichier.source, fichier.destination, [this] { avancer(); }))
                bilan.Echecs << fichierNonCopie(fichier.destination, erreur);
        }
        avancer();
        avancer();
    };
    // Told once, in the step's message.
    options.fileError = [&](const QString& texte) { bilan.Echecs << texte; };
    // The installation folder's own links point anywhere: nothing is written through them.
    if (!contexte_.DossierInstall.trimmed().isEmpty())
        options.destinationRoot = toPath(QDir::cleanPath(contexte_.DossierInstall));
    const common::FolderWalkResult parcours
        = common::walkFolder(platform_, source, destination, options);
    // A top folder that exists but cannot be read is told as such, not as missing.
    bilan.SourceTrouvee = parcours.sourceFound || !parcours.foldersNotListed.empty();
    for (const fs::path& dossier : parcours.foldersNotListed)
        bilan.Echecs << dossierIllisible(dossier);
    for (const fs::path& dossier : parcours.foldersNotCreated)
        bilan.Echecs << dossierNonCree(dossier);
    for (const fs::path& lien : parcours.linksNotFollowed)
        bilan.Echecs << u"lien non suivi : "_s + fromPath(lien);
    return bilan;
}

void TDeploiement::AjouterRegleParefeu()
{
    if (contexte_.WindowsVersion <= 4)
        return;
    try {
        platform_.allowThroughFirewall(programmeParefeu(contexte_.DossierInstall), "vexinstall");
    } catch (const std::exception&) {
        // Nobody waits for the rule: a firewall that refuses it changes nothing here.
    }
}

bool TDeploiement::CopierFichiers(TConfig& config)
{
    return plan(&config);
}

bool TDeploiement::CopierFichiers()
{
    return plan(nullptr);
}

bool TDeploiement::plan(TConfig* config)
{
    if (config)
        config->SetCopieFichierOk(false);
    const QString& P = contexte_.RepertoireProgramme;
    const QString& D = contexte_.DossierInstall;
    const QString dx = joindre(P, u"Commun/DX"_s);
    bool ok = true;
    auto etape = [&](const QString& texte, const QStringList& echecs) {
        if (echecs.isEmpty())
            return;
        signaler(texte, echecs);
        ok = false;
    };
    avancer();

    // A blank folder would send the files into the current folder and "dll" to the root.
    if (std::all_of(
            D.begin(), D.end(), [](QChar c) { return c.unicode() <= u' ' || c.isSpace(); })) {
        etape(textes::EtapeProgramme, { u"dossier d'installation non défini"_s });
        avancer();
        return false;
    }

    // Without the installation folder every step would fail alike: one message says why.
    {
        const fs::path dossier = toPath(D);
        std::error_code erreur;
        if (fs::is_directory(dossier, erreur)) {
            // A folder of the user's keeps its rights; the log says when they are too wide.
            if (platform_.usersMayWrite(dossier))
                Journaliser(u"Installation"_s, textes::DossierOuvertAuxUtilisateurs.arg(D));
        } else {
            // One level, as the folder copy makes it, with the rights of "Program Files".
            platform_.createProtectedFolder(dossier);
            if (!fs::is_directory(dossier, erreur)) {
                etape(textes::EtapeProgramme, { dossierNonCree(dossier) });
                avancer();
                return false;
            }
        }
    }

    // Every media folder but the deployment tools belongs to the product: one that is missing
    // leaves the installation incomplete.
    auto copie = [&](const QString& source, const QString& destination, bool excludeSsl) {
        const BilanCopie bilan = CopierDossier(source, destination, excludeSsl);
        QStringList echecs = bilan.Echecs;
        if (!bilan.SourceTrouvee)
            echecs.prepend(sourceIntrouvable(source));
        return echecs;
    };

    etape(textes::EtapeProgramme, copie(sources_.SourceProgramme, D, false));
    avancer();

    // Libraries: the system directory, the installation folder without the SSL libraries,
    // and all of them in its "dll" folder.
    QStringList echecsDx;
    {
        int code = 0;
        const std::optional<fs::path> systeme = platform_.systemDirectory(&code);
        if (!systeme) {
            afficher(TConfig::MessageErreurRepertoireSysteme(code));
            // Never a copy into an empty path, which would land in the current folder.
            echecsDx << u"répertoire système introuvable"_s;
        } else {
            echecsDx << copie(dx, fromPath(*systeme), false);
        }
        echecsDx << copie(dx, D, true);
        // A missing or unreadable source is told once for both copies.
        echecsDx.removeDuplicates();
        etape(textes::EtapeDll, echecsDx);
        avancer();
    }
    // The same source again: what it could not read was told already.
    {
        QStringList echecs = CopierDossier(dx, joindre(D, u"dll"_s), false).Echecs;
        echecs.removeIf([&](const QString& echec) { return echecsDx.contains(echec); });
        etape(textes::EtapeDll, echecs);
    }

    etape(textes::EtapeFichiers, copie(sources_.SourceClient, D, false));
    etape(textes::EtapeFichiers, copie(joindre(P, u"ishield/client"_s), D, false));
    // The deployment tools are optional on the media.
    CopierDossier(joindre(P, u"ishield/deploi"_s), D, false);
    avancer();

    etape(textes::EtapeCommuns, copie(joindre(P, u"commun/_dll"_s), D, false));
    avancer();

    // An old runtime the product no longer uses.
    supprimerSansCasse(platform_, toPath(joindre(D, u"mono.exe"_s)));
    avancer();

    // The download centre and the shared settings file beside the product.
    {
        QStringList echecs;
        auto copier = [&](const fs::path& source, const fs::path& destination) {
            supprimerSansCasse(platform_, destination);
            const fs::path depuis = platform_.resolveNoCase(source).value_or(source);
            if (std::error_code erreur
                = platform_.copyFile(depuis, destination, [this] { avancer(); }))
                echecs << fichierNonCopie(destination, erreur);
        };
        const fs::path dossier = toPath(D);
        supprimerSansCasse(platform_, dossier / "vexinstall.exe");
        avancer();
        copier(toPath(joindre(P, u"commun/vexinstall.exe"_s)), dossier / "vexinstall.exe");
        // The download centre's settings (the vendor's servers and signing key) travel with it.
        const std::pair<QString, const char*> reglages[]
            = { { u"wssntconfig.ini"_s, "wssntconfig.ini" },
                  { u"commun/vexinstall.ini"_s, "vexinstall.ini" } };
        for (const auto& [source, nom] : reglages) {
            if (std::optional<fs::path> trouve
                = platform_.resolveNoCase(toPath(joindre(P, source)))) {
                std::error_code ignore;
                if (fs::is_regular_file(*trouve, ignore))
                    copier(*trouve, dossier / nom);
            }
        }
        // The installer itself: started from the installed folder, it uninstalls.
        if (!contexte_.Desinstalleur.isEmpty()) {
            if (std::optional<fs::path> trouve
                = platform_.resolveNoCase(toPath(joindre(P, contexte_.Desinstalleur)))) {
                std::error_code ignore;
                if (fs::is_regular_file(*trouve, ignore))
                    copier(*trouve, dossier / toPath(contexte_.Desinstalleur));
            }
        }
        avancer();
        AjouterRegleParefeu();
        etape(textes::EtapeFichiers, echecs);
    }

    if (ok
        && !InscrireProgrammeInstalle(platform_,
            { contexte_.RegistreLogiciel, contexte_.NomLogiciel, contexte_.VersionLogiciel,
                contexte_.ExeName, D, contexte_.Desinstalleur }))
        afficher(textes::ProgrammeNonInscrit + CleProgrammesInstalles(contexte_.RegistreLogiciel));

    // Events pumped by the last step already see the outcome.
    if (config)
        config->SetCopieFichierOk(ok);
    fenetre_.tickNow();
    return ok;
}

} // namespace vex::install
